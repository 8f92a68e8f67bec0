/*
 * Renders a TConfigRecord as a JSON view with a fileVersion member and one member per entry of the
 * section table, and compares and queries such views. configToJson calls sectionJson for each
 * section, which dispatches to one builder per section; text fields pass through fieldText and
 * numbers through number(). configDifferences renders two records and viewDifferences walks both
 * views, recursing into objects and arrays to yield differences labelled by paths such as
 * "users[2].name". jsonViewValue follows that same path syntax back into a view. The kSecretFields
 * table drives both isSecretPath and withSecretsMasked.
 */
#include "storage/config_json.h"

#include "model/config_sections.h"
#include "storage/field_text.h"

#include <QJsonArray>
#include <QStringList>
#include <QJsonValue>

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cmath>
#include <string>

namespace relvo {

namespace {

// Taking the array by reference keeps N, so fieldText sees the field's full size.
template <std::size_t N> QJsonValue text(const char (&field)[N])
{
    return fieldText(field);
}

// Taken by value: a packed field is copied out before anything binds a reference to it.
template <std::integral T> QJsonValue number(T value)
{
    // Every integral width and sign is widened to qint64, which QJsonValue stores as a number.
    return static_cast<qint64>(value);
}

// The shortest decimal that reads back as the same single, so 0.1f shows as 0.1 and not 0.100000001490116.
QJsonValue number(float value)
{
    // NaN and infinities have no JSON form, so they become null.
    if (!std::isfinite(value))
        return QJsonValue(QJsonValue::Null);
    char digits[32];
    // to_chars with no format gives the shortest text that reads back as the same float, and 32
    // characters are more than it needs. Reading that text as a double turns 0.1f into "0.1" and
    // then into the double 0.1.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    double shown = 0;
    std::from_chars(digits, end, shown);
    return shown;
}

// The firmwareInfo bytes become an array of numbers, one per byte.
QJsonObject versionJson(const TVersionBlock& v)
{
    QJsonArray info;
    for (const auto b : v.firmwareInfo)
        info.append(number(b));
    return {{"currentRating", number(v.currentRating)},
            {"inletCount", number(v.inletCount)},
            {"hasModem", number(v.hasModem)},
            {"userCount", number(v.userCount)},
            {"groupCount", number(v.groupCount)},
            {"firmwareCheckA", number(v.firmwareCheckA)},
            {"firmwareCheckB", number(v.firmwareCheckB)},
            {"firmwareInfo", info}};
}

// Keys match the struct's field names. QJsonObject keeps its keys sorted, so the order written
// here does not matter.
QJsonObject deviceJson(const TDeviceSettings& d)
{
    return {{"deviceName", text(d.deviceName)},
            {"cycleTime", number(d.cycleTime)},
            {"delayTime", number(d.delayTime)},
            {"countryCode", number(d.countryCode)},
            {"uploadEnable", number(d.uploadEnable)},
            {"consoleTimeout", number(d.consoleTimeout)},
            {"serialBaudRate", number(d.serialBaudRate)},
            {"mainAHighAlarm", number(d.mainAHighAlarm)},
            {"mainBHighAlarm", number(d.mainBHighAlarm)},
            {"mainALowAlarm", number(d.mainALowAlarm)},
            {"mainBLowAlarm", number(d.mainBLowAlarm)},
            {"voltageHighAlarm", number(d.voltageHighAlarm)},
            {"voltageLowAlarm", number(d.voltageLowAlarm)}};
}

// Includes the per-outlet AutoPing fields, which convertOlder also reads from old outlet entries.
QJsonObject outletJson(const TOutletSettings& o)
{
    return {{"name", text(o.name)},
            {"initialState", number(o.initialState)},
            {"autoPingAddress", text(o.autoPingAddress)},
            {"autoPingAction", number(o.autoPingAction)},
            {"autoPingFrequency", number(o.autoPingFrequency)},
            {"autoPingCount", number(o.autoPingCount)}};
}

// Password and pin appear in clear text; withSecretsMasked is what hides them.
QJsonObject userJson(const TUserRecord& u)
{
    return {{"index", number(u.index)},         {"name", text(u.name)},           {"outletMask", number(u.outletMask)},
            {"groupMask", number(u.groupMask)}, {"role", number(u.role)},         {"password", text(u.password)},
            {"email", text(u.email)},           {"sendMail", number(u.sendMail)}, {"pin", text(u.pin)}};
}

QJsonObject groupJson(const TGroupRecord& g)
{
    return {{"name", text(g.name)}, {"outletMask", number(g.outletMask)}};
}

QJsonObject ipJson(const TIPSettings& ip)
{
    return {{"ipMode", number(ip.ipMode)},
            {"ipAddress", text(ip.ipAddress)},
            {"subnetMask", text(ip.subnetMask)},
            {"gateway", text(ip.gateway)}};
}

QJsonObject webJson(const TWebSettings& w)
{
    return {{"webEnable", number(w.webEnable)}, {"webPort", number(w.webPort)}, {"webSSL", number(w.webSSL)}};
}

QJsonObject telnetJson(const TTelnetSettings& t)
{
    return {{"telnetEnable", number(t.telnetEnable)}, {"telnetPort", number(t.telnetPort)}};
}

// Each manager becomes an object with its address and enabled flag, one per array slot, unused
// slots included.
QJsonObject snmpJson(const TSNMPSettings& s)
{
    QJsonArray managers;
    for (const auto& m : s.managers)
        managers.append(QJsonObject{{"address", text(m.address)}, {"enabled", number(m.enabled)}});
    return {
        {"readCommunity", text(s.readCommunity)}, {"writeCommunity", text(s.writeCommunity)}, {"managers", managers}};
}

QJsonObject emailJson(const TEmailSettings& e)
{
    return {{"serverAddress", text(e.serverAddress)}, {"userName", text(e.userName)},
            {"password", text(e.password)},           {"emailAddress", text(e.emailAddress)},
            {"retryDelay", number(e.retryDelay)},     {"emailEnabled", number(e.emailEnabled)}};
}

QJsonObject timeJson(const TTimeSettings& t)
{
    return {{"timeServer", text(t.timeServer)}, {"timeEnable", number(t.timeEnable)},
            {"timeZone", number(t.timeZone)},   {"hour", number(t.hour)},
            {"minute", number(t.minute)},       {"day", number(t.day)},
            {"month", number(t.month)},         {"year", number(t.year)}};
}

QJsonObject syslogJson(const TSyslogSettings& s)
{
    return {{"syslogServer", text(s.syslogServer)}, {"syslogEnable", number(s.syslogEnable)}};
}

// byte21 and byte27 are shown as plain numbers under their field names.
QJsonObject eventJson(const TTimedEvent& e)
{
    return {{"name", text(e.name)},       {"byte21", number(e.byte21)},  {"minute", number(e.minute)},
            {"hour", number(e.hour)},     {"day", number(e.day)},        {"month", number(e.month)},
            {"year", number(e.year)},     {"byte27", number(e.byte27)},  {"repeat", number(e.repeat)},
            {"action", number(e.action)}, {"applyTo", number(e.applyTo)}};
}

QJsonObject autoPingJson(const TAutoPingEntry& a)
{
    return {{"address", text(a.address)},
            {"action", number(a.action)},
            {"frequency", number(a.frequency)},
            {"failCount", number(a.failCount)},
            {"applyTo", number(a.applyTo)}};
}

// N comes from the array's type, so every slot is listed, empty ones included.
template <typename T, std::size_t N, typename F> QJsonArray arrayOf(const T (&items)[N], F toJson)
{
    QJsonArray out;
    for (const auto& item : items)
        out.append(toJson(item));
    return out;
}

} // namespace

// An unknown section number gives Undefined, and QJsonObject::insert removes the key when given
// Undefined, so configToJson leaves that section out.
QJsonValue sectionJson(const TConfigRecord& rec, int section)
{
    switch (section) {
    case kVersionSection:
        return versionJson(rec.version);
    case kDeviceSection:
        return deviceJson(rec.device);
    case kOutletsSection:
        return arrayOf(rec.outlets, outletJson);
    case kUsersSection:
        return arrayOf(rec.users, userJson);
    case kGroupsSection:
        return arrayOf(rec.groups, groupJson);
    case kIpSection:
        return ipJson(rec.ip);
    case kWebSection:
        return webJson(rec.web);
    case kTelnetSection:
        return telnetJson(rec.telnet);
    case kSnmpSection:
        return snmpJson(rec.snmp);
    case kEmailSection:
        return emailJson(rec.email);
    case kTimeSection:
        return timeJson(rec.time);
    case kSyslogSection:
        return syslogJson(rec.syslog);
    case kEventsSection:
        return arrayOf(rec.events, eventJson);
    case kAutoPingSection:
        return arrayOf(rec.autoPing, autoPingJson);
    default:
        return QJsonValue(QJsonValue::Undefined);
    }
}

// fileVersion comes first, then one key for each entry of the section table.
QJsonObject configToJson(const TConfigRecord& rec)
{
    // One value per section, in the order of the section table, whose keys name them.
    QJsonObject out{{"fileVersion", text(rec.fileVersion)}};
    for (const SectionInfo& s : kSections)
        out.insert(QLatin1String(s.key.data(), static_cast<qsizetype>(s.key.size())), sectionJson(rec, s.number));
    return out;
}

namespace {

// Two objects recurse over the sorted union of their keys, and two arrays recurse index by index
// up to the longer length. Anything else, including an object against an array, is compared whole
// and recorded as a single leaf difference.
void collectDifferences(const QString& path, const QJsonValue& before, const QJsonValue& after,
                        std::vector<ConfigDifference>& out)
{
    if (before.isObject() && after.isObject()) {
        const QJsonObject a = before.toObject();
        const QJsonObject b = after.toObject();
        QStringList keys = a.keys();
        for (const QString& key : b.keys())
            if (!a.contains(key))
                keys << key;
        // Sorted so the same pair of views always yields differences in the same order.
        keys.sort();
        for (const QString& key : keys)
            collectDifferences(path.isEmpty() ? key : path + QLatin1Char('.') + key, a.value(key), b.value(key), out);
        return;
    }
    if (before.isArray() && after.isArray()) {
        const QJsonArray a = before.toArray();
        const QJsonArray b = after.toArray();
        // If a has 3 elements and b has 5, indices 3 and 4 compare null against b's elements.
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
            collectDifferences(path + QStringLiteral("[%1]").arg(i), i < a.size() ? a.at(i) : QJsonValue(),
                               i < b.size() ? b.at(i) : QJsonValue(), out);
        return;
    }
    // A key present on one side only compares Undefined against its value, so it counts as a
    // difference.
    if (before != after)
        out.push_back({path, before, after});
}

} // namespace

// Follows a path like "snmp.managers[1].address" into the view. It returns nullopt for an empty
// step, a missing key, a malformed or out-of-range index, or a step into something that is not an
// object or array. A present null value is returned as null rather than nullopt. Keys containing
// '.' cannot be reached, because the path is split on dots first.
std::optional<QJsonValue> jsonViewValue(const QJsonObject& view, QStringView path)
{
    QJsonValue at = view;
    for (const QStringView step : path.split(u'.')) {
        // A key, then any number of "[i]".
        const qsizetype open = step.indexOf(u'[');
        const QStringView key = open < 0 ? step : step.first(open);
        if (key.isEmpty() || !at.isObject() || !at.toObject().contains(key))
            return {};
        at = at.toObject().value(key);
        for (QStringView rest = open < 0 ? QStringView() : step.sliced(open); !rest.isEmpty();) {
            const qsizetype close = rest.indexOf(u']');
            // close < 2 rejects both "[]" and a missing ']', for which indexOf gives -1.
            if (!rest.startsWith(u'[') || close < 2 || !at.isArray())
                return {};
            const QStringView digits = rest.sliced(1, close - 1);
            // Only ASCII digits pass, so signs and spaces are refused, and a number too large for
            // toLongLong clears ok.
            bool ok = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
            const qsizetype index = ok ? digits.toLongLong(&ok) : -1;
            if (!ok || index >= at.toArray().size())
                return {};
            at = at.toArray().at(index);
            rest = rest.sliced(close + 1);
        }
    }
    return at;
}

std::vector<ConfigDifference> configDifferences(const TConfigRecord& before, const TConfigRecord& after)
{
    return viewDifferences(configToJson(before), configToJson(after));
}

// Top-level keys follow the section table rather than sorted order, with fileVersion first. The
// contains check keeps a key that appears in both views from being visited twice.
std::vector<ConfigDifference> viewDifferences(const QJsonObject& a, const QJsonObject& b)
{
    std::vector<ConfigDifference> out;
    QStringList order{QStringLiteral("fileVersion")};
    for (const SectionInfo& s : kSections)
        order << QLatin1String(s.key.data(), static_cast<qsizetype>(s.key.size()));
    for (const QString& key : a.keys() + b.keys())
        if (!order.contains(key))
            order << key; // a view key outside the section table, should one be added
    for (const QString& key : order)
        collectDifferences(key, a.value(key), b.value(key), out);
    return out;
}

namespace {

// The secret fields by section key and field name; the index of a repeated section does not matter.
struct SecretField {
    // Top-level key of the view, matching a section-table key.
    const char* section;
    // Member name inside that section, or inside each element when the section is an array.
    const char* field;
};
constexpr SecretField kSecretFields[] = {
    {"users", "password"},     {"users", "pin"},           {"email", "password"},
    {"snmp", "readCommunity"}, {"snmp", "writeCommunity"},
};

} // namespace

// Only an empty string is kept as it is. A non-empty string, a missing value (Undefined) or a
// non-string all become kSecretShown, so masking adds the field where it was absent.
QJsonValue maskedSecret(const QJsonValue& value)
{
    return value.isString() && value.toString().isEmpty() ? value : QJsonValue(QLatin1String(kSecretShown));
}

// "users[3].password" gives section "users" and field "password", and so does "users.password". A
// deeper path such as "snmp.managers[0].address" has a field part that matches no entry. A path
// with no dot, or one that starts with a dot, is never secret.
bool isSecretPath(QStringView path)
{
    const qsizetype dot = path.indexOf(u'.');
    if (dot <= 0)
        return false;
    QStringView section = path.first(dot);
    if (const qsizetype bracket = section.indexOf(u'['); bracket > 0)
        section = section.first(bracket);
    const QStringView field = path.sliced(dot + 1);
    return std::ranges::any_of(kSecretFields, [&](const SecretField& s) {
        return section == QLatin1String(s.section) && field == QLatin1String(s.field);
    });
}

// Array sections have the field masked in each element, and object sections have it masked once. A
// section that is missing or of another type is left alone, and users is rebuilt once for each of
// its two secret fields.
QJsonObject withSecretsMasked(const QJsonObject& view)
{
    QJsonObject masked = view;
    for (const SecretField& s : kSecretFields) {
        const QString key = QLatin1String(s.section);
        const QJsonValue section = masked.value(key);
        if (section.isArray()) {
            QJsonArray elements = section.toArray();
            for (qsizetype i = 0; i < elements.size(); ++i) {
                QJsonObject element = elements[i].toObject();
                element.insert(QLatin1String(s.field), maskedSecret(element.value(QLatin1String(s.field))));
                elements[i] = element;
            }
            masked.insert(key, elements);
        } else if (section.isObject()) {
            QJsonObject object = section.toObject();
            object.insert(QLatin1String(s.field), maskedSecret(object.value(QLatin1String(s.field))));
            masked.insert(key, object);
        }
    }
    return masked;
}

} // namespace relvo
