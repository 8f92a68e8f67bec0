/*
 * Fleet commands run on many units through this code: it parses their shared options, builds the
 * units from the device list or from named hosts, and runs one job per unit on a local event loop
 * with a cap on concurrent jobs. runFleet gets each job from start, learns of its end through
 * done, destroys it on a later turn of the loop and then starts the next. Ctrl-C cancels the
 * running jobs and stops new ones from starting. FleetProgress keeps a bar on stderr and redraws
 * it below each message line it prints.
 */
#include "cli/fleet_run.h"

#include "cli/cli_args.h"
#include "cli/interrupt_notifier.h"
#include "cli/list_support.h"
#include "protocol/control_request.h"
#include "storage/field_text.h"

#include <QEventLoop>
#include <QHash>
#include <QSet>
#include <QTimer>

namespace relvo::cli {

namespace {

constexpr int kBarWidth = 40;
// Erases the terminal line the cursor stands on, from its start.
constexpr char kEraseLine[] = "\r\x1b[K";

} // namespace

std::optional<FleetOptions> takeFleetOptions(QStringList& args, CliIo& io, const char* command)
{
    FleetOptions options;
    // The list file, --parallel and --json are taken first, then the credential options. The fleet
    // password is asked for only after all of them have parsed.
    const auto listFile = takeListFile(args, io, command);
    std::optional<QString> parallel;
    if (!listFile || !takeOptionValue(args, {"--parallel"}, parallel, io, command))
        return std::nullopt;
    options.listFile = *listFile;
    if (parallel) {
        bool ok = false;
        options.parallel = parallel->toInt(&ok);
        // A value such as "0", "abc" or one above kMaxParallel is refused with an option error.
        if (!ok || options.parallel < 1 || options.parallel > kMaxParallel) {
            optionError(
                io, command,
                QStringLiteral("--parallel wants a number from 1 to %1, not \"%2\"").arg(kMaxParallel).arg(*parallel));
            return std::nullopt;
        }
    }
    options.json = takeFlag(args, "--json");
    if (!takeCredentialOptions(args, options.login, io, command) || !askFleetPassword(options.login, io, command))
        return std::nullopt;
    return options;
}

std::unique_ptr<DeviceListStore> openFleetList(const QString& path, CliIo& io, const char* command)
{
    std::unique_ptr<DeviceListStore> list;
    if (!openListIfPresent(path, list, io, command))
        return nullptr;
    if (!list)
        fail(io, QStringLiteral("%1: the device list %2 does not exist").arg(QLatin1String(command), path));
    return list;
}

std::vector<FleetUnit> fleetUnits(const DeviceListStore& list, const CredentialOptions& login)
{
    std::vector<FleetUnit> units;
    // Entries are merged by canonical host. If entries 2 and 5 share a host and only entry 5 has
    // credentials, the unit keeps entry 2's index, name and address and takes entry 5's target.
    QHash<QString, std::size_t> byAddress;
    for (int i = 0; i < list.count(); ++i) {
        const TDeviceEntry& e = list.at(i);
        const QString address = fieldText(e.addressText);
        std::optional<UnitTarget> target;
        QString skipReason;
        if (const auto credentials = fleetCredentials(login, e, skipReason))
            target = UnitTarget{canonicalHost(address), credentials->loginName, credentials->loginPassword};
        const QString same = canonicalHost(address);
        if (const auto known = byAddress.constFind(same); known != byAddress.constEnd()) {
            FleetUnit& first = units[*known];
            if (!first.target && target) {
                first.target = target;
                first.skipReason.clear();
            }
            continue;
        }
        byAddress.insert(same, units.size());
        // A skip reason is kept only for a unit without a target.
        units.push_back({i, fieldText(e.unitName), address, unitKeyOf(e), target, target ? QString() : skipReason});
    }
    return units;
}

std::optional<std::vector<FleetUnit>> namedFleetUnits(const QStringList& hosts, const DeviceListStore* list,
                                                      const CredentialOptions& login, CliIo& io, const char* command)
{
    std::vector<FleetUnit> units;
    QSet<QString> seen;
    for (const QString& host : hosts) {
        const std::optional<UnitRef> ref = resolveUnit(host, list, io, command);
        if (!ref)
            return std::nullopt;
        // A repeated host is silently dropped. A host that cannot be resolved refuses the whole
        // set.
        const QString same = canonicalHost(ref->host);
        if (seen.contains(same))
            continue;
        seen.insert(same);
        // An entry below zero means the host is not in the list, so a zero entry supplies empty
        // name and key fields.
        const TDeviceEntry entry = ref->entry >= 0 ? list->at(ref->entry) : zeroEntry();
        FleetUnit unit{ref->entry, fieldText(entry.unitName), ref->host, unitKeyOf(entry), std::nullopt, QString()};
        if (const auto credentials = fleetCredentials(login, entry, unit.skipReason))
            unit.target = UnitTarget{same, credentials->loginName, credentials->loginPassword};
        else if (ref->entry < 0)
            unit.skipReason = QStringLiteral("not in the device list, so no saved credentials: give -u USER and a "
                                             "password (-p, --password-file or %1)")
                                  .arg(QLatin1String(kPasswordVariable));
        units.push_back(unit);
    }
    return units;
}

UnitChoice chooseFleetUnits(const QStringList& hosts, bool all, const FleetOptions& options, CliIo& io,
                            const char* command, ChosenUnits& chosen)
{
    if (all) {
        // --all needs the list to exist. Named hosts open it only if it is present.
        chosen.list = openFleetList(options.listFile, io, command);
        if (!chosen.list)
            return UnitChoice::ListFailed;
        chosen.units = fleetUnits(*chosen.list, options.login);
        return UnitChoice::Chosen;
    }
    if (!openListIfPresent(options.listFile, chosen.list, io, command))
        return UnitChoice::ListFailed;
    auto named = namedFleetUnits(hosts, chosen.list.get(), options.login, io, command);
    if (!named)
        return UnitChoice::HostRefused;
    chosen.units = std::move(*named);
    return UnitChoice::Chosen;
}

bool runFleet(int count, int limit, const FleetJob& start, const FleetCancel& cancel)
{
    // With nothing to run, no event loop starts and the run counts as not interrupted.
    if (count <= 0)
        return false;
    QEventLoop loop;
    std::vector<std::unique_ptr<QObject>> owners(static_cast<std::size_t>(count));
    std::vector<bool> running(static_cast<std::size_t>(count), false);
    int next = 0;
    int under = 0; // jobs started and not yet destroyed
    bool interrupted = false;
    std::unique_ptr<InterruptNotifier> interrupt;
    if (cancel) {
        interrupt = std::make_unique<InterruptNotifier>();
        // If no job is alive, the loop quits at once. Otherwise each running job is cancelled, and
        // the loop quits when the last one has been destroyed.
        QObject::connect(interrupt.get(), &InterruptNotifier::interrupted, &loop, [&] {
            interrupted = true;
            if (under == 0)
                loop.quit();
            // Each cancel ends its job at once; the job's done() then takes it away from the event loop.
            for (std::size_t i = 0; i < owners.size(); ++i)
                if (running[i] && owners[i])
                    cancel(*owners[i]);
        });
    }
    std::function<void()> startMore;
    startMore = [&] {
        while (!interrupted && under < limit && next < count) {
            const int index = next++;
            ++under;
            running[static_cast<std::size_t>(index)] = true;
            // The flag makes a second call to done() do nothing, so under drops only once per job.
            auto called = std::make_shared<bool>(false);
            auto done = [&, index, called] {
                if (*called)
                    return;
                *called = true;
                running[static_cast<std::size_t>(index)] = false;
                // done() comes from inside the job's own finished signal: its engine is destroyed afterwards, from
                // the event loop.
                QTimer::singleShot(0, &loop, [&, index] {
                    owners[static_cast<std::size_t>(index)].reset();
                    --under;
                    // With 5 jobs and a limit of 2, jobs 0 and 1 start first. Each destruction
                    // starts the next job until next reaches 5, and the loop quits when under
                    // falls to 0.
                    if (under == 0 && (interrupted || next == count))
                        loop.quit();
                    else
                        startMore();
                });
            };
            owners[static_cast<std::size_t>(index)] = start(index, done);
        }
    };
    startMore();
    // exec is skipped when no job could start, for example after an interruption.
    if (under > 0)
        loop.exec();
    return interrupted;
}

FleetProgress::FleetProgress(CliIo& io, int total) : io_(io), total_(total)
{
    // The bar is drawn only on a terminal stderr and when there is something to count.
    if (io_.errIsTerminal && total_ > 0)
        drawBar();
}

void FleetProgress::line(const QString& text)
{
    // The bar is erased so the message takes its line, and then it is drawn again below the
    // message.
    if (barShown_)
        io_.err << kEraseLine;
    io_.err << "relvoctl: " << text << '\n';
    if (barShown_)
        drawBar();
    io_.err.flush();
}

void FleetProgress::progressLine(const QString& text)
{
    // These lines go out only when io wants progress shown. Failures use line and always appear.
    if (io_.showsProgress())
        line(text);
}

void FleetProgress::advance()
{
    ++ended_;
    if (io_.errIsTerminal)
        drawBar();
}

void FleetProgress::close()
{
    // Erasing the bar leaves the cursor at the start of a clean line for the summary that follows.
    if (barShown_)
        io_.err << kEraseLine;
    barShown_ = false;
    io_.err.flush();
}

void FleetProgress::drawBar()
{
    // With 3 of 8 ended, the bar has 3*40/8 = 15 '#' and 25 '.'. A total of zero shows a full bar.
    const int filled = total_ > 0 ? ended_ * kBarWidth / total_ : kBarWidth;
    io_.err << kEraseLine << '[' << QString(filled, QLatin1Char('#')) << QString(kBarWidth - filled, QLatin1Char('.'))
            << "] " << ended_ << '/' << total_;
    io_.err.flush();
    barShown_ = true;
}

} // namespace relvo::cli
