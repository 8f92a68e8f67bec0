// relvoctl drift: each unit's live configuration beside the file backup wrote for it, N units at a time
// (fleet_run.h). The file is found through the unit's list entry (backup_files.h), so a unit renamed behind the
// administrator's back shows as drift in its name.
#include "cli/commands.h"

#include "cli/backup_files.h"
#include "cli/cli_args.h"
#include "cli/cli_text.h"
#include "cli/config_open.h"
#include "cli/difference_text.h"
#include "cli/fleet_report.h"
#include "cli/fleet_run.h"
#include "cli/list_support.h"
#include "cli/unit_text.h"
#include "protocol/download_engine.h"
#include "storage/config_file.h"
#include "workflow/fleet_compare.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>
#include <memory>

namespace relvo::cli {

namespace {

constexpr char kCommand[] = "drift";
constexpr int kExitDiffers = 1;
// Status 2 covers a unit not compared as well as a folder argument that is no folder.
constexpr int kExitNotCompared = 2;

// One unit's download, with the backup it is compared with.
class DriftJob : public DownloadEngine {
public:
    // backup_ is a value member, so the record openConfigRecord returned may go out of scope once
    // the job exists. The live record is the engine's own record().
    explicit DriftJob(const TConfigRecord& backup) : backup_(backup) {}
    const TConfigRecord& backup() const { return backup_; }

private:
    TConfigRecord backup_;
};

// What is kept of one unit once compared.
struct DriftUnit {
    QString file; // its backup's name in the folder
    QStringList lines;
    QJsonArray differences;
};

// Done splits on whether the comparison left any lines: none means "same". Failed reads "not
// compared", and every other end takes endName's word.
QString resultWord(UnitEnd end, const DriftUnit& unit)
{
    switch (end) {
    case UnitEnd::Done:
        return unit.lines.isEmpty() ? QStringLiteral("same") : QStringLiteral("differs");
    case UnitEnd::Failed:
        return QStringLiteral("not compared");
    default:
        return endName(end, "");
    }
}

} // namespace

int cmdDrift(const QStringList& arguments, CliIo& io)
{
    QStringList args = arguments;
    const bool all = takeFlag(args, "--all");
    const bool secrets = takeFlag(args, "--show-secrets");
    const auto options = takeFleetOptions(args, io, kCommand);
    if (!options)
        return kExitUsage;
    const auto operands =
        takeOperandsFrom(args, all ? 1 : 2, io, kCommand, QStringLiteral("give DIR and HOST... or --all"));
    if (!operands)
        return kExitUsage;
    if (all && operands->size() > 1)
        return usageError(io, kCommand, QStringLiteral("give HOST... or --all, not both"));
    // The first operand is the folder and the rest are hosts. The check above refuses hosts given
    // together with --all, so with --all hosts is empty.
    const QString dir = operands->first();
    const QStringList hosts = operands->mid(1);
    if (!QFileInfo(dir).isDir())
        return fail(io, QStringLiteral("%1: %2 is no folder of backups").arg(QLatin1String(kCommand), dir),
                    kExitNotCompared);

    return runGuarded(
        io, kCommand,
        [&] {
            ChosenUnits chosen;
            // A list that cannot be opened ends as not compared (2); a refused host is a usage
            // error.
            switch (chooseFleetUnits(hosts, all, *options, io, kCommand, chosen)) {
            case UnitChoice::ListFailed:
                return kExitNotCompared;
            case UnitChoice::HostRefused:
                return kExitUsage;
            case UnitChoice::Chosen:
                break;
            }
            auto& [list, units] = chosen;
            std::vector<UnitEnd> ends;
            std::vector<QString> messages;
            std::vector<DriftUnit> drift(units.size());
            // Marks the units whose download reached its own end or whose backup failed to open.
            // After an interruption, markNotDone can tell these from the units that were cancelled
            // or never started.
            std::vector<bool> endedOnItsOwn(units.size(), false);
            // Holds the indexes of units to download; ends and messages are indexed for every unit
            // from here on.
            std::vector<std::size_t> asked = unitsToAsk(units, ends, messages, !all);

            // A unit without a backup is not asked at all.
            const BackupFolder folder(dir);
            // Each asked unit gets its backup's file name. An empty name marks it Failed and drops
            // it from asked, so it is neither downloaded nor counted in the progress total.
            std::erase_if(asked, [&](std::size_t i) {
                drift[i].file = folder.fileOf(units[i].target->host, units[i].key);
                if (!drift[i].file.isEmpty())
                    return false;
                ends[i] = UnitEnd::Failed;
                messages[i] = QStringLiteral("no backup in %1").arg(dir);
                return true;
            });

            // The total is taken after the units without a backup were dropped. Units already
            // Failed, whether from unitsToAsk or for lack of a backup, are reported here before
            // any download starts.
            FleetProgress progress(io, static_cast<int>(asked.size()));
            for (std::size_t i = 0; i < units.size(); ++i)
                if (ends[i] == UnitEnd::Failed)
                    progress.line(unitLine(kCommand, units[i].address, messages[i]));
            const auto ended = [&](std::size_t i, const DownloadResult& result, const DriftJob& job) {
                endedOnItsOwn[i] = true;
                const QString& host = units[i].target->host;
                QString problem = downloadProblem(result, host);
                // A completed download that still lacks parts replaces downloadProblem's text, so
                // a partial record is never compared and never shows as drift.
                if (result.completed() && !result.missing.empty())
                    problem = incompleteDownloadText(host, result.missing);
                if (!problem.isEmpty()) {
                    ends[i] = UnitEnd::Failed;
                    messages[i] = problem;
                    progress.line(unitLine(kCommand, host, problem));
                } else {
                    // Each difference is kept twice, as a text line and as a JSON row. A unit is
                    // "same" exactly when no line was kept.
                    for (const ConfigDifference& d : settingDifferences(job.backup(), job.record())) {
                        drift[i].lines << differenceLine(job.backup(), job.record(), d, secrets);
                        drift[i].differences.append(differenceJson(d, secrets));
                    }
                    if (!drift[i].lines.isEmpty())
                        messages[i] = QStringLiteral("%1 field(s) differ from %2")
                                          .arg(drift[i].lines.size())
                                          .arg(quoted(drift[i].file));
                    progress.progressLine(unitLine(kCommand, host, resultWord(UnitEnd::Done, drift[i])));
                }
                progress.advance();
            };
            // Runs asked.size() jobs, options->parallel at a time. The first lambda starts a job
            // and the second cancels one. The returned flag says the run was interrupted.
            const bool interrupted = runFleet(
                static_cast<int>(asked.size()), options->parallel,
                [&](int jobIndex, std::function<void()> done) -> std::unique_ptr<QObject> {
                    // jobIndex counts through asked, which maps it to the unit's index in units.
                    const std::size_t i = asked[static_cast<std::size_t>(jobIndex)];
                    const QString file = QDir(dir).filePath(drift[i].file);
                    std::unique_ptr<DriftJob> job;
                    try {
                        // The backup is opened only when its job starts. If opening throws, the
                        // unit fails here: progress is advanced and done is called so runFleet
                        // moves on, and a plain QObject is returned in place of a download.
                        job = std::make_unique<DriftJob>(openConfigRecord(io, file));
                    } catch (const std::exception& e) {
                        endedOnItsOwn[i] = true;
                        ends[i] = UnitEnd::Failed;
                        messages[i] = QString::fromStdString(e.what());
                        progress.line(unitLine(kCommand, units[i].target->host, messages[i]));
                        progress.advance();
                        done();
                        return std::make_unique<QObject>();
                    }
                    DriftJob* j = job.get();
                    // i, j and done are captured by value because the handler runs after this
                    // lambda returns. A cancelled download skips ended, so endedOnItsOwn stays
                    // false and markNotDone reports the unit; done is called either way.
                    QObject::connect(j, &DownloadEngine::finished, j, [&, i, j, done](const DownloadResult& r) {
                        if (r.outcome != DownloadOutcome::Cancelled)
                            ended(i, r, *j);
                        done();
                    });
                    // The live configuration is downloaded into a zeroed record.
                    j->start(*units[i].target, zeroRecord());
                    return job;
                },
                [](QObject& job) {
                    // The plain QObject returned for a backup that failed to open is no
                    // DownloadEngine, so there is nothing to cancel.
                    if (auto* download = qobject_cast<DownloadEngine*>(&job))
                        download->cancel();
                });
            progress.close();
            if (interrupted)
                markNotDone(asked, endedOnItsOwn, ends, messages);

            int same = 0;
            int differs = 0;
            // Only units that ended Done count as same or differs. Failed, skipped and not-done
            // units are counted by their end instead.
            for (std::size_t i = 0; i < units.size(); ++i)
                if (ends[i] == UnitEnd::Done)
                    ++(drift[i].lines.isEmpty() ? same : differs);
            // Includes the units without a backup, those whose backup would not open, and those
            // whose download failed.
            const int notCompared = countOf(ends, UnitEnd::Failed);
            if (options->json) {
                QJsonArray rows;
                for (std::size_t i = 0; i < units.size(); ++i)
                    rows.append(unitRow(units[i], {{QStringLiteral("result"), resultWord(ends[i], drift[i])},
                                                   {QStringLiteral("file"), textOrNull(drift[i].file)},
                                                   {QStringLiteral("message"), textOrNull(messages[i])},
                                                   {QStringLiteral("differences"), drift[i].differences}}));
                io.out << QJsonDocument(
                              QJsonObject{{QStringLiteral("folder"), dir},
                                          {QStringLiteral("list"), list ? QJsonValue(list->path()) : QJsonValue()},
                                          {QStringLiteral("same"), same},
                                          {QStringLiteral("differs"), differs},
                                          {QStringLiteral("notCompared"), notCompared},
                                          {QStringLiteral("skipped"), countOf(ends, UnitEnd::Skipped)},
                                          {QStringLiteral("notDone"), countOf(ends, UnitEnd::NotDone)},
                                          {QStringLiteral("interrupted"), interrupted},
                                          {QStringLiteral("units"), rows}})
                              .toJson(QJsonDocument::Indented);
            } else {
                for (std::size_t i = 0; i < units.size(); ++i) {
                    io.out << resultWord(ends[i], drift[i]) << ": " << printable(units[i].address) << " \""
                           << printable(units[i].name) << '"';
                    if (!messages[i].isEmpty())
                        io.out << ": " << messages[i];
                    io.out << '\n';
                    for (const QString& line : drift[i].lines)
                        io.out << "    " << line << '\n';
                }
                // The same counts as the JSON summary. The not-done count appears only when the
                // run was interrupted.
                io.out << "Drift against " << dir << ": " << same << " same, " << differs << " differ, " << notCompared
                       << " not compared, " << countOf(ends, UnitEnd::Skipped) << " skipped";
                if (interrupted)
                    io.out << ", " << countOf(ends, UnitEnd::NotDone) << " not done (interrupted)";
                io.out << '\n';
            }
            io.out.flush();
            // An interruption decides the status first, then any unit not compared (2), then any
            // drift (1). For example, with one unit differing and one without a backup, the status
            // is 2.
            if (interrupted)
                return interruptedEnd(io, kCommand, ends);
            if (notCompared > 0)
                return kExitNotCompared;
            return differs > 0 ? kExitDiffers : kExitOk;
        },
        kExitNotCompared);
}

} // namespace relvo::cli
