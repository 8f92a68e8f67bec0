// Commands that control a unit's outlets: status, on, off, cycle and reset-energy. They drive the same
// LiveControl as the window, print its messages one line each on stderr, and, like the window's Login, add a
// unit that answers and is not yet in the device list.
#include "cli/commands.h"
#include "cli/list_support.h"

#include "cli/cli_text.h"
#include "cli/interrupt_notifier.h"
#include "cli/status_text.h"
#include "components/ipedit/ip_addr_utils.h"
#include "protocol/protocol_trace.h"
#include "workflow/live_control.h"
#include "workflow/meter_history.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace relvo::cli {

namespace {

enum class Operation { Status, On, Off, Cycle, ResetEnergy };

// How long --wait follows outlets beyond the delay and cycle time they were given.
constexpr int kWaitMarginMs = 10000;

// The seconds --watch takes: a unit is not asked more than ten times a second, nor less than once a day.
constexpr double kMinWatchSeconds = 0.1;
constexpr double kMaxWatchSeconds = 86400;

// How --watch prints each poll.
enum class WatchFormat { Text, Csv, Json };

// The command line of one control command, its options taken out.
struct ControlLine {
    QString host;
    CredentialOptions credentials;
    QString listFile;
    bool json = false;
    bool saveLogin = false;
    bool wait = false;
    std::uint8_t outletMask = 0;
    std::optional<QString> delay;
    std::optional<QString> cycle;
    std::optional<int> watchMs; // status --watch: from the start of one poll to the start of the next
    int count = 0;              // polls of a watch; 0: until interrupted
    bool csv = false;
    bool noHeader = false; // --csv without its header line
};

// --watch SECONDS, --count N and --csv of the status command. False after a usage line when malformed.
bool parseWatch(QStringList& args, ControlLine& line, CliIo& io, const char* command)
{
    std::optional<QString> watch;
    std::optional<QString> count;
    if (!takeOptionValue(args, {"--watch"}, watch, io, command) ||
        !takeOptionValue(args, {"--count"}, count, io, command))
        return false;
    line.csv = takeFlag(args, "--csv");
    line.noHeader = takeFlag(args, "--no-header");
    if (line.noHeader && !line.csv) {
        usageError(io, command, QStringLiteral("--no-header goes with --csv"));
        return false;
    }
    if (!watch) {
        if (count || line.csv) {
            usageError(io, command, QStringLiteral("--count and --csv go with --watch SECONDS"));
            return false;
        }
        return true;
    }
    bool ok = false;
    const double seconds = watch->toDouble(&ok);
    if (!ok || !(seconds >= kMinWatchSeconds && seconds <= kMaxWatchSeconds)) {
        usageError(io, command,
                   QStringLiteral("--watch wants the seconds between polls, %1 to %2, not \"%3\"")
                       .arg(kMinWatchSeconds)
                       .arg(kMaxWatchSeconds)
                       .arg(*watch));
        return false;
    }
    line.watchMs = static_cast<int>(std::lround(seconds * 1000));
    if (count) {
        line.count = count->toInt(&ok);
        if (!ok || line.count < 1) {
            usageError(io, command,
                       QStringLiteral("--count wants a number of polls, 1 or more, not \"%1\"").arg(*count));
            return false;
        }
    }
    if (line.csv && line.json) {
        usageError(io, command, QStringLiteral("--csv and --json cannot go together"));
        return false;
    }
    return true;
}

// "all", "none" or comma-separated outlet numbers 1..8, as the outlet mask.
std::optional<std::uint8_t> parseOutlets(const QString& text)
{
    if (text.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
        return std::uint8_t{0xff};
    if (text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return std::uint8_t{0};
    std::vector<int> outlets;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 1 || n > kOutletCount)
            return std::nullopt;
        outlets.push_back(n);
    }
    return outletMask(outlets);
}

std::optional<ControlLine> parseLine(QStringList args, const char* command, bool switching, bool watchable, CliIo& io)
{
    ControlLine line;
    const auto list = takeListFile(args, io, command);
    if (!list || !takeCredentialOptions(args, line.credentials, io, command))
        return std::nullopt;
    line.listFile = *list;
    line.json = takeFlag(args, "--json");
    line.saveLogin = takeFlag(args, "--save-login");
    if (watchable && !parseWatch(args, line, io, command))
        return std::nullopt;
    if (switching) {
        std::optional<QString> outlets;
        if (!takeOptionValue(args, {"--outlets"}, outlets, io, command) ||
            !takeOptionValue(args, {"--delay"}, line.delay, io, command) ||
            !takeOptionValue(args, {"--cycle"}, line.cycle, io, command))
            return std::nullopt;
        line.wait = takeFlag(args, "--wait");
        // Checked before anything is sent, naming the option: these are the command line's, not the unit's.
        if (line.delay && (!secondsFieldValue(*line.delay) || !delayFieldProblem(*line.delay).isEmpty())) {
            optionError(io, command,
                        QStringLiteral("--delay %1: a delay time is 0 to 99 seconds").arg(printable(*line.delay)));
            return std::nullopt;
        }
        if (line.cycle && (!secondsFieldValue(*line.cycle) || !cycleFieldProblem(*line.cycle).isEmpty())) {
            optionError(io, command,
                        QStringLiteral("--cycle %1: a cycle time is 1 to 99 seconds").arg(printable(*line.cycle)));
            return std::nullopt;
        }
        if (!outlets) {
            usageError(io, command, QStringLiteral("missing --outlets LIST"));
            return std::nullopt;
        }
        const auto mask = parseOutlets(*outlets);
        if (!mask) {
            usageError(
                io, command,
                QStringLiteral("--outlets wants outlet numbers 1 to 8 separated by commas, all or none, not \"%1\"")
                    .arg(*outlets));
            return std::nullopt;
        }
        line.outletMask = *mask;
    }
    const auto operands = takeOperands(args, 1, io, command, QStringLiteral("missing HOST"));
    if (!operands)
        return std::nullopt;
    line.host = operands->first();
    return line;
}

// The captions of the shown outlets' states: "1 On, 3 Pend Off" ("-" for what a short reply did not carry).
QString outletsText(const KnownStatus& k)
{
    QStringList shown;
    for (std::size_t i = 0; i < k.outlets.size(); ++i)
        if (k.outlets[i].present.value_or(true))
            shown << QStringLiteral("%1 %2").arg(static_cast<qulonglong>(i + 1)).arg(outletCell(k.outlets[i]));
    return shown.isEmpty() ? QStringLiteral("none") : shown.join(QStringLiteral(", "));
}

// One poll of --watch as a line of text: the time, the address, the outlets and the meters as the panel shows them.
QString watchTextLine(const LiveResult& r, const QString& time, const QString& host)
{
    const KnownStatus k = knownStatus(r.control);
    QString text = QStringLiteral("%1  %2  outlets %3  ").arg(time, host, outletsText(k));
    if (k.singleMeter().value_or(false))
        text += QStringLiteral("%1 %2").arg(QLatin1String(kSingleCurrentCaption), readingCell(k.current1));
    else
        text += QStringLiteral("%1 %2  %3 %4")
                    .arg(QLatin1String(kFirstCurrentCaption), readingCell(k.current1),
                         QLatin1String(kSecondCurrentCaption), readingCell(k.current2));
    return text + QStringLiteral("  %1 %2  %3 %4  %5 %6")
                      .arg(QLatin1String(kVoltageCaption), readingCell(k.voltage), QLatin1String(kPowerCaption),
                           readingCell(k.power), QLatin1String(kEnergyCaption), energyCell(k.energy));
}

// One poll of --watch as a row of the meter history's CSV: hidden outlets and a missing second meter are empty, and
// so are a reading that is no number and what a short reply did not carry.
QString csvRow(const LiveResult& r, const QDateTime& time, const QString& host)
{
    const KnownStatus k = knownStatus(r.control);
    MeterSample sample;
    sample.time = time;
    for (std::size_t i = 0; i < k.outlets.size(); ++i)
        if (k.outlets[i].present.value_or(false) && k.outlets[i].state)
            sample.outlets[i] = *k.outlets[i].state;
    sample.current1 = k.current1;
    if (!k.singleMeter().value_or(true))
        sample.current2 = k.current2;
    sample.voltage = k.voltage;
    sample.power = k.power;
    sample.energy = k.energy;
    return meterCsvRow(sample, host);
}

// The seconds of --delay or --cycle as given (already checked), or the unit's own time from a reply.
int secondsOf(const std::optional<QString>& given, int fromUnit)
{
    return given ? secondsFieldValue(*given).value_or(fromUnit) : fromUnit;
}

// Follows the outlets with queries at the refresh interval until none is changing, as the window's auto refresh
// does. Bounded by the delay and cycle time the outlets were given.
LiveResult waitUntilSettled(LiveControl& live, const UnitTarget& target, LiveResult result,
                            const SwitchSettings& settings, CliIo& io, const char* command)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 limitMs = (settings.delaySeconds + settings.cycleSeconds) * qint64{1000} + kWaitMarginMs;
    while (result.applied() && result.pollAgain) {
        if (clock.elapsed() + result.refreshIntervalMs > limitMs) {
            unitFail(io, command, target.host,
                     QStringLiteral("the outlets were still changing after %1 s").arg(clock.elapsed() / 1000));
            result.control.outcome = ControlOutcome::NoResponse;
            return result;
        }
        QElapsedTimer since;
        since.start();
        waitMoreThan(since, result.refreshIntervalMs);
        result = live.run(target, {}, {RequestOrigin::ControlPanel, std::nullopt});
        if (!result.applied())
            unitFail(io, command, target.host, result.control.message);
    }
    return result;
}

