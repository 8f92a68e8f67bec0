#pragma once
// A readable view of a whole configuration record as JSON: every field under its record name, sections keyed as
// in the section table, repeated elements as arrays. For people and scripts; files stay binary.

#include "model/config_record.h"

#include <QJsonObject>

namespace relvo {

// Texts are strings (up to their terminator, bytes as Latin-1), numbers and flags are numbers, f32 fields are
// numbers in their shortest exact decimal form (null when not finite), firmwareInfo is an array of four numbers.
QJsonObject configToJson(const TConfigRecord& rec);

} // namespace relvo
