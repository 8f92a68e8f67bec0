// What every page shares: number conversions, key filters, the loaders' texts, and the registry through which
// relvoctl reads, sets and checks fields by their JSON-view path.
#include "model/text_field.h"
#include "storage/config_json.h"
#include "storage/field_text.h"
#include "workflow/device_page_rules.h"
#include "workflow/page_rules_support.h"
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

// The fields each of the four pages lets a user change; every other known path is read-only.
const QSet<QString> kEditable{"device.deviceName",      "device.cycleTime",      "device.delayTime",
                              "device.countryCode",     "device.uploadEnable",   "device.consoleTimeout",
                              "device.serialBaudRate",  "device.mainAHighAlarm", "device.mainBHighAlarm",
                              "device.mainALowAlarm",   "device.mainBLowAlarm",  "device.voltageHighAlarm",
                              "device.voltageLowAlarm", "outlets[i].name",       "outlets[i].initialState",
                              "users[i].name",          "users[i].outletMask",   "users[i].groupMask",
                              "users[i].role",          "users[i].password",     "users[i].email",
                              "users[i].sendMail",      "users[i].pin",          "groups[i].name",
                              "groups[i].outletMask"};

QString withoutIndex(QString path)
{
    const qsizetype open = path.indexOf(u'[');
    return open < 0 ? path : path.replace(open, path.indexOf(u']') - open + 1, QStringLiteral("[i]"));
}

TEST(FieldRegistry, EveryPathOfTheFourPagesIsFoundAndEveryEditableOneIsThere)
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
    EXPECT_EQ(paths.size(), 13 + 8 * 6 + 16 * 9 + 8 * 2);
    EXPECT_TRUE(paths.contains(QStringLiteral("outlets[7].autoPingCount")));
    EXPECT_TRUE(paths.contains(QStringLiteral("users[15].pin")));
    EXPECT_TRUE(paths.contains(QStringLiteral("groups[7].outletMask")));
}

TEST(FieldRegistry, PathsNameTheJsonViewsFields)
{
    const QJsonObject json = configToJson(testUnit());
    for (const QString& path : fieldPaths()) {
        const std::optional<FieldRef> ref = fieldRule(path);
        ASSERT_TRUE(ref);
        const QJsonValue section = json.value(
            QString::fromLatin1(ref->spec->section.data(), static_cast<qsizetype>(ref->spec->section.size())));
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
    for (const char* path :
         {"", "device", "device.", ".cycleTime", "device.nope", "device[0].cycleTime", "outlets.name",
          "outlets[8].name", "outlets[-1].name", "outlets[].name", "outlets[x].name", "outlets[1]x.name",
          "users[16].name", "version.userCount", "ip.ipAddress", "Device.cycleTime", "device.cycletime"}) {
        const QString p = QString::fromUtf8(path);
        EXPECT_FALSE(fieldRule(p)) << path;
        EXPECT_FALSE(getField(rec, p)) << path;
        EXPECT_EQ(setField(rec, p, QStringLiteral("1")), (Refusal{p + " is not a setting of the pages"})) << path;
    }
    EXPECT_TRUE(sameRecord(rec, before));
}

TEST(FieldRegistry, SetThenGetOnEveryEditableFieldOfTheFourPages)
{
    TConfigRecord rec = testUnit();
    ASSERT_FALSE(addUser(rec).refusal);
    ASSERT_FALSE(addGroup(rec).refusal);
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
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(setField(rec, path, QString::fromUtf8(c.text)), Check{}) << c.path;
        EXPECT_EQ(getField(rec, path), QString::fromUtf8(c.shown)) << c.path;
    }
    EXPECT_EQ(rec.outlets[2].initialState, 3);
    EXPECT_EQ(rec.users[1].outletMask, 129);
    EXPECT_EQ(rec.device.countryCode, 181);
}

TEST(FieldRegistry, SetRefusesWithTheWindowsMessageAndLeavesTheRecordAsItWas)
{
    TConfigRecord rec = testUnit();
    setText(rec.users[1].name, "ops");
    rec.version.userCount = 2;
    TConfigRecord plain = testUnit(kOneInletPlain15A);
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
        {&rec, "device.cycleTime", "1a", Refusal{QStringLiteral("device.cycleTime takes only digits")}},
        {&rec, "device.voltageLowAlarm", "9O",
         Refusal{QStringLiteral("device.voltageLowAlarm takes only digits and '.'")}},
        {&rec, "users[0].pin", "12a4", Refusal{QStringLiteral("users[0].pin takes only digits")}},
        {&rec, "users[2].name", "ops2", Refusal{QStringLiteral("users[2].name is not in use")}},
        {&rec, "groups[0].name", "Racks", Refusal{QStringLiteral("groups[0].name is not in use")}},
        {&rec, "outlets[3].autoPingCount", "5",
         Refusal{QStringLiteral("outlets[3].autoPingCount is shown but cannot be changed")}},
        {&rec, "users[0].index", "5", Refusal{QStringLiteral("users[0].index is shown but cannot be changed")}},
        {&plain, "device.countryCode", "181", Refusal{QStringLiteral("device.countryCode is not used on this unit")}},
        {&plain, "device.mainBLowAlarm", "1", Refusal{QStringLiteral("device.mainBLowAlarm is not used on this unit")}},
        {&plain, "users[0].pin", "1234", Refusal{QStringLiteral("users[0].pin is not used on this unit")}},
    };
    for (const auto& c : cases) {
        const TConfigRecord before = *c.rec;
        EXPECT_EQ(setField(*c.rec, QString::fromUtf8(c.path), QString::fromUtf8(c.text)), c.refusal) << c.path;
        EXPECT_TRUE(sameRecord(*c.rec, before)) << c.path;
    }
    EXPECT_EQ(getField(rec, QStringLiteral("outlets[3].autoPingCount")), QStringLiteral("3"));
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