// status --watch: polls the unit until Ctrl-C or line.count polls and prints each. A poll starts watchMs after the
// previous one started, or as soon as it ended when it took longer, so polls never overlap. afterApplied runs
// after each applied poll. Ctrl-C cancels a poll under way and ends the watch with kExitOk; after N polls the
// status is kExitFailed when one of them failed.
int watchStatus(LiveControl& live, const UnitTarget& target, const ControlLine& line, const LiveOptions& options,
                const std::function<void(const LiveResult&)>& afterApplied, CliIo& io, const char* command)
{
    InterruptNotifier interrupt;
    if (!interrupt.isArmed())
        return fail(io, QStringLiteral("%1: %2").arg(QLatin1String(command), interrupt.errorText()));
    const WatchFormat format = line.csv ? WatchFormat::Csv : line.json ? WatchFormat::Json : WatchFormat::Text;
    const QString host = canonicalHost(target.host);
    // Appended to a file that holds rows already (">> meters.csv"), the header is there from the first run.
    if (format == WatchFormat::Csv && !line.noHeader && !io.outAppendsToData) {
        io.out << meterCsvHeader() << '\n';
        io.out.flush();
    }

    QEventLoop loop;
    QTimer next;
    next.setSingleShot(true);
    QElapsedTimer sinceStart;
    int polls = 0;
    bool anyFailed = false;
    bool interrupted = false;
    const auto poll = [&] {
        ++polls;
        sinceStart.start();
        live.start(target, {ControlOperation::Query, {}}, options);
    };
    QObject::connect(&next, &QTimer::timeout, &loop, poll);
    const auto ended = QObject::connect(&live, &LiveControl::finished, &loop, [&](const LiveResult& r) {
        if (interrupted || r.control.outcome == ControlOutcome::Cancelled)
            return;
        const QDateTime now = QDateTime::currentDateTime();
        const QString time = timestampText(now);
        const auto failure = [&](const QString& message) {
            anyFailed = true;
            unitFail(io, command, host, time + QStringLiteral(": ") + message);
        };
        if (r.applied()) {
            afterApplied(r);
            if (format == WatchFormat::Csv)
                io.out << csvRow(r, now, host) << '\n';
            else if (format == WatchFormat::Json) {
                QJsonObject object = statusJson(r, host, r.list.added, r.list.index);
                object.insert(QStringLiteral("time"), time);
                io.out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
            } else
                io.out << watchTextLine(r, time, host) << '\n';
            io.out.flush();
            if (!r.list.error.isEmpty())
                failure(r.list.error);
        } else {
            failure(r.control.message);
        }
        if (line.count > 0 && polls >= line.count) {
            loop.quit();
            return;
        }
        next.start(static_cast<int>(std::max<qint64>(0, *line.watchMs - sinceStart.elapsed())));
    });
    QObject::connect(&interrupt, &InterruptNotifier::interrupted, &loop, [&] {
        interrupted = true;
        next.stop();
        live.cancel();
        loop.quit();
    });
    poll();
    loop.exec();
    QObject::disconnect(ended);
    io.out.flush();
    return interrupted || !anyFailed ? kExitOk : kExitFailed;
}

