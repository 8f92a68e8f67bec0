#pragma once
// How the fleet commands (backup, status --all, apply, drift) report their units: how each one ended and why, the
// units they ask, and the summary line after Ctrl-C.

#include "cli/cli_io.h"
#include "cli/fleet_run.h"
#include "model/unit_key.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstddef>
#include <vector>

namespace relvo::cli {

// What became of one unit of a fleet command.
enum class UnitEnd { Done, Failed, Skipped, NotDone };

inline constexpr char kNotDoneText[] = "not done: Ctrl-C ended the command first";

// The word of an end; done names Done ("saved", "ok", ...).
QString endName(UnitEnd end, const char* done);

// After Ctrl-C: every unit asked that did not end on its own is not done (its run was given up, or never started).
void markNotDone(const std::vector<std::size_t>& asked, const std::vector<bool>& endedOnItsOwn,
                 std::vector<UnitEnd>& ends, std::vector<QString>& messages);

// The one line a fleet command ended by Ctrl-C adds on stderr after its summary, and its exit status.
int interruptedEnd(CliIo& io, const char* command, const std::vector<UnitEnd>& ends);

// How many units ended so.
int countOf(const std::vector<UnitEnd>& ends, UnitEnd end);

// A unit key in JSON: its hexadecimal text, null for an entry without one.
QJsonValue keyJson(const UnitKey& key);
// A text in JSON, null when empty.
QJsonValue textOrNull(const QString& text);
// A unit's row in a fleet command's JSON: the command's own fields, with the unit's list index, name, address and
// key beside them.
QJsonObject unitRow(const FleetUnit& unit, QJsonObject fields);

// The units a fleet command asks: those with credentials and an address that can be contacted. The others end at
// once: skipped (no credentials) or failed (the address), with ends[i] and messages[i] set. With skipFails a unit
// without credentials fails instead of being skipped (it was named on the command line).
std::vector<std::size_t> unitsToAsk(const std::vector<FleetUnit>& units, std::vector<UnitEnd>& ends,
                                    std::vector<QString>& messages, bool skipFails = false);

} // namespace relvo::cli
