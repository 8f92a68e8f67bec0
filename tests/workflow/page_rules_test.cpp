// What every page shares: number conversions, key filters, the loaders' texts, and the registry through which
// relvoctl reads, sets and checks fields by their JSON-view path.
#include "model/text_field.h"
#include "storage/config_json.h"
#include "storage/field_text.h"
#include "workflow/autoping_page_rules.h"
#include "workflow/device_page_rules.h"
#include "workflow/network_page_rules.h"
#include "workflow/page_rules_support.h"
#include "workflow/time_page_rules.h"
#include "workflow/users_page_rules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

namespace relvo {
namespace {

TEST(PageRules, IntegerConversion)
{
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
        bool refused;
    } cases[] = {
        {"", {}, false},
        {"0", 0, false},
        {"437", 437, false},
        {" 42 ", 42, false},
        {"-12", -12, false},
        {"+7", 7, false},
        {"2147483647", 2147483647, false},
        {"-2147483648", -2147483647 - 1, false},
        {"2147483648", {}, true},
        {"99999999999", {}, true},
        {"1a", {}, true},
        {"a", {}, true},
        {"-", {}, true},
        {"1.5", {}, true},
        {"  ", {}, true},
        {"1 2", {}, true},
        {"\xd9\xa3", {}, true}, // Arabic-Indic three
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const Converted<std::int32_t> got = convertInteger(text);
        EXPECT_EQ(got.value, c.value) << c.text;
        EXPECT_EQ(got.refusal, c.refused ? Check{Refusal{"'" + text + "' is not a valid integer value"}} : Check{})
            << c.text;
    }
}

TEST(PageRules, FloatConversion)
{
    const struct {
        const char* text;
        std::optional<float> value;
    } cases[] = {
        {"20.0", 20.0f}, {"20.1", 20.1f}, {"5", 5.0f}, {".5", 0.5f},  {"5.", 5.0f},  {" 90", 90.0f}, {"-1.5", -1.5f},
        {"1e2", 100.0f}, {"1E-1", 0.1f},  {".", {}},   {"1.2.3", {}}, {"abc", {}},   {"20,5", {}},   {"1e", {}},
        {"e1", {}},      {"inf", {}},     {"nan", {}}, {"1e39", {}},  {"-1e39", {}}, {"0x10", {}},   {"--1", {}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const Converted<float> got = convertFloat(text);
        EXPECT_EQ(got.value, c.value) << c.text;
        EXPECT_EQ(got.refusal, c.value ? Check{} : Check{Refusal{"'" + text + "' is not a valid floating point value"}})
            << c.text;
    }
    EXPECT_EQ(convertFloat(QString()).value, std::nullopt);
    EXPECT_EQ(convertFloat(QString()).refusal, Check{}) << "an empty text is no number and no failure";
}

TEST(PageRules, WidthsKeepTheLowBits)
{
    EXPECT_EQ(atWidth<std::uint8_t>(437), 181);
    EXPECT_EQ(atWidth<std::uint8_t>(-1), 255);
    EXPECT_EQ(atWidth<std::uint16_t>(70000), 4464);
    EXPECT_EQ(atWidth<std::int16_t>(40000), -25536);
}

TEST(PageRules, KeyFilters)
{
    for (QChar c : QStringLiteral("0123456789\b")) {
        EXPECT_TRUE(keyAccepted(KeyFilter::Digits, c)) << int(c.unicode());
        EXPECT_TRUE(keyAccepted(KeyFilter::Float, c)) << int(c.unicode());
    }
    EXPECT_FALSE(keyAccepted(KeyFilter::Digits, u'.'));
    EXPECT_TRUE(keyAccepted(KeyFilter::Float, u'.'));
    for (QChar c : QStringLiteral("a-+ e,\x663")) {
        EXPECT_FALSE(keyAccepted(KeyFilter::Digits, c)) << int(c.unicode());
        EXPECT_FALSE(keyAccepted(KeyFilter::Float, c)) << int(c.unicode());
        EXPECT_TRUE(keyAccepted(KeyFilter::None, c)) << int(c.unicode());
    }
    EXPECT_TRUE(textAccepted(KeyFilter::Digits, QStringLiteral("0042")));
    EXPECT_FALSE(textAccepted(KeyFilter::Digits, QStringLiteral("4.2")));
    EXPECT_TRUE(textAccepted(KeyFilter::Float, QStringLiteral("4.2")));
    EXPECT_FALSE(textAccepted(KeyFilter::Float, QStringLiteral("4\b")));
    EXPECT_TRUE(textAccepted(KeyFilter::None, QStringLiteral("any text")));
}

TEST(PageRules, PastedTextIsTakenWholeOnlyWhenTypingCouldHaveProducedIt)
{
    const struct {
        KeyFilter filter;
        int maxLength;
        qsizetype kept;
        const char* pasted;
        bool accepted;
    } cases[] = {
        {KeyFilter::Digits, 5, 0, "8080", true},
        {KeyFilter::Digits, 5, 0, "12a", false},  // a letter: refused, not stored as 12 or as nothing converted
        {KeyFilter::Digits, 5, 0, " 80", false},  // a blank is no digit either
        {KeyFilter::Digits, 5, 0, "80\n", false}, // nor a line end
        {KeyFilter::Digits, 5, 0, "443.5", false},
        {KeyFilter::Digits, 2, 0, "443", false}, // longer than the field: refused whole, not cut to 44
        {KeyFilter::Digits, 5, 3, "12", true},   // three kept, two pasted: five
        {KeyFilter::Digits, 5, 4, "12", false},
        {KeyFilter::Digits, 0, 40, "12", true}, // no limit
        {KeyFilter::Float, 5, 0, "12.5", true},
        {KeyFilter::Float, 5, 0, "1,5", false},
        {KeyFilter::Float, 5, 0, "1e3", false},
        {KeyFilter::None, 20, 0, "any text at all", true},
        {KeyFilter::None, 3, 0, "four", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(insertionAccepted(c.filter, c.maxLength, c.kept, QString::fromUtf8(c.pasted)), c.accepted)
            << c.pasted << " kept " << c.kept << " max " << c.maxLength;
}

TEST(PageRules, RequireValueAndTheLoadersNumbers)
{
    EXPECT_EQ(requireValue(QStringLiteral("Outlet Name"), QString()),
              (Refusal{QStringLiteral("Outlet Name requires a value"), false, true}));
    EXPECT_EQ(requireValue(QStringLiteral("Outlet Name"), QStringLiteral(" ")), Check{});
    EXPECT_EQ(currentText(20.0f), QStringLiteral("20.0"));
    EXPECT_EQ(currentText(15.0f), QStringLiteral("15.0"));
    EXPECT_EQ(currentText(0.0f), QStringLiteral("0.0"));
    EXPECT_EQ(voltageText(90.0f), QStringLiteral(" 90"));
    EXPECT_EQ(voltageText(105.0f), QStringLiteral("105"));
    EXPECT_EQ(decimalText(-4), QStringLiteral("-4"));
}

// The fields each page lets a user change; every other known path is read-only.
const QSet<QString> kEditable{"device.deviceName",
                              "device.cycleTime",
                              "device.delayTime",
                              "device.countryCode",
                              "device.uploadEnable",
                              "device.consoleTimeout",
                              "device.serialBaudRate",
                              "device.mainAHighAlarm",
                              "device.mainBHighAlarm",
                              "device.mainALowAlarm",
                              "device.mainBLowAlarm",
                              "device.voltageHighAlarm",
                              "device.voltageLowAlarm",
                              "outlets[i].name",
                              "outlets[i].initialState",
                              "users[i].name",
                              "users[i].outletMask",
                              "users[i].groupMask",
                              "users[i].role",
                              "users[i].password",
                              "users[i].email",
                              "users[i].sendMail",
                              "users[i].pin",
                              "groups[i].name",
                              "groups[i].outletMask",
                              "ip.ipMode",
                              "ip.ipAddress",
                              "ip.subnetMask",
                              "ip.gateway",
                              "web.webEnable",
                              "web.webPort",
                              "web.webSSL",
                              "telnet.telnetEnable",
                              "telnet.telnetPort",
                              "snmp.readCommunity",
                              "snmp.writeCommunity",
                              "snmp.managers[i].address",
                              "snmp.managers[i].enabled",
                              "email.serverAddress",
                              "email.userName",
                              "email.password",
                              "email.emailAddress",
                              "email.retryDelay",
                              "email.emailEnabled",
                              "time.timeServer",
                              "time.timeEnable",
                              "time.timeZone",
                              "time.hour",
                              "time.minute",
                              "time.day",
                              "time.month",
                              "time.year",
                              "syslog.syslogServer",
                              "syslog.syslogEnable",
                              "events[i].name",
                              "events[i].minute",
                              "events[i].hour",
                              "events[i].day",
                              "events[i].month",
                              "events[i].year",
                              "events[i].repeat",
                              "events[i].action",
                              "events[i].applyTo",
                              "autoPing[i].address",
                              "autoPing[i].action",
                              "autoPing[i].frequency",
                              "autoPing[i].failCount",
                              "autoPing[i].applyTo"};

QString withoutIndex(QString path)
{
    const qsizetype open = path.indexOf(u'[');
    return open < 0 ? path : path.replace(open, path.indexOf(u']') - open + 1, QStringLiteral("[i]"));
}

TEST(FieldRegistry, EveryPathOfThePagesIsFoundAndEveryEditableOneIsThere)
{
    const QStringList paths = fieldPaths();
    QSet<QString> editable;
    for (const QString& path : paths) {
        const std::optional<FieldRef> ref = fieldRule(path);
        ASSERT_TRUE(ref) << path.toStdString();
        EXPECT_EQ(fieldPath(*ref->spec, ref->element), path);
        if (ref->spec->editable())
            editable.insert(withoutIndex(path));
    }
    EXPECT_EQ(editable, kEditable);
    EXPECT_EQ(paths.size(), 13 + 8 * 6 + 16 * 9 + 8 * 2      // Device, Outlets, Users, Groups
                                + 4 + 3 + 2 + 2 + 4 * 2 + 6  // IP Address, Web, Telnet, SNMP and its managers, Email
                                + 8 + 2 + 16 * 11 + 16 * 5); // Time, Syslog, Timed Events, AutoPing
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), paths.size()) << "no path twice";
    for (const char* path : {"outlets[7].autoPingCount", "users[15].pin", "groups[7].outletMask", "ip.gateway",
                             "snmp.managers[3].enabled", "events[15].applyTo", "autoPing[15].address", "time.year"})
        EXPECT_TRUE(paths.contains(QString::fromUtf8(path))) << path;
    const std::optional<FieldRef> manager = fieldRule(u"snmp.managers[2].address");
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->spec, &kSnmpManagerFields.address);
    EXPECT_EQ(manager->element, 2);
    const std::optional<FieldRef> hour = fieldRule(u"events[3].hour");
    ASSERT_TRUE(hour);
    EXPECT_EQ(hour->spec, &kEventFields.hour);
    EXPECT_EQ(hour->element, 3);
}

TEST(FieldRegistry, PathsNameTheJsonViewsFields)
{
    const QJsonObject json = configToJson(testUnit());
    for (const QString& path : fieldPaths()) {
        const std::optional<FieldRef> ref = fieldRule(path);
        ASSERT_TRUE(ref);
        // The section is a key of the view or a key inside one ("snmp.managers").
        QJsonValue section = json;
        for (const QString& key :
             QString::fromLatin1(ref->spec->section.data(), static_cast<qsizetype>(ref->spec->section.size()))
                 .split(u'.'))
            section = section.toObject().value(key);
        const QJsonObject element =
            section.isArray() ? section.toArray().at(ref->element).toObject() : section.toObject();
        EXPECT_TRUE(element.contains(
            QString::fromLatin1(ref->spec->name.data(), static_cast<qsizetype>(ref->spec->name.size()))))
            << path.toStdString();
    }
}

TEST(FieldRegistry, UnknownPathsAreRefused)
{
    TConfigRecord rec = testUnit();
    const TConfigRecord before = rec;
    for (const char* path : {"",
                             "device",
                             "device.",
                             ".cycleTime",
                             "device.nope",
                             "device[0].cycleTime",
                             "outlets.name",
                             "outlets[8].name",
                             "outlets[-1].name",
                             "outlets[].name",
                             "outlets[x].name",
                             "outlets[1]x.name",
                             "users[16].name",
                             "version.userCount",
                             "Device.cycleTime",
                             "device.cycletime",
                             "ip[0].ipAddress",
                             "ip.ipaddress",
                             "snmp.managers.address",
                             "snmp.managers[4].address",
                             "snmp[0].managers[0].address",
                             "managers[0].address",
                             "events[16].name",
                             "events.name",
                             "autoPing[16].address",
                             "autoPing[-1].address",
                             "time.date",
                             "email.retry"}) {
        const QString p = QString::fromUtf8(path);
        EXPECT_FALSE(fieldRule(p)) << path;
        EXPECT_FALSE(getField(rec, p)) << path;
        EXPECT_EQ(setField(rec, p, QStringLiteral("1")), (Refusal{p + " is not a setting of the pages"})) << path;
    }
    EXPECT_TRUE(sameRecord(rec, before));
}

TEST(FieldRegistry, SetThenGetOnEveryEditableFieldOfThePages)
{
    TConfigRecord rec = testUnit();
    ASSERT_FALSE(addUser(rec).refusal);
    ASSERT_FALSE(addGroup(rec).refusal);
    ASSERT_EQ(addEvent(rec, kTestClock).slot, 0);
    const struct {
        const char* path;
        const char* text;
        const char* shown;
    } cases[] = {
        {"device.deviceName", "Rack 7 PDU", "Rack 7 PDU"},
        {"device.cycleTime", "15", "15"},
        {"device.delayTime", "0", "0"},
        {"device.countryCode", "437", "181"},
        {"device.uploadEnable", "0", "0"},
        {"device.consoleTimeout", "0", "0"},
        {"device.serialBaudRate", "19200", "19200"},
        {"device.mainAHighAlarm", "16", "16.0"},
        {"device.mainBHighAlarm", "12.5", "12.5"},
        {"device.mainALowAlarm", "1", "1.0"},
        {"device.mainBLowAlarm", "0.5", "0.5"},
        {"device.voltageHighAlarm", "140", "140"},
        {"device.voltageLowAlarm", "100", "100"},
        {"outlets[2].name", "Router", "Router"},
        {"outlets[2].initialState", "Off", "Off"},
        {"outlets[7].initialState", "2", "On"},
        {"users[1].name", "ops", "ops"},
        {"users[1].outletMask", "129", "129"},
        {"users[1].groupMask", "1", "1"},
        {"users[1].role", "admin", "Admin"},
        {"users[1].password", "s3cret", "s3cret"},
        {"users[1].email", "ops@example.net", "ops@example.net"},
        {"users[1].sendMail", "1", "1"},
        {"users[1].pin", "2468", "2468"},
        {"groups[0].name", "Racks", "Racks"},
        {"groups[0].outletMask", "3", "3"},
        {"ip.ipMode", "static", "Static"}, // first: DHCP greys the three addresses
        {"ip.ipAddress", "10.0.0.5", "10.0.0.5"},
        {"ip.subnetMask", "255.255.0.0", "255.255.0.0"},
        {"ip.gateway", "10.0.0.1", "10.0.0.1"},
        {"web.webEnable", "0", "0"},
        {"web.webPort", "8443", "8443"},
        {"web.webSSL", "1", "1"}, // and the port becomes 443
        {"telnet.telnetEnable", "0", "0"},
        {"telnet.telnetPort", "2323", "2323"},
        {"snmp.readCommunity", "public", "public"},
        {"snmp.writeCommunity", "private", "private"},
        {"snmp.managers[2].address", "192.168.1.20", "192.168.1.20"},
        {"snmp.managers[2].enabled", "1", "1"},
        {"email.serverAddress", "10.0.0.25", "10.0.0.25"},
        {"email.userName", "mailer", "mailer"},
        {"email.password", "m41l", "m41l"},
        {"email.emailAddress", "pdu@example.net", "pdu@example.net"},
        {"email.retryDelay", "999", "999"},
        {"email.emailEnabled", "1", "1"},
        {"time.timeServer", "129.6.15.28", "129.6.15.28"},
        {"time.timeEnable", "0", "0"}, // first: with the server's time the manual fields are greyed
        {"time.timeZone", "-12", "-12"},
        {"time.hour", "23", "23"},
        {"time.minute", "59", "59"},
        {"time.day", "31", "31"},
        {"time.month", "12", "12"},
        {"time.year", "2048", "2048"},
        {"syslog.syslogServer", "10.0.0.9", "10.0.0.9"},
        {"syslog.syslogEnable", "1", "1"},
        {"events[0].name", "Night off", "Night off"},
        {"events[0].month", "7", "7"},
        {"events[0].day", "15", "15"},
        {"events[0].year", "2009", "2009"},
        {"events[0].hour", "22", "22"},
        {"events[0].minute", "5", "5"},
        {"events[0].repeat", "daily", "Daily"},
        {"events[0].action", "Off", "Off"},
        {"events[0].applyTo", "G - Racks", "G - Racks"},
        {"autoPing[15].address", "8.8.8.8", "8.8.8.8"},
        {"autoPing[15].action", "Cycle Once", "Cycle Once"},
        {"autoPing[15].frequency", "99", "99"},
        {"autoPing[15].failCount", "1", "1"},
        {"autoPing[15].applyTo", "3", "4 - Outlet4"},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(setField(rec, path, QString::fromUtf8(c.text)), Check{}) << c.path;
        EXPECT_EQ(getField(rec, path), QString::fromUtf8(c.shown)) << c.path;
    }
    EXPECT_EQ(rec.outlets[2].initialState, 3);
    EXPECT_EQ(rec.users[1].outletMask, 129);
    EXPECT_EQ(rec.device.countryCode, 181);
    EXPECT_EQ(rec.ip.ipMode, kIpModeStatic);
    EXPECT_EQ(int{rec.web.webPort}, 443);
    EXPECT_EQ(getField(rec, u"web.webPort"), QStringLiteral("443"));
    EXPECT_EQ(rec.snmp.managers[2].enabled, 1);
    EXPECT_EQ(rec.snmp.managers[1].enabled, 0) << "only the manager named changes";
    EXPECT_EQ(int{rec.time.timeZone}, -12);
    EXPECT_EQ(int{rec.time.year}, 2048);
    EXPECT_EQ(rec.events[0].day, 15);
    EXPECT_EQ(rec.events[0].month, 7);
    EXPECT_EQ(rec.events[0].year, 109) << "the record keeps years from 1900";
    EXPECT_EQ(rec.events[0].repeat, 1);
    EXPECT_EQ(rec.events[0].action, 0);
    EXPECT_EQ(rec.events[0].applyTo, 8);
    EXPECT_EQ(rec.autoPing[15].action, 6);
    EXPECT_EQ(int{rec.autoPing[15].applyTo}, 3);
    EXPECT_EQ(int{rec.autoPing[14].applyTo}, -1);
}

TEST(FieldRegistry, SetRefusesWithTheWindowsMessageAndLeavesTheRecordAsItWas)
{
    TConfigRecord rec = testUnit();
    setText(rec.users[1].name, "ops");
    rec.version.userCount = 2;
    TConfigRecord plain = testUnit(kOneInletPlain15A);
    // A unit with a static address, the manual time, and two events ("A" on 10 February 2009 at 10:30, "B").
    TConfigRecord edited = testUnit();
    edited.ip.ipMode = kIpModeStatic;
    edited.time.timeEnable = 0;
    setText(edited.events[0].name, "A");
    setText(edited.events[1].name, "B");
    edited.events[0].day = 10;
    edited.events[0].month = 2;
    edited.events[0].year = 109;
    edited.events[0].hour = 10;
    edited.events[0].minute = 30;
    const QString targets = QStringLiteral("1 - Outlet1, 2 - Outlet2, 3 - Outlet3, 4 - Outlet4, 5 - Outlet5, "
                                           "6 - Outlet6, 7 - Outlet7, 8 - Outlet8");
    const struct {
        TConfigRecord* rec;
        const char* path;
        const char* text;
        Refusal refusal;
    } cases[] = {
        {&rec, "device.cycleTime", "0", beepStay(QStringLiteral("Cycle Time must be beteen 1 and 99"))},
        {&rec, "device.mainAHighAlarm", "20.1", beepStay(QStringLiteral("High Alarm must be between 0.0 and 20.0"))},
        {&rec, "device.mainAHighAlarm", ".", Refusal{QStringLiteral("'.' is not a valid floating point value")}},
        {&rec, "device.consoleTimeout", "", beepStay(QStringLiteral("Console Timeout must be between 30 and 3600"))},
        {&rec, "users[1].name", "admin",
         beepStay(QStringLiteral("User admin already exists\nPlease enter a different user name"))},
        {&rec, "users[0].password", "", Refusal{QStringLiteral("Password requires a value"), false, true}},
        {&rec, "outlets[0].initialState", "Sometimes",
         Refusal{QStringLiteral("'Sometimes' is not one of Last, On, Off")}},
        {&rec, "device.deviceName", "a name of twenty-one!",
         Refusal{QStringLiteral("device.deviceName takes at most 20 characters")}},
        {&rec, "device.cycleTime", "1a", Refusal{QStringLiteral("'1a' is not a whole number")}},
        // The length and key rules of a number field keep it in range while it is typed; a value given whole is
        // told its range or the kind of value the field takes.
        {&rec, "device.cycleTime", "150", beepStay(QStringLiteral("Cycle Time must be beteen 1 and 99"))},
        {&rec, "device.cycleTime", "15.5", Refusal{QStringLiteral("'15.5' is not a whole number")}},
        {&rec, "device.cycleTime", "abc", Refusal{QStringLiteral("'abc' is not a whole number")}},
        {&rec, "device.cycleTime", "-5", beepStay(QStringLiteral("Cycle Time must be beteen 1 and 99"))},
        {&rec, "device.consoleTimeout", "36000",
         beepStay(QStringLiteral("Console Timeout must be between 30 and 3600"))},
        {&rec, "device.voltageLowAlarm", "-95", beepStay(QStringLiteral("Low Alarm must be between 90 and 105"))},
        {&rec, "device.voltageLowAlarm", "9O", Refusal{QStringLiteral("'9O' is not a number")}},
        {&rec, "users[0].pin", "12a4", Refusal{QStringLiteral("users[0].pin takes only digits")}},
        {&rec, "users[2].name", "ops2", Refusal{QStringLiteral("users[2].name is not in use")}},
        {&rec, "groups[0].name", "Racks", Refusal{QStringLiteral("groups[0].name is not in use")}},
        {&rec, "outlets[3].autoPingCount", "5",
         Refusal{QStringLiteral("outlets[3].autoPingCount is shown but cannot be changed")}},
        {&rec, "users[0].index", "5", Refusal{QStringLiteral("users[0].index is shown but cannot be changed")}},
        {&plain, "device.countryCode", "181", Refusal{QStringLiteral("device.countryCode is not used on this unit")}},
        {&plain, "device.mainBLowAlarm", "1", Refusal{QStringLiteral("device.mainBLowAlarm is not used on this unit")}},
        {&plain, "users[0].pin", "1234", Refusal{QStringLiteral("users[0].pin is not used on this unit")}},
        // IP Address
        {&rec, "ip.ipAddress", "10.0.0.5",
         Refusal{QStringLiteral("ip.ipAddress cannot be changed while ip.ipMode is DHCP")}},
        {&edited, "ip.gateway", "10.0.0.01",
         Refusal{QStringLiteral("10.0.0.01 is not an IP address (no leading zeros)")}},
        {&edited, "ip.subnetMask", "255.255.0",
         Refusal{QStringLiteral("255.255.0 is not an IP address (four numbers separated by dots)")}},
        {&edited, "ip.gateway", "300.1.2.3",
         Refusal{QStringLiteral("300.1.2.3 is not an IP address (each of the four numbers 0-255)")}},
        {&edited, "ip.ipAddress", "255.255.255.2555",
         Refusal{QStringLiteral("ip.ipAddress takes at most 15 characters")}},
        {&edited, "ip.ipMode", "Dynamic", Refusal{QStringLiteral("'Dynamic' is not one of Static, Arp Ping, DHCP")}},
        // Web Server, Telnet Server
        {&rec, "web.webPort", "0", beepStay(QStringLiteral("The Web Port must be between 1 and 65535"))},
        {&rec, "web.webPort", "", beepStay(QStringLiteral("The Web Port must be between 1 and 65535"))},
        {&rec, "web.webSSL", "yes", Refusal{QStringLiteral("'yes' is not one of 0, 1")}},
        {&rec, "telnet.telnetPort", "70000", beepStay(QStringLiteral("The Telnet Port must be between 1 and 65535"))},
        {&rec, "telnet.telnetPort", "-23", beepStay(QStringLiteral("The Telnet Port must be between 1 and 65535"))},
        {&rec, "telnet.telnetPort", "123456", beepStay(QStringLiteral("The Telnet Port must be between 1 and 65535"))},
        // SNMP Agent
        {&rec, "snmp.writeCommunity", "", Refusal{QStringLiteral("Write Comunity requires a value"), false, true}},
        {&rec, "snmp.readCommunity", "a community name of 33 characters",
         Refusal{QStringLiteral("snmp.readCommunity takes at most 32 characters")}},
        {&rec, "snmp.managers[0].address", "256.1.1.1",
         Refusal{QStringLiteral("256.1.1.1 is not an IP address (each of the four numbers 0-255)")}},
        // Email
        {&rec, "email.serverAddress", "1.2.3.a",
         Refusal{QStringLiteral("1.2.3.a is not an IP address (digits and dots only)")}},
        {&rec, "email.retryDelay", "1000", Refusal{QStringLiteral("Retry Delay must be between 0 and 999, not 1000")}},
        // Time
        {&rec, "time.hour", "5", Refusal{QStringLiteral("time.hour cannot be changed while time.timeEnable is 1")}},
        {&edited, "time.year", "2049", beepStay(QStringLiteral("Yead must be between 2007 and 2048"))},
        {&edited, "time.timeZone", "-13", beepStay(QStringLiteral("Time Zone must be between -12 and 12"))},
        {&edited, "time.hour", "1a", Refusal{QStringLiteral("'1a' is not a valid integer value")}},
        {&edited, "time.minute", "1a", Refusal{QStringLiteral("'1a' is not a whole number")}},
        {&rec, "time.timeServer", "1..2.3",
         Refusal{QStringLiteral("1..2.3 is not an IP address (four numbers separated by dots)")}},
        // Syslog
        {&rec, "syslog.syslogServer", "10.0.0.256",
         Refusal{QStringLiteral("10.0.0.256 is not an IP address (each of the four numbers 0-255)")}},
        // Timed Events
        {&edited, "events[2].name", "C", Refusal{QStringLiteral("events[2].name is not in use")}},
        {&edited, "events[0].byte21", "1", Refusal{QStringLiteral("events[0].byte21 is shown but cannot be changed")}},
        {&edited, "events[0].name", "", Refusal{QStringLiteral("Timed Event Name requires a value"), false, true}},
        {&edited, "events[1].name", "A",
         beepStay(QStringLiteral("Timed Event A is already used\nPlease select a different one"))},
        {&edited, "events[0].day", "31", Refusal{QStringLiteral("Invalid argument to date encode")}},
        {&edited, "events[0].day", "0", Refusal{QStringLiteral("Invalid argument to date encode")}},
        {&edited, "events[0].month", "13", Refusal{QStringLiteral("Invalid argument to date encode")}},
        {&edited, "events[0].year", "2156", Refusal{QStringLiteral("Invalid argument to date encode")}},
        {&edited, "events[0].year", "1899", Refusal{QStringLiteral("Invalid argument to date encode")}},
        {&edited, "events[0].hour", "24", Refusal{QStringLiteral("'24:30' is not a valid time")}},
        {&edited, "events[0].minute", "60", Refusal{QStringLiteral("'10:60' is not a valid time")}},
        {&edited, "events[0].applyTo", "G - Racks", Refusal{"'G - Racks' is not one of " + targets}},
        {&edited, "events[0].applyTo", "8", Refusal{"'8' is not one of " + targets}},
        // AutoPing
        {&rec, "autoPing[0].failCount", "0",
         Refusal{QStringLiteral("Fail Count must be between 1 and 99"), true, false}},
        {&rec, "autoPing[0].frequency", "1a", Refusal{QStringLiteral("'1a' is not a whole number")}},
        {&rec, "autoPing[0].applyTo", "-1", Refusal{"'-1' is not one of " + targets}},
        {&rec, "autoPing[0].address", "10.1.1",
         Refusal{QStringLiteral("10.1.1 is not an IP address (four numbers separated by dots)")}},
    };
    for (const auto& c : cases) {
        const TConfigRecord before = *c.rec;
        EXPECT_EQ(setField(*c.rec, QString::fromUtf8(c.path), QString::fromUtf8(c.text)), c.refusal) << c.path;
        EXPECT_TRUE(sameRecord(*c.rec, before)) << c.path;
    }
    EXPECT_EQ(getField(rec, QStringLiteral("outlets[3].autoPingCount")), QStringLiteral("3"));
    EXPECT_EQ(getField(edited, QStringLiteral("events[0].byte21")), QStringLiteral("0"));
    // A date is changed part by part: each step must leave a date. February 10 becomes March 31 month first.
    EXPECT_EQ(setField(edited, u"events[0].month", QStringLiteral("3")), Check{});
    EXPECT_EQ(setField(edited, u"events[0].day", QStringLiteral("31")), Check{});
    EXPECT_EQ(shownEventDate(edited, 0, QDate(2025, 1, 2)).date, QDate(2009, 3, 31));
}

TEST(FieldRegistry, CheckListsEveryValueTheWindowWouldRefuse)
{
    EXPECT_TRUE(checkRecord(testUnit()).isEmpty());
    EXPECT_TRUE(checkRecord(testUnit(kOneInletPlain15A)).isEmpty());

    TConfigRecord rec = testUnit();
    rec.device.cycleTime = 0;
    setText(rec.outlets[4].name, "");
    setText(rec.users[1].name, "admin");
    rec.version.userCount = 2;
    setText(rec.groups[0].name, "Racks");
    setText(rec.groups[1].name, "Racks");
    rec.version.groupCount = 2;
    const QList<FieldProblem> problems = checkRecord(rec);
    QStringList paths;
    for (const FieldProblem& p : problems)
        paths.append(p.path);
    EXPECT_EQ(paths, (QStringList{"device.cycleTime", "outlets[4].name", "users[0].name", "users[1].name",
                                  "users[1].password", "groups[0].name", "groups[1].name"}));
    ASSERT_EQ(problems.size(), 7);
    EXPECT_EQ(problems[0].refusal.message, QStringLiteral("Cycle Time must be beteen 1 and 99"));
    EXPECT_EQ(problems[1].refusal.message, QStringLiteral("Outlet Name requires a value"));
    EXPECT_EQ(problems[2].refusal.message,
              QStringLiteral("User admin already exists\nPlease enter a different user name"));
    EXPECT_EQ(problems[4].refusal.message, QStringLiteral("Password requires a value"));
    EXPECT_EQ(problems[5].refusal.message,
              QStringLiteral("Group Racks is already used\nPlease select a different one"));

    // Hidden settings are not checked: a unit without modem never shows its country code or PIN.
    TConfigRecord plain = testUnit(kOneInletPlain15A);
    plain.device.countryCode = 0;
    plain.device.mainBHighAlarm = 99.0f;
    setText(plain.users[0].pin, "1");
    EXPECT_TRUE(checkRecord(plain).isEmpty());
    plain.version.hasModem = 1;
    plain.version.inletCount = 2;
    paths.clear();
    for (const FieldProblem& p : checkRecord(plain))
        paths.append(p.path);
    EXPECT_EQ(paths, (QStringList{"device.countryCode", "device.mainBHighAlarm", "users[0].pin"}));
}

QStringList problemPaths(const TConfigRecord& rec)
{
    QStringList paths;
    for (const FieldProblem& p : checkRecord(rec))
        paths.append(p.path);
    return paths;
}

TEST(FieldRegistry, CheckFindsOneBadValueOnEachOfTheNinePages)
{
    TConfigRecord rec = testUnit();
    rec.ip.ipMode = kIpModeStatic;
    setText(rec.ip.ipAddress, "10.0.0.01");
    rec.web.webPort = 0;
    rec.telnet.telnetPort = 0;
    setText(rec.snmp.readCommunity, "");
    setText(rec.snmp.managers[1].address, "1.2.3");
    setText(rec.email.serverAddress, "mail");
    rec.time.timeEnable = 0;
    rec.time.timeZone = 13;
    setText(rec.syslog.syslogServer, "1..2.3");
    setText(rec.events[2].name, "Feb 31");
    rec.events[2].day = 31;
    rec.events[2].month = 2;
    rec.events[2].year = 109;
    rec.events[2].hour = 25;
    rec.events[2].minute = 61;
    setText(rec.autoPing[4].address, "999.1.1.1");
    const QList<FieldProblem> problems = checkRecord(rec);
    QStringList paths;
    QStringList messages;
    for (const FieldProblem& p : problems) {
        paths.append(p.path);
        messages.append(p.refusal.message);
    }
    // The date picker and the time picker are reported once each, on their first field.
    EXPECT_EQ(paths, (QStringList{"ip.ipAddress", "web.webPort", "telnet.telnetPort", "snmp.readCommunity",
                                  "snmp.managers[1].address", "email.serverAddress", "time.timeZone",
                                  "syslog.syslogServer", "events[2].minute", "events[2].day", "autoPing[4].address"}));
    EXPECT_EQ(messages, (QStringList{
                            "10.0.0.01 is not an IP address (no leading zeros)",
                            "The Web Port must be between 1 and 65535",
                            "The Telnet Port must be between 1 and 65535",
                            "Read Comunity requires a value",
                            "1.2.3 is not an IP address (four numbers separated by dots)",
                            "mail is not an IP address (digits and dots only)",
                            "Time Zone must be between -12 and 12",
                            "1..2.3 is not an IP address (four numbers separated by dots)",
                            "'25:61' is not a valid time",
                            "Invalid argument to date encode",
                            "999.1.1.1 is not an IP address (each of the four numbers 0-255)",
                        }));
}

TEST(FieldRegistry, GreyedFieldsKeepTheirValuesAreNotCheckedAndCannotBeSet)
{
    TConfigRecord rec = testUnit();
    ASSERT_EQ(rec.ip.ipMode, kIpModeDhcp);
    ASSERT_EQ(rec.time.timeEnable, 1);
    setText(rec.ip.gateway, "10.0.0.01");
    rec.time.year = 2006;
    rec.time.hour = 24;
    EXPECT_TRUE(checkRecord(rec).isEmpty()) << "the window cannot leave a greyed field, so it never checks one";
    EXPECT_EQ(getField(rec, u"ip.gateway"), QStringLiteral("10.0.0.01")) << "greyed fields still show their value";
    EXPECT_EQ(setField(rec, u"ip.gateway", QStringLiteral("10.0.0.1")),
              (Refusal{QStringLiteral("ip.gateway cannot be changed while ip.ipMode is DHCP")}));
    EXPECT_EQ(setField(rec, u"time.year", QStringLiteral("2010")),
              (Refusal{QStringLiteral("time.year cannot be changed while time.timeEnable is 1")}));

    // Choosing Arp Ping enables the addresses again, with the values they kept.
    ASSERT_EQ(setField(rec, u"ip.ipMode", QStringLiteral("Arp Ping")), Check{});
    EXPECT_EQ(problemPaths(rec), QStringList{"ip.gateway"});
    EXPECT_EQ(setField(rec, u"ip.gateway", QStringLiteral("10.0.0.1")), Check{});
    ASSERT_EQ(setField(rec, u"time.timeEnable", QStringLiteral("0")), Check{});
    EXPECT_EQ(problemPaths(rec), (QStringList{"time.hour", "time.year"}));
}

TEST(FieldRegistry, CountsBeyondTheSlotsCountAsAllOfThem)
{
    TConfigRecord rec = testUnit();
    rec.version.userCount = 200;
    rec.version.groupCount = 9;
    EXPECT_EQ(usersInUse(rec), kUserSlots);
    EXPECT_EQ(groupsInUse(rec), kGroupSlots);
    EXPECT_EQ(userSelectItems(rec).texts.size(), kUserSlots + 2);
    EXPECT_TRUE(addUser(rec).refusal);
    EXPECT_TRUE(elementInUse(rec, "users", 15));
    EXPECT_FALSE(elementInUse(rec, "users", 16));
    ASSERT_EQ(deleteUser(rec, 15), Check{});
    EXPECT_EQ(rec.version.userCount, 15);
}

} // namespace
} // namespace relvo
