/*
 * Checks the JSON view that configToJson makes of a configuration record, the field-by-field list
 * that configDifferences gives for two records, and path lookup in the view with jsonViewValue.
 * Each test builds a record with newConfiguration, zeroRecord or test::patternRecord, changes
 * chosen fields, converts it, and compares keys, values or difference paths with fixed
 * expectations. The path strings a difference carries are the same ones jsonViewValue accepts, and
 * the last test ties the two together by looking each difference up again in the view.
 */
#include "storage/config_json.h"

#include "model/config_sections.h"
#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "storage/config_file_builder.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace relvo {
namespace {

// QJsonObject gives its keys in its own order, so sorting them lets the test compare key sets
// against a hand-written list without caring about order.
QStringList keysOf(const QJsonObject& o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

// Takes the list by value, so the caller's literal list is sorted as a copy and the original stays
// as written.
QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

TEST(ConfigJson, HasTheVersionTextAndOneObjectPerSection)
{
    const QJsonObject json = configToJson(newConfiguration(3, LocalClock{2025, 1, 2, 3, 4}));
    QStringList expected{QStringLiteral("fileVersion")};
    // The expected top-level keys are fileVersion plus one key per section; each key is built from
    // its data and size, so no terminator is needed.
    for (const auto& s : kSections)
        expected << QString::fromLatin1(s.key.data(), static_cast<qsizetype>(s.key.size()));
    EXPECT_EQ(keysOf(json), sorted(expected));
    EXPECT_EQ(json["fileVersion"].toString(), QStringLiteral("1.60"));
    for (const auto& s : kSections) {
        const QJsonValue v = json[QLatin1String(s.key.data(), static_cast<qsizetype>(s.key.size()))];
        // A section with more than one element must be a JSON array with exactly elementCount
        // entries, and a single-element section must be a plain object.
        if (s.elementCount > 1) {
            ASSERT_TRUE(v.isArray()) << s.key;
            EXPECT_EQ(v.toArray().size(), s.elementCount) << s.key;
        } else {
            EXPECT_TRUE(v.isObject()) << s.key;
        }
    }
}

TEST(ConfigJson, EverySectionNamesEachOfItsFields)
{
    // Only the key names are checked here, so a record with every field zeroed serves.
    const QJsonObject json = configToJson(zeroRecord());
    struct Row {
        const char* path;
        QStringList fields;
    };
    const Row rows[] = {
        {"version",
         {"currentRating", "inletCount", "hasModem", "userCount", "groupCount", "firmwareCheckA", "firmwareCheckB",
          "firmwareInfo"}},
        {"device",
         {"deviceName", "cycleTime", "delayTime", "countryCode", "uploadEnable", "consoleTimeout", "serialBaudRate",
          "mainAHighAlarm", "mainBHighAlarm", "mainALowAlarm", "mainBLowAlarm", "voltageHighAlarm", "voltageLowAlarm"}},
        {"outlets",
         {"name", "initialState", "autoPingAddress", "autoPingAction", "autoPingFrequency", "autoPingCount"}},
        {"users", {"index", "name", "outletMask", "groupMask", "role", "password", "email", "sendMail", "pin"}},
        {"groups", {"name", "outletMask"}},
        {"ip", {"ipMode", "ipAddress", "subnetMask", "gateway"}},
        {"web", {"webEnable", "webPort", "webSSL"}},
        {"telnet", {"telnetEnable", "telnetPort"}},
        {"snmp", {"readCommunity", "writeCommunity", "managers"}},
        {"email", {"serverAddress", "userName", "password", "emailAddress", "retryDelay", "emailEnabled"}},
        {"time", {"timeServer", "timeEnable", "timeZone", "hour", "minute", "day", "month", "year"}},
        {"syslog", {"syslogServer", "syslogEnable"}},
        {"events",
         {"name", "byte21", "minute", "hour", "day", "month", "year", "byte27", "repeat", "action", "applyTo"}},
        {"autoPing", {"address", "action", "frequency", "failCount", "applyTo"}},
    };
    for (const Row& r : rows) {
        const QJsonValue v = json[QLatin1String(r.path)];
        // For an array section only the last element is checked, which also shows that the array
        // is filled out to its end.
        const QJsonObject o = v.isArray() ? v.toArray().last().toObject() : v.toObject();
        EXPECT_EQ(keysOf(o), sorted(r.fields)) << r.path;
    }
    // The SNMP managers are a nested array of objects; element 3 must carry just address and
    // enabled.
    EXPECT_EQ(keysOf(json["snmp"]["managers"].toArray().at(3).toObject()),
              sorted({QStringLiteral("address"), QStringLiteral("enabled")}));
}

TEST(ConfigJson, ValuesAreTheRecordsOwn)
{
    TConfigRecord rec = newConfiguration(3, LocalClock{2025, 7, 4, 21, 45});
    // Setting only elements 0 and 3 shows that firmwareInfo comes out as a four-number array in
    // record order, with untouched slots as 0.
    rec.version.firmwareInfo[0] = 1;
    rec.version.firmwareInfo[3] = 250;
    rec.device.consoleTimeout = -5;
    // 4000000000 is above the largest 32-bit signed value, so reading it back with toInteger as
    // 4000000000 shows it is written as unsigned and does not wrap negative.
    rec.device.serialBaudRate = 4000000000u;
    rec.device.mainALowAlarm = 0.1f;
    rec.device.mainBLowAlarm = 12.75f;
    setText(rec.groups[2].name, "Racks");
    rec.groups[2].outletMask = 0x81;
    setText(rec.events[4].name, "Night");
    rec.events[4].byte21 = 0x21;
    rec.events[4].byte27 = 0x27;
    rec.events[4].year = 125;
    rec.events[4].applyTo = 9;
    rec.autoPing[2].applyTo = 10;
    rec.snmp.managers[1].enabled = 1;
    const QJsonObject json = configToJson(rec);

    EXPECT_EQ(json["version"]["currentRating"].toDouble(), 20.0);
    EXPECT_EQ(json["version"]["firmwareInfo"].toArray(), (QJsonArray{1, 0, 0, 250}));
    EXPECT_EQ(json["device"]["deviceName"].toString(), QStringLiteral("KM-PR20-M"));
    EXPECT_EQ(json["device"]["consoleTimeout"].toInt(), -5);
    EXPECT_EQ(json["device"]["serialBaudRate"].toInteger(), 4000000000LL);
    // 0.1f widened to double is about 0.10000000149, so equality with 0.1 holds only if the view
    // writes the shortest decimal that reads back as the same single.
    EXPECT_EQ(json["device"]["mainALowAlarm"].toDouble(), 0.1) << "the shortest decimal of the single";
    EXPECT_EQ(json["device"]["mainBLowAlarm"].toDouble(), 12.75);
    EXPECT_EQ(json["device"]["voltageLowAlarm"].toDouble(), 90.0);
    EXPECT_EQ(json["outlets"][7]["name"].toString(), QStringLiteral("Outlet8"));
    EXPECT_EQ(json["users"][0]["password"].toString(), QStringLiteral("kelpo"));
    EXPECT_EQ(json["users"][0]["role"].toInt(), 1);
    EXPECT_EQ(json["groups"][2]["name"].toString(), QStringLiteral("Racks"));
    EXPECT_EQ(json["groups"][2]["outletMask"].toInt(), 0x81);
    EXPECT_EQ(json["ip"]["ipAddress"].toString(), QStringLiteral("192.168.0.254"));
    EXPECT_EQ(json["web"]["webPort"].toInt(), 80);
    EXPECT_EQ(json["snmp"]["writeCommunity"].toString(), QStringLiteral("tessary"));
    EXPECT_EQ(json["snmp"]["managers"][1]["enabled"].toInt(), 1);
    EXPECT_EQ(json["email"]["retryDelay"].toInt(), 10);
    EXPECT_EQ(json["time"]["timeZone"].toInt(), -4);
    // The time section shows the full year 2025 from the LocalClock, while the event year below
    // stays the raw stored value 125.
    EXPECT_EQ(json["time"]["year"].toInt(), 2025);
    EXPECT_EQ(json["time"]["minute"].toInt(), 45);
    EXPECT_EQ(json["events"][4]["byte21"].toInt(), 0x21);
    EXPECT_EQ(json["events"][4]["byte27"].toInt(), 0x27);
    EXPECT_EQ(json["events"][4]["year"].toInt(), 125);
    EXPECT_EQ(json["events"][4]["applyTo"].toInt(), 9);
    EXPECT_EQ(json["autoPing"][15]["address"].toString(), QStringLiteral("192.168.0.16"));
    // Only autoPing[2].applyTo was changed, so index 0 still shows the value the new configuration
    // gave it, -1.
    EXPECT_EQ(json["autoPing"][0]["applyTo"].toInt(), -1);
    EXPECT_EQ(json["autoPing"][2]["applyTo"].toInt(), 10);
}

TEST(ConfigJson, ForeignBytesStayInsideTheirFieldsAndJsonStaysValid)
{
    TConfigRecord rec = test::patternRecord(1);
    // Every byte of deviceName is filled, so there is no terminator, and the expected name is
    // exactly the 21 bytes of the array.
    std::memset(rec.device.deviceName, 'x', sizeof rec.device.deviceName); // no terminator at all
    // The next field holds 'y', so a read that ran past the end of deviceName would show a 'y' in
    // the name.
    rec.device.cycleTime = 'y';
    rec.users[0].name[0] = '\xE9'; // not UTF-8: a byte of another encoding
    rec.users[0].name[1] = '\0';
    setText(rec.users[1].name, "M\xC3\xBCller"); // "Müller" as UTF-8
    rec.device.mainAHighAlarm = std::numeric_limits<float>::quiet_NaN();
    rec.device.mainBHighAlarm = -std::numeric_limits<float>::infinity();
    const QJsonObject json = configToJson(rec);
    EXPECT_EQ(json["device"]["deviceName"].toString(), QString(21, QLatin1Char('x')));
    // A lone 0xE9 byte is not valid UTF-8 and must come out as one replacement character instead
    // of breaking the string.
    EXPECT_EQ(json["users"][0]["name"].toString(), QString(QChar::ReplacementCharacter));
    EXPECT_EQ(json["users"][1]["name"].toString(), QStringLiteral("M\u00fcller"));
    // JSON has no form for NaN or infinity, so both floats must appear as null.
    EXPECT_TRUE(json["device"]["mainAHighAlarm"].isNull());
    EXPECT_TRUE(json["device"]["mainBHighAlarm"].isNull());
    QJsonParseError error{};
    // Serialising and parsing again must succeed and give an equal object, which proves the
    // escaped and replaced text is valid JSON.
    const QJsonDocument back = QJsonDocument::fromJson(QJsonDocument(json).toJson(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(back.object(), json);
}

TEST(ConfigJson, DifferencesAreEachChangedFieldByItsPathInRecordOrder)
{
    const TConfigRecord before = newConfiguration(3, LocalClock{2025, 1, 2, 3, 4});
    EXPECT_TRUE(configDifferences(before, before).empty());

    // The fields are changed out of record order; the result must still list them in record order:
    // fileVersion, device, users, then snmp.
    TConfigRecord after = before;
    setText(after.snmp.managers[0].address, "10.0.0.9");
    setText(after.users[1].name, "operator");
    setText(after.fileVersion, "1.30");
    after.device.mainAHighAlarm = std::numeric_limits<float>::quiet_NaN();
    const std::vector<ConfigDifference> d = configDifferences(before, after);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].path, QStringLiteral("fileVersion"));
    EXPECT_EQ(d[0].after.toString(), QStringLiteral("1.30"));
    EXPECT_EQ(d[1].path, QStringLiteral("device.mainAHighAlarm"));
    EXPECT_TRUE(d[1].after.isNull()) << "not a number shows as null, as in the view";
    EXPECT_EQ(d[2].path, QStringLiteral("users[1].name"));
    // users[1].name starts empty in a new configuration, so the before value is an empty string.
    EXPECT_EQ(d[2].before.toString(), QString());
    EXPECT_EQ(d[2].after.toString(), QStringLiteral("operator"));
    EXPECT_EQ(d[3].path, QStringLiteral("snmp.managers[0].address"));
    EXPECT_EQ(d[3].after.toString(), QStringLiteral("10.0.0.9"));
}

TEST(ConfigJson, PathsFindWhatTheViewHoldsThere)
{
    TConfigRecord rec = newConfiguration(3, LocalClock{2025, 1, 2, 3, 4});
    setText(rec.snmp.managers[1].address, "10.0.0.9");
    setText(rec.users[1].name, "operator");
    const QJsonObject view = configToJson(rec);
    // Every field a difference names is found again by its path, whole parts too.
    for (const ConfigDifference& d : configDifferences(zeroRecord(), rec)) {
        // An empty optional means the path names nothing in the view.
        const std::optional<QJsonValue> v = jsonViewValue(view, d.path);
        ASSERT_TRUE(v) << d.path.toStdString();
        EXPECT_EQ(*v, d.after) << d.path.toStdString();
    }
    EXPECT_EQ(jsonViewValue(view, u"snmp.managers[1].address"), QJsonValue(QStringLiteral("10.0.0.9")));
    EXPECT_EQ(jsonViewValue(view, u"users[1]")->toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("operator"));
    // An index can also pick one number out of a field array such as firmwareInfo.
    EXPECT_EQ(jsonViewValue(view, u"version.firmwareInfo[3]"), view["version"]["firmwareInfo"][3]);
    EXPECT_EQ(jsonViewValue(view, u"device"), view["device"]);
    // Every path here must be refused: empty segments, leading or trailing dots, unknown or
    // differently cased names, an index out of range, empty, not a number, negative, unclosed or
    // too large for any integer, an index on an object, a step past a leaf, and a second index.
    for (const char* path :
         {"", ".", "device.", ".device", "device.nope", "Device.deviceName", "users.name", "users[16].name",
          "users[].name", "users[x].name", "users[1]x.name", "users[1.name", "users[-1].name", "device[0].cycleTime",
          "device.cycleTime.more", "users[1][0].name", "users[99999999999999999999].name"})
        EXPECT_FALSE(jsonViewValue(view, QString::fromLatin1(path))) << path;
}

} // namespace
} // namespace relvo
