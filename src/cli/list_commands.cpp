// Commands on the device list: list shows the known units, discover finds units on the network and merges them.
#include "cli/commands.h"

#include "cli/cli_text.h"
#include "cli/list_support.h"
#include "storage/field_text.h"
#include "protocol/discovery.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <memory>

namespace relvo::cli {

namespace {

// The shortest --quiet-time: answers of one broadcast come within milliseconds on a local network.
constexpr double kMinQuietSeconds = 0.1;

// Anything left over after the known options is a usage error.
bool rejectLeftovers(const QStringList& args, CliIo& io, const char* command)
{
    // Only the first leftover word is reported: a word starting with '-' is called an option, any
    // other word an argument.
    if (args.isEmpty())
        return true;
    const QString& word = args.first();
    const QString what = word.startsWith(QLatin1Char('-')) ? QStringLiteral("unknown option \"%1\"").arg(word)
                                                           : QStringLiteral("unexpected argument \"%1\"").arg(word);
    usageError(io, command, what);
    return false;
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// Prints a header and one row per entry. The negative widths given to arg() left-align each column
// and pad it to that width; a longer value is not cut and pushes the later columns right. The row
// number is the entry's index in the list, counted from 0.
void printListTable(const TzBXArray& entries, const QString& file, CliIo& io)
{
    if (entries.empty()) {
        io.out << "No units in the device list " << file << ".\n";
        return;
    }
    io.out << QStringLiteral("%1  %2  %3  %4  %5  %6  %7\n")
                  .arg(QStringLiteral("#"), -3)
                  .arg(QStringLiteral("NAME"), -20)
                  .arg(QStringLiteral("ADDRESS"), -15)
                  .arg(QStringLiteral("KEY"), -12)
                  .arg(QStringLiteral("NEW"), -3)
                  .arg(QStringLiteral("REBOOT"), -6)
                  .arg(QStringLiteral("SAVED CREDENTIALS"));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TDeviceEntry& e = entries[i];
        // A key that is all zero is shown as "-" instead of its digits.
        const UnitKey key = unitKeyOf(e);
        io.out << QStringLiteral("%1  %2  %3  %4  %5  %6  %7\n")
                      .arg(static_cast<qulonglong>(i), -3)
                      .arg(printable(fieldText(e.unitName)), -20)
                      .arg(printable(fieldText(e.addressText)), -15)
                      .arg(isZeroKey(key) ? QStringLiteral("-") : keyHex(key), -12)
                      .arg(yesNo(e.newMark == 1), -3)
                      .arg(yesNo(e.rebootMark == 1), -6)
                      .arg(yesNo(e.loginName[0] != '\0'));
    }
}

// The JSON form of one table row. It has the same columns, but an all-zero key becomes null
// instead of "-", and the marks and credentials are booleans instead of yes/no.
QJsonObject entryJson(const TDeviceEntry& e, int index)
{
    const UnitKey key = unitKeyOf(e);
    // Never the login name or password: the list shows only whether they are saved.
    return QJsonObject{
        {QStringLiteral("index"), index},
        {QStringLiteral("name"), fieldText(e.unitName)},
        {QStringLiteral("address"), fieldText(e.addressText)},
        {QStringLiteral("key"), isZeroKey(key) ? QJsonValue() : QJsonValue(keyHex(key))},
        {QStringLiteral("new"), e.newMark == 1},
        {QStringLiteral("reboot"), e.rebootMark == 1},
        {QStringLiteral("savedCredentials"), e.loginName[0] != '\0'},
    };
}

void printJson(const QJsonObject& object, CliIo& io)
{
    io.out << QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace

int cmdList(const QStringList& arguments, CliIo& io)
{
    constexpr char command[] = "list";
    QStringList args = arguments;
    // Options are taken out of args one by one, so whatever remains afterwards is exactly what
    // rejectLeftovers reports.
    const auto file = takeListFile(args, io, command);
    if (!file)
        return kExitUsage;
    const bool json = takeFlag(args, "--json");
    // All usage errors return before runGuarded, so a malformed command line never touches the
    // list file.
    if (!rejectLeftovers(args, io, command))
        return kExitUsage;
    return runGuarded(io, command, [&] {
        // Looking at the list must not leave a new empty file behind, say for a mistyped --list.
        std::unique_ptr<DeviceListStore> list;
        if (!openListIfPresent(*file, list, io, command))
            return kExitFailed;
        // A list file that does not exist leaves list null and gives an empty entry set: the table
        // prints its "No units" line, and the JSON gets an empty units array.
        const TzBXArray entries = list ? list->entries() : TzBXArray{};
        if (json) {
            QJsonArray units;
            for (std::size_t i = 0; i < entries.size(); ++i)
                units.append(entryJson(entries[i], static_cast<int>(i)));
            printJson(QJsonObject{{QStringLiteral("list"), *file}, {QStringLiteral("units"), units}}, io);
        } else {
            printListTable(entries, *file, io);
        }
        // The output is flushed inside the guarded body, so an error raised while writing it still
        // becomes runGuarded's one failure line.
        io.out.flush();
        return kExitOk;
    });
}

// Parses and checks every option before the list is opened. It then runs the discovery engine on
// the opened list, which adds or updates its entries. Finally it reports notes on stderr and the
// units found as a table or as JSON.
int cmdDiscover(const QStringList& arguments, CliIo& io)
{
    constexpr char command[] = "discover";
    QStringList args = arguments;
    const auto file = takeListFile(args, io, command);
    if (!file)
        return kExitUsage;
    std::optional<QString> target;
    std::optional<QString> portText;
    std::optional<QString> quietText;
    // Each value option is optional; a missing one leaves DiscoveryOptions at its default.
    if (!takeOptionValue(args, {"--target"}, target, io, command) ||
        !takeOptionValue(args, {"--port"}, portText, io, command) ||
        !takeOptionValue(args, {"--quiet-time"}, quietText, io, command))
        return kExitUsage;
    const bool json = takeFlag(args, "--json");
    if (!rejectLeftovers(args, io, command))
        return kExitUsage;

    // A positive io.discoveryLimitMs replaces the engine's default overall limit. The --quiet-time
    // range below is checked against this limit, so the override must be set first.
    DiscoveryOptions options;
    if (io.discoveryLimitMs > 0)
        options.limitMs = io.discoveryLimitMs;
    if (target) {
        const QHostAddress address(*target);
        // A text QHostAddress cannot parse is null, and an IPv6 address parses but is refused;
        // both exit with the usage status.
        if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol)
            return fail(
                io,
                QStringLiteral("%1: --target wants an IPv4 address, not \"%2\"").arg(QLatin1String(command), *target),
                kExitUsage);
        options.target = *target;
    }
    if (portText) {
        bool ok = false;
        // toUInt fails on signs, fractions and text. Port 0 parses but is refused separately.
        const uint port = portText->toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            return fail(io,
                        QStringLiteral("%1: --port wants a number from 1 to 65535, not \"%2\"")
                            .arg(QLatin1String(command), *portText),
                        kExitUsage);
        options.port = static_cast<std::uint16_t>(port);
    }
    if (quietText) {
        // Up to the overall limit: a longer quiet time could never end a discovery by itself.
        bool ok = false;
        const double seconds = quietText->toDouble(&ok);
        // The test is written negated so that a NaN value, for which every comparison is false, is
        // refused too.
        if (!ok || !(seconds >= kMinQuietSeconds && seconds <= options.limitMs / 1000.0))
            return fail(io,
                        QStringLiteral("%1: --quiet-time wants the seconds to wait after the last answer, %2 to %3, "
                                       "not \"%4\"")
                            .arg(QLatin1String(command))
                            .arg(kMinQuietSeconds)
                            .arg(options.limitMs / 1000)
                            .arg(printable(*quietText)),
                        kExitUsage);
        // Seconds become rounded milliseconds: 0.25 gives 250 and 1.2345 gives 1235.
        options.quietMs = static_cast<int>(std::lround(seconds * 1000));
    }

    return runGuarded(io, command, [&] {
        // Unlike list, discover opens the list with openDeviceList, which creates the file when it
        // is missing, because the found units are merged into it.
        const auto list = openDeviceList(*file, io, command);
        if (!list)
            return kExitFailed;
        DiscoveryEngine engine(*list);
        const DiscoveryResult result = engine.run(options);
        // An incomplete run produces one failure line with the engine's message, and no units are
        // printed.
        if (!result.completed())
            return fail(io, QStringLiteral("%1: %2").arg(QLatin1String(command), result.message));
        if (result.ignoredDatagrams > 0)
            progress(io, QStringLiteral("%1: ignored %2 datagram(s) that were not a unit's answer")
                             .arg(QLatin1String(command))
                             .arg(result.ignoredDatagrams));
        // The list holds one entry per key: units that share one are a clone or a mistake the administrator must see.
        for (const DiscoveredUnit& u : result.units)
            if (u.addresses.size() > 1)
                note(io, QStringLiteral("%1: %2 addresses answered with the same key %3: %4; the device list keeps one "
                                        "entry for them, at %5 (a cloned or misconfigured unit?)")
                             .arg(QLatin1String(command))
                             .arg(u.addresses.size())
                             .arg(keyHex(u.unitKey), printable(u.addresses.join(QStringLiteral(", "))),
                                  printable(u.addressText)));
        if (result.cutShort)
            io.err << "relvoctl: note: " << command << ": units were still answering after " << options.limitMs / 1000
                   << " s; stopped listening" << Qt::endl;

        // The count of new units is also used for the summary line: with 5 units and 2 added, it
        // reads "2 new, 3 updated".
        const auto added =
            std::count_if(result.units.begin(), result.units.end(), [](const DiscoveredUnit& u) { return u.added; });
        // Unlike the text form, the JSON form carries ignoredDatagrams and every answering address
        // of each unit.
        if (json) {
            QJsonArray units;
            for (const DiscoveredUnit& u : result.units)
                units.append(QJsonObject{
                    {QStringLiteral("name"), u.unitName},
                    {QStringLiteral("address"), u.addressText},
                    {QStringLiteral("key"), keyHex(u.unitKey)},
                    {QStringLiteral("result"), u.added ? QStringLiteral("new") : QStringLiteral("updated")},
                    {QStringLiteral("index"), u.index},
                    {QStringLiteral("addresses"), QJsonArray::fromStringList(u.addresses)},
                });
            printJson(QJsonObject{{QStringLiteral("list"), *file},
                                  {QStringLiteral("units"), units},
                                  {QStringLiteral("ignoredDatagrams"), result.ignoredDatagrams}},
                      io);
        } else if (result.units.empty()) {
            // This line names the target and port the engine was given, which are the defaults
            // when no option was set.
            io.out << "No unit answered on " << options.target << " port " << options.port << ".\n";
        } else {
            io.out << "Found " << result.units.size() << " unit(s): " << added << " new, "
                   << result.units.size() - static_cast<std::size_t>(added) << " updated, in " << *file << "\n";
            io.out << QStringLiteral("%1  %2  %3  %4\n")
                          .arg(QStringLiteral("RESULT"), -7)
                          .arg(QStringLiteral("NAME"), -20)
                          .arg(QStringLiteral("ADDRESS"), -15)
                          .arg(QStringLiteral("KEY"));
            for (const DiscoveredUnit& u : result.units) {
                io.out << QStringLiteral("%1  %2  %3  %4\n")
                              .arg(u.added ? QStringLiteral("new") : QStringLiteral("updated"), -7)
                              .arg(printable(u.unitName), -20)
                              .arg(printable(u.addressText), -15)
                              .arg(keyHex(u.unitKey));
                // In the table, a unit whose key answered from several addresses gets an indented
                // extra line under its row that lists them all.
                if (u.addresses.size() > 1)
                    io.out << QStringLiteral("%1  the same key answered from %2 addresses: %3\n")
                                  .arg(QString(), -7)
                                  .arg(u.addresses.size())
                                  .arg(printable(u.addresses.join(QStringLiteral(", "))));
            }
        }
        io.out.flush();
        return kExitOk;
    });
}

} // namespace relvo::cli
