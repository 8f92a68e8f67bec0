#pragma once
// A readable view of a whole configuration record as JSON: every field under its record name, sections keyed as
// in the section table, repeated elements as arrays. For people and scripts; files stay binary.

#include "model/config_record.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace relvo {

// Texts are strings (up to their terminator, read as UTF-8 like every text field), numbers and flags are numbers,
// f32 fields are numbers in their shortest exact decimal form (null when not finite), firmwareInfo is an array of
// four numbers.
QJsonObject configToJson(const TConfigRecord& rec);
// The part of the view of one section (a number of kSections), as configToJson has it under the section's key;
// undefined for a number that names no section.
QJsonValue sectionJson(const TConfigRecord& rec, int section);

// A secret's place in the view when it holds one: "(set)"; an empty secret stays "". relvoctl show and diff write
// secrets so unless asked for them.
inline constexpr char kSecretShown[] = "(set)";

// Whether a path of the view names a secret: a user's password or PIN, the mail password, an SNMP community
// ("users[1].password", "snmp.readCommunity").
bool isSecretPath(QStringView path);
// A secret's value as it is shown without the secret: kSecretShown, or "" when it is empty.
QJsonValue maskedSecret(const QJsonValue& value);
// The view with every secret that is not empty replaced by kSecretShown.
QJsonObject withSecretsMasked(const QJsonObject& view);

// The value at a path of the view, named as configDifferences names fields ("device.deviceName", "users[1].name",
// "version.firmwareInfo[2]"), or a whole part of it ("autoPing[3]", "device"); nothing when the path names nothing.
std::optional<QJsonValue> jsonViewValue(const QJsonObject& view, QStringView path);

// One field whose value differs between two configurations: its path in the JSON view ("device.deviceName",
// "users[1].name", "snmp.managers[0].address") and its value in each.
struct ConfigDifference {
    QString path;
    QJsonValue before;
    QJsonValue after;
};

// Every field whose JSON-view value differs between before and after: fileVersion first, then the sections in the
// order of the section table, within an element its fields in the view's (alphabetical) order.
std::vector<ConfigDifference> configDifferences(const TConfigRecord& before, const TConfigRecord& after);
// The same between two views already made by configToJson (a caller comparing many records makes each view once).
std::vector<ConfigDifference> viewDifferences(const QJsonObject& before, const QJsonObject& after);

} // namespace relvo
