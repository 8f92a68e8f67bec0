/*
 * These helpers are shared by the fleet commands to settle and report each unit's end: the word
 * for an end, marking units cut off by Ctrl-C, counting ends, JSON cells for keys and texts, and
 * the choice of units to contact. unitsToAsk fills the ends and messages vectors that markNotDone
 * and countOf later read and change, so it runs before them.
 */
#include "cli/fleet_report.h"

#include "cli/cli_text.h"
#include "components/ipedit/ip_addr_utils.h"
#include "protocol/control_request.h"

#include <algorithm>

namespace relvo::cli {

QString endName(UnitEnd end, const char* done)
{
    switch (end) {
    case UnitEnd::Done:
        return QLatin1String(done);
    case UnitEnd::Failed:
        return QStringLiteral("failed");
    case UnitEnd::Skipped:
        return QStringLiteral("skipped");
    case UnitEnd::NotDone:
        return QStringLiteral("not done");
    }
    // Reached only by a value outside the four ends, which gives an empty word.
    return {};
}

void markNotDone(const std::vector<std::size_t>& asked, const std::vector<bool>& endedOnItsOwn,
                 std::vector<UnitEnd>& ends, std::vector<QString>& messages)
{
    // Only asked units are checked. Units that ended at once in unitsToAsk keep their Failed or
    // Skipped end.
    for (const std::size_t i : asked)
        if (!endedOnItsOwn[i]) {
            ends[i] = UnitEnd::NotDone;
            messages[i] = QLatin1String(kNotDoneText);
        }
}

int countOf(const std::vector<UnitEnd>& ends, UnitEnd end)
{
    return static_cast<int>(std::count(ends.begin(), ends.end(), end));
}

int interruptedEnd(CliIo& io, const char* command, const std::vector<UnitEnd>& ends)
{
    return fail(io,
                QStringLiteral("%1: interrupted (Ctrl-C): %2 unit(s) not done; what was done before stays")
                    .arg(QLatin1String(command))
                    .arg(countOf(ends, UnitEnd::NotDone)),
                kExitInterrupted);
}

QJsonValue keyJson(const UnitKey& key)
{
    return isZeroKey(key) ? QJsonValue() : QJsonValue(keyHex(key));
}

QJsonObject unitRow(const FleetUnit& unit, QJsonObject fields)
{
    // The unit's four fields are inserted after the caller's fields, so they replace any caller
    // field of the same name.
    fields.insert(QStringLiteral("listIndex"), unit.listIndex);
    fields.insert(QStringLiteral("name"), unit.name);
    fields.insert(QStringLiteral("address"), unit.address);
    fields.insert(QStringLiteral("key"), keyJson(unit.key));
    return fields;
}

QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

std::vector<std::size_t> unitsToAsk(const std::vector<FleetUnit>& units, std::vector<UnitEnd>& ends,
                                    std::vector<QString>& messages, bool skipFails)
{
    std::vector<std::size_t> asked;
    // Every unit starts as Done. Both vectors are fully reassigned, so their earlier contents do
    // not matter.
    ends.assign(units.size(), UnitEnd::Done);
    messages.assign(units.size(), QString());
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Credentials are checked first, so the address check applies only to units that have a
        // target.
        if (!units[i].target) {
            ends[i] = skipFails ? UnitEnd::Failed : UnitEnd::Skipped;
            messages[i] = units[i].skipReason;
        } else if (!isUsableUnitAddress(units[i].address.toStdString())) {
            ends[i] = UnitEnd::Failed;
            messages[i] = QLatin1String(msg::kInvalidIpAddress);
        } else {
            asked.push_back(i);
        }
    }
    return asked;
}

} // namespace relvo::cli