int runControl(const QStringList& args, CliIo& io, const char* command, Operation operation)
{
    const bool switching = operation == Operation::On || operation == Operation::Off || operation == Operation::Cycle;
    const auto line = parseLine(args, command, switching, operation == Operation::Status, io);
    if (!line)
        return kExitUsage;

    return runGuarded(io, command, [&] {
        const auto problem = [&](const QString& text) { return unitFail(io, command, line->host, text); };
        // A name or key needs the list; an address alone must not make one (the unit adds itself when it answers).
        std::unique_ptr<DeviceListStore> known;
        if (!isUsableUnitAddress(line->host.toStdString()) && !openListIfPresent(line->listFile, known, io, command))
            return kExitFailed;
        const auto unit = resolveUnit(line->host, known.get(), io, command);
        if (!unit)
            return kExitFailed;
        known.reset();
        const auto list = openDeviceList(line->listFile, io, command);
        if (!list)
            return kExitFailed;
        const int entry = unit->entry >= 0 ? unit->entry : findEntryByAddress(*list, unit->host);
        const auto credentials =
            resolveCredentials(line->credentials, entry >= 0 ? &list->at(entry) : nullptr, unit->host, io, command);
        if (!credentials)
            return kExitFailed;
        const UnitTarget target{unit->host, credentials->loginName, credentials->loginPassword};

        LiveControl live(list.get());
        bool added = false;
        int index = -1;
        QObject::connect(&live, &LiveControl::statusApplied, &live, [&](const LiveResult& r) {
            added = added || r.list.added;
            if (r.list.index >= 0)
                index = r.list.index;
        });
        LiveOptions options;
        if (line->saveLogin)
            options.saveLogin = SavedLogin{target.userName, target.password};
        // Every failure ends the command: its message is printed once.
        const auto runOnce = [&](const ControlCommand& operationCommand) {
            LiveResult r = live.run(target, operationCommand, options);
            if (!r.applied())
                problem(r.control.message);
            else if (!r.list.error.isEmpty())
                problem(r.list.error);
            return r;
        };

        if (line->watchMs) {
            bool saved = false;
            bool told = false;
            return watchStatus(
                live, target, *line, options,
                [&](const LiveResult& r) {
                    if (line->saveLogin && index >= 0 && !added && !saved) {
                        saveLogin(*list, index, target.userName, target.password);
                        saved = true;
                    }
                    if (added && !told) {
                        // Standard output holds only the polls' lines.
                        progress(io, QStringLiteral("%1: added \"%2\" at %3 to the device list %4 as a new unit")
                                         .arg(QLatin1String(command), printable(r.control.status.unitName),
                                              canonicalHost(target.host), list->path()));
                        told = true;
                    }
                },
                io, command);
        }

        LiveResult result;
        if (operation == Operation::Status) {
            result = runOnce({ControlOperation::Query, {}});
        } else if (operation == Operation::ResetEnergy) {
            result = runOnce({ControlOperation::ResetEnergy, {}});
        } else {
            // Times not given are the unit's own, as the control panel shows them after a query.
            int unitDelay = 0;
            int unitCycle = 0;
            if (!line->delay || !line->cycle) {
                const LiveResult first = runOnce({ControlOperation::Query, {}});
                if (!first.applied())
                    return kExitFailed;
                unitDelay = first.control.status.delayTime;
                unitCycle = first.control.status.cycleTime;
            }
            SwitchSettings settings;
            settings.outletMask = line->outletMask;
            settings.delaySeconds = secondsOf(line->delay, unitDelay);
            settings.cycleSeconds = secondsOf(line->cycle, unitCycle);
            const ControlOperation action = operation == Operation::On    ? ControlOperation::On
                                            : operation == Operation::Off ? ControlOperation::Off
                                                                          : ControlOperation::Cycle;
            result = runOnce({action, settings});
            if (line->wait)
                result = waitUntilSettled(live, target, result, settings, io, command);
        }
        if (!result.applied())
            return kExitFailed;
        if (result.control.replyBytes < static_cast<int>(kStatusReplyLength))
            io.err << "relvoctl: " << command << ": " << shortReplyNote(target.host, result.control.replyBytes)
                   << Qt::endl;

        // A unit already in the list keeps its entry; --save-login stores the credentials that worked in it.
        if (line->saveLogin && index >= 0 && !added)
            saveLogin(*list, index, target.userName, target.password);
        const QString host = canonicalHost(target.host);
        if (line->json) {
            io.out << QJsonDocument(statusJson(result, host, added, index)).toJson(QJsonDocument::Indented);
        } else {
            printStatusTable(result, host, io);
            if (added)
                io.out << "\nAdded \"" << printable(result.control.status.unitName) << "\" at " << host
                       << " to the device list " << list->path() << " as a new unit.\n";
        }
        io.out.flush();
        return result.list.error.isEmpty() ? kExitOk : kExitFailed;
    });
}

} // namespace

int cmdStatus(const QStringList& args, CliIo& io)
{
    if (args.contains(QLatin1String("--all")))
        return cmdStatusAll(args, io);
    return runControl(args, io, "status", Operation::Status);
}

int cmdOn(const QStringList& args, CliIo& io)
{
    return runControl(args, io, "on", Operation::On);
}

int cmdOff(const QStringList& args, CliIo& io)
{
    return runControl(args, io, "off", Operation::Off);
}

int cmdCycle(const QStringList& args, CliIo& io)
{
    return runControl(args, io, "cycle", Operation::Cycle);
}

int cmdResetEnergy(const QStringList& args, CliIo& io)
{
    return runControl(args, io, "reset-energy", Operation::ResetEnergy);
}

} // namespace relvo::cli
