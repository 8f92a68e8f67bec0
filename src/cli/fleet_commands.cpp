// The fleet commands: backup downloads every unit of the device list that has saved credentials into a folder,
// status --all queries every such unit; both run their units concurrently on one event loop (fleet_run.h).
#include "cli/commands.h"

#include "cli/backup_files.h"
#include "cli/cli_args.h"
#include "cli/cli_text.h"
#include "cli/fleet_report.h"
#include "cli/fleet_run.h"
#include "cli/list_support.h"
#include "cli/prometheus_text.h"
#include "cli/status_text.h"
#include "cli/unit_text.h"
#include "protocol/download_engine.h"
#include "storage/config_file.h"
#include "workflow/live_control.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <exception>

namespace relvo::cli {

namespace {

// The folder the backup writes into; made (0700: the files hold passwords) when missing.
bool prepareFolder(const QString& dir, CliIo& io, const char* command)
{
    // A path that already exists is used only if it is a folder, and its permissions are left as
    // they are. The owner-only permissions are set only on a folder this function makes.
    const QFileInfo info(dir);
    if (info.exists()) {
        if (info.isDir())
            return true;
        fail(io, QStringLiteral("%1: %2 is not a folder").arg(QLatin1String(command), dir));
        return false;
    }
    if (!QDir().mkpath(dir)) {
        fail(io, QStringLiteral("%1: cannot make the folder %2").arg(QLatin1String(command), dir));
        return false;
    }
    // Only the last folder is narrowed to owner read/write/execute. Any parent folders that mkpath
    // made keep their default permissions.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

// One row per unit: its outlets' states and its meters, or why there are none.
void printFleetTable(const std::vector<FleetUnit>& units, const std::vector<std::optional<LiveResult>>& results,
                     const std::vector<UnitEnd>& ends, const std::vector<QString>& messages, CliIo& io)
{
    constexpr int kNameWidth = 20;
    constexpr int kAddressWidth = 15;
    // Each outlet column is as wide as its longest word. Each reading column is as wide as its own
    // header text.
    constexpr int kOutletWidth = 10; // "Pend Cycle"
    const QStringList readings = {QStringLiteral("CURRENT (A)"), QStringLiteral("VOLTAGE (V)"),
                                  QStringLiteral("POWER (W)"), QStringLiteral("ENERGY (kWh)")};
    // Cells before kOutletCount are padded as outlet columns, and the rest take the width of their
    // header in readings. For example, cell kOutletCount + 1 is padded to the 11 characters of
    // "VOLTAGE (V)".
    const auto row = [&](const QString& name, const QString& address, const QStringList& cells) {
        QString line = name.leftJustified(kNameWidth) + QStringLiteral("  ") + address.leftJustified(kAddressWidth);
        for (qsizetype c = 0; c < cells.size(); ++c)
            line +=
                QStringLiteral("  ") + (c < kOutletCount ? cells[c].leftJustified(kOutletWidth)
                                                         : cells[c].leftJustified(readings[c - kOutletCount].size()));
        // Padding on the last cell would leave trailing blanks, so they are cut off before the
        // line is written.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        io.out << line << '\n';
    };
    QStringList header;
    for (int n = 1; n <= kOutletCount; ++n)
        header << QString::number(n);
    row(QStringLiteral("NAME"), QStringLiteral("ADDRESS"), header + readings);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const QString name = printable(units[i].name);
        const QString address = printable(units[i].address);
        // A unit with no result fills a single cell with its end word and its message, for example
        // "failed: …". That cell is padded only to the outlet width and then trimmed.
        if (!results[i]) {
            row(name, address, {endName(ends[i], "") + QStringLiteral(": ") + messages[i]});
            continue;
        }
        // Each unit with a result gets one cell per outlet, followed by current, voltage, power
        // and energy in the same order as the header.
        const KnownStatus k = knownStatus(results[i]->control);
        QStringList cells;
        for (const KnownStatus::Outlet& o : k.outlets)
            cells << outletCell(o);
        cells << currentCell(k) << readingCell(k.voltage) << readingCell(k.power) << energyCell(k.energy);
        row(name, address, cells);
    }
}

} // namespace

int cmdBackup(const QStringList& arguments, CliIo& io)
{
    constexpr char command[] = "backup";
    QStringList args = arguments;
    const auto options = takeFleetOptions(args, io, command);
    if (!options)
        return kExitUsage;
    // The backup takes exactly one operand, the folder. Fleet options are removed before it, so
    // their values are not read as DIR.
    const auto operands = takeOperands(args, 1, io, command, QStringLiteral("missing DIR"));
    if (!operands)
        return kExitUsage;
    const QString dir = operands->first();

    return runGuarded(io, command, [&] {
        const auto list = openFleetList(options->listFile, io, command);
        // The list is opened before the folder is prepared, so a list that cannot be opened leaves
        // no new folder behind.
        if (!list || !prepareFolder(dir, io, command))
            return kExitFailed;
        const std::vector<FleetUnit> units = fleetUnits(*list, options->login);
        std::vector<UnitEnd> ends;
        std::vector<QString> messages;
        std::vector<QString> files(units.size());
        std::vector<bool> endedOnItsOwn(units.size(), false);
        // unitsToAsk gives every unit an end and a message, and returns the indices to contact.
        // The progress bar counts only those indices.
        const std::vector<std::size_t> asked = unitsToAsk(units, ends, messages);

        FleetProgress progress(io, static_cast<int>(asked.size()));
        // Units that failed before any contact, because of their address, are reported at once.
        // Skipped units appear only in the summary.
        for (std::size_t i = 0; i < units.size(); ++i)
            if (ends[i] == UnitEnd::Failed)
                progress.line(unitLine(command, units[i].address, messages[i]));
        // The names written in this run, compared as a file system that ignores case would: one unit's file must
        // never replace another's, whatever the folder lies on.
        QSet<QString> written;
        BackupWriter writer;
        // Settles the end of a unit that was asked. With no problem the unit stays Done, as
        // unitsToAsk set it, and the saved line is shown only when progress lines are wanted. With
        // a problem it becomes Failed, and its file name is cleared so its JSON "file" is null.
        // The bar advances in both cases.
        const auto finished = [&](std::size_t i, const QString& problem) {
            const QString& host = units[i].target->host;
            if (problem.isEmpty()) {
                progress.progressLine(unitLine(command, host, QStringLiteral("saved \"%1\"").arg(files[i])));
            } else {
                ends[i] = UnitEnd::Failed;
                messages[i] = problem;
                files[i].clear();
                progress.line(unitLine(command, host, problem));
            }
            progress.advance();
        };
        const auto ended = [&](std::size_t i, const DownloadResult& result, const TConfigRecord& downloaded) {
            if (result.outcome == DownloadOutcome::Cancelled)
                return; // Ctrl-C: nothing was written, and the summary says so
            // This is set before any check, so a failed download counts as ended and markNotDone
            // leaves it alone.
            endedOnItsOwn[i] = true;
            const FleetUnit& unit = units[i];
            const QString host = unit.target->host;
            if (const QString problem = downloadProblem(result, host); !problem.isEmpty()) {
                finished(i, problem);
                return;
            }
            const QString name = backupFileName(downloaded, host, unit.key);
            // Names are case-folded, so "Rack-A.cfg" and "rack-a.cfg" collide and the second unit
            // fails without writing. A name stays reserved once inserted, even if its write fails
            // later.
            if (written.contains(name.toCaseFolded())) {
                finished(
                    i,
                    QStringLiteral("another unit of this backup was saved as \"%1\"; nothing was written").arg(name));
                return;
            }
            written.insert(name.toCaseFolded());
            files[i] = name;
            // The bar advances only when the writer reports back. An empty error means the file
            // was saved.
            writer.write(QDir(dir).filePath(name), downloaded, [&, i](const QString& error) { finished(i, error); });
        };
        const bool interrupted = runFleet(
            static_cast<int>(asked.size()), options->parallel,
            [&](int job, std::function<void()> done) {
                // The job numbers runFleet uses (0 to asked.size() - 1) are mapped back to unit
                // indices through asked.
                const std::size_t i = asked[static_cast<std::size_t>(job)];
                auto engine = std::make_unique<DownloadEngine>();
                DownloadEngine* e = engine.get();
                // The engine itself is the connection's context, so the handler goes away with the
                // engine. The downloaded record is read inside the handler, before done() lets
                // runFleet destroy the engine.
                QObject::connect(e, &DownloadEngine::finished, e, [&, e, i, done](const DownloadResult& result) {
                    ended(i, result, e->record());
                    done();
                });
                e->start(*units[i].target, zeroRecord());
                return engine;
            },
            [](QObject& job) { static_cast<DownloadEngine&>(job).cancel(); });
        // Write callbacks may still print lines and advance the bar, so the progress bar is closed
        // only after every write has reported.
        writer.waitForAll(); // files whose units have ended are written, also after Ctrl-C
        progress.close();
        if (interrupted)
            markNotDone(asked, endedOnItsOwn, ends, messages);

        const auto count = [&](UnitEnd end) { return countOf(ends, end); };
        if (options->json) {
            QJsonArray rows;
            for (std::size_t i = 0; i < units.size(); ++i)
                rows.append(unitRow(units[i], {{QStringLiteral("result"), endName(ends[i], "saved")},
                                               {QStringLiteral("file"), textOrNull(files[i])},
                                               {QStringLiteral("message"), textOrNull(messages[i])}}));
            io.out << QJsonDocument(QJsonObject{{QStringLiteral("folder"), dir},
                                                {QStringLiteral("list"), options->listFile},
                                                {QStringLiteral("saved"), count(UnitEnd::Done)},
                                                {QStringLiteral("failed"), count(UnitEnd::Failed)},
                                                {QStringLiteral("skipped"), count(UnitEnd::Skipped)},
                                                {QStringLiteral("notDone"), count(UnitEnd::NotDone)},
                                                {QStringLiteral("interrupted"), interrupted},
                                                {QStringLiteral("units"), rows}})
                          .toJson(QJsonDocument::Indented);
        } else {
            // The not-done count is printed only after an interruption. Otherwise no unit can be
            // NotDone.
            io.out << "Backup to " << dir << ": " << count(UnitEnd::Done) << " saved, " << count(UnitEnd::Failed)
                   << " failed, " << count(UnitEnd::Skipped) << " skipped";
            if (interrupted)
                io.out << ", " << count(UnitEnd::NotDone) << " not done (interrupted)";
            io.out << '\n';
            // Detail lines are grouped by end: all failed units first, then skipped, then not
            // done, each group in list order.
            for (const UnitEnd shown : {UnitEnd::Failed, UnitEnd::Skipped, UnitEnd::NotDone})
                for (std::size_t i = 0; i < units.size(); ++i)
                    if (ends[i] == shown)
                        io.out << endName(shown, "") << ": " << printable(units[i].address) << " \""
                               << printable(units[i].name) << "\": " << messages[i] << '\n';
        }
        io.out.flush();
        // An interruption decides the exit status even when some units failed. Otherwise any
        // single failure gives kExitFailed.
        if (interrupted)
            return interruptedEnd(io, command, ends);
        return count(UnitEnd::Failed) == 0 ? kExitOk : kExitFailed;
    });
}

int cmdStatusAll(const QStringList& arguments, CliIo& io)
{
    constexpr char command[] = "status";
    // Usage errors quote the synopsis of this form of status.
    constexpr char usage[] = "status --all";
    QStringList args = arguments;
    // --all only selects this form of status, so it is simply taken out and not checked again.
    takeFlag(args, "--all");
    const auto options = takeFleetOptions(args, io, usage);
    if (!options)
        return kExitUsage;
    // --prometheus is taken after the fleet options, and then no operands may remain.
    const bool prometheus = takeFlag(args, "--prometheus");
    if (!takeOperands(args, 0, io, usage))
        return kExitUsage;
    if (options->json && prometheus)
        return usageError(io, usage, QStringLiteral("give --json or --prometheus, not both"));

    return runGuarded(io, command, [&] {
        const auto list = openFleetList(options->listFile, io, command);
        if (!list)
            return kExitFailed;
        const std::vector<FleetUnit> units = fleetUnits(*list, options->login);
        std::vector<UnitEnd> ends;
        std::vector<QString> messages;
        std::vector<std::optional<LiveResult>> results(units.size());
        std::vector<bool> endedOnItsOwn(units.size(), false);
        const std::vector<std::size_t> asked = unitsToAsk(units, ends, messages);

        FleetProgress progress(io, static_cast<int>(asked.size()));
        for (std::size_t i = 0; i < units.size(); ++i) {
            if (ends[i] == UnitEnd::Failed)
                progress.line(unitLine(command, units[i].address, messages[i]));
            else if (ends[i] == UnitEnd::Skipped && prometheus)
                progress.line(unitLine(command, units[i].address,
                                       QStringLiteral("note: %1; not asked").arg(units[i].skipReason)));
        }
        const bool interrupted = runFleet(
            static_cast<int>(asked.size()), options->parallel,
            [&](int job, std::function<void()> done) {
                const std::size_t i = asked[static_cast<std::size_t>(job)];
                // No device list: status --all asks the units the list knows and must not add any (an entry made by
                // hand, without a key, would otherwise be listed a second time).
                auto live = std::make_unique<LiveControl>(nullptr);
                QObject::connect(live.get(), &LiveControl::finished, live.get(), [&, i, done](const LiveResult& r) {
                    // A cancelled query calls done() without advancing the bar or setting
                    // endedOnItsOwn, so markNotDone later marks the unit as not done.
                    if (r.control.outcome == ControlOutcome::Cancelled) {
                        done(); // Ctrl-C: the summary names it as not done
                        return;
                    }
                    endedOnItsOwn[i] = true;
                    const QString& host = units[i].target->host;
                    // An applied query keeps its result and counts as ok even when the reply was
                    // shorter than kStatusReplyLength. A short reply only adds a note.
                    if (r.applied()) {
                        results[i] = r;
                        if (r.control.replyBytes < static_cast<int>(kStatusReplyLength))
                            progress.line(QStringLiteral("%1: %2").arg(QLatin1String(command),
                                                                       shortReplyNote(host, r.control.replyBytes)));
                    } else {
                        ends[i] = UnitEnd::Failed;
                        messages[i] = r.control.message;
                        progress.line(unitLine(command, host, r.control.message));
                    }
                    progress.advance();
                    done();
                });
                // Every unit is sent the same query operation with no further arguments.
                live->start(*units[i].target, {ControlOperation::Query, {}});
                return live;
            },
            [](QObject& job) { static_cast<LiveControl&>(job).cancel(); });
        progress.close();
        if (interrupted)
            markNotDone(asked, endedOnItsOwn, ends, messages);

        // Skipped and not-done units are left out of the metrics. Failed units stay in with no
        // status. A unit without a target is labelled with its list address.
        if (prometheus) {
            std::vector<MetricsUnit> metrics;
            for (std::size_t i = 0; i < units.size(); ++i) {
                if (ends[i] == UnitEnd::Skipped || ends[i] == UnitEnd::NotDone)
                    continue;
                metrics.push_back({units[i].name, units[i].target ? units[i].target->host : units[i].address,
                                   results[i] ? std::optional(knownStatus(results[i]->control)) : std::nullopt});
            }
            io.out << prometheusText(metrics);
        } else if (options->json) {
            QJsonArray rows;
            for (std::size_t i = 0; i < units.size(); ++i) {
                const QString host = units[i].target ? units[i].target->host : units[i].address;
                rows.append(QJsonObject{
                    {QStringLiteral("listIndex"), units[i].listIndex},
                    {QStringLiteral("name"), units[i].name},
                    {QStringLiteral("address"), units[i].address},
                    {QStringLiteral("result"), endName(ends[i], "ok")},
                    {QStringLiteral("message"), textOrNull(messages[i])},
                    {QStringLiteral("status"),
                     results[i] ? QJsonValue(statusJson(*results[i], host, false, units[i].listIndex)) : QJsonValue()},
                });
            }
            io.out << QJsonDocument(QJsonObject{{QStringLiteral("list"), options->listFile},
                                                {QStringLiteral("interrupted"), interrupted},
                                                {QStringLiteral("units"), rows}})
                          .toJson(QJsonDocument::Indented);
        } else {
            printFleetTable(units, results, ends, messages, io);
        }
        io.out.flush();
        if (interrupted)
            return interruptedEnd(io, command, ends);
        return countOf(ends, UnitEnd::Failed) == 0 ? kExitOk : kExitFailed;
    });
}

} // namespace relvo::cli
