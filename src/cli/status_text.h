#pragma once
// How relvoctl shows a unit's status reply: the table of one unit, its JSON object, and the cells of the fleet
// table. A field that a reply cut short did not carry is unknown ("-" in tables, null in JSON), never the zero that
// parsing filled in for it. The window shows what the reply held, as designed; only relvoctl marks the gaps.

#include "cli/cli_io.h"
#include "workflow/live_control.h"

#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

namespace relvo::cli {

// What a table shows for a field the reply did not carry.
inline constexpr char kUnknownCell[] = "-";

// A decoded reply with every field that did not arrive whole left empty.
struct KnownStatus {
    struct Outlet {
        std::optional<bool> present;
        std::optional<QString> name;
        std::optional<std::uint8_t> state;
    };
    std::optional<QString> unitName;
    std::optional<UnitKey> key;
    std::array<Outlet, kOutletCount> outlets{};
    std::optional<float> current1;
    std::optional<float> current2;
    std::optional<float> voltage;
    std::optional<float> power;
    std::optional<float> energy;
    std::optional<QString> energySince;
    std::optional<int> delayTime;
    std::optional<int> cycleTime;

    // One meter or two, by the single-meter rule; unknown while meter 2 is.
    std::optional<bool> singleMeter() const;
};
KnownStatus knownStatus(const ControlResult& result);

// An outlet's cell in the fleet table: its state caption, empty for an outlet the unit does not have, "-" unknown.
QString outletCell(const KnownStatus::Outlet& outlet);
// The current as the fleet table shows it: "0.4", or "0.4/0.8" for a unit with two meters; "-" for what is unknown.
QString currentCell(const KnownStatus& status);
// A reading as the panel formats it ("%0.1f"), or "-".
QString readingCell(const std::optional<float>& value);
// The energy count as the panel formats it ("%0.3f"), or "-".
QString energyCell(const std::optional<float>& value);

// The note after a reply that ended before its 255 bytes.
QString shortReplyNote(const QString& host, int replyBytes);

// The table of one unit (relvoctl status HOST).
void printStatusTable(const LiveResult& result, const QString& host, CliIo& io);
// The JSON object of one unit; added and index say what the reply did to the device list (index -1: no entry).
QJsonObject statusJson(const LiveResult& result, const QString& host, bool added, int index);

} // namespace relvo::cli
