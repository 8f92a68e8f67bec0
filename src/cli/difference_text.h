#pragma once
// How relvoctl shows a field that differs between two configurations (diff, apply, drift): its path in the JSON
// view, the old and new value as get shows them, secrets masked unless asked for.

#include "model/config_record.h"
#include "storage/config_json.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace relvo::cli {

// What a secret that differs shows as, unless --show-secrets.
inline constexpr char kChangedSecret[] = "(changed)";

// A value as diff prints it: the words get shows for a field of a setting page ("Last", "G - Racks", "20.0"), a
// number or check box bare and any other text quoted; a path the pages do not show, or a list value outside its
// list, as the JSON view has it. rec is the configuration the value belongs to (a target list depends on its
// groups).
QString shownValue(const TConfigRecord& rec, const QString& path, const QJsonValue& stored);

// "PATH: OLD -> NEW", each value shown in its own configuration; "PATH: (changed)" for a secret unless
// showSecrets.
QString differenceLine(const TConfigRecord& before, const TConfigRecord& after, const ConfigDifference& difference,
                       bool showSecrets);

// {path, old, new} with the stored values; a secret masked ("(set)", "") with masked: true unless showSecrets.
QJsonObject differenceJson(const ConfigDifference& difference, bool showSecrets);

} // namespace relvo::cli
