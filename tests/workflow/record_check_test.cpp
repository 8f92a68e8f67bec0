// The whole-record check beyond the checks on leaving: stored values that no page could show or produce (a list
// value outside its list, a check box that is neither 0 nor 1, a text with control bytes or longer than its field,
// a count beyond its slots, a number outside the range typing allows). A configuration file carries no checksum,
// so these values are the only defence against a damaged file or a unit that sends nonsense.
#include "model/config_sections.h"
#include "model/text_field.h"
#include "storage/config_file.h"
#include "workflow/page_rules.h"
#include "workflow/page_rules_support.h"
#include "workflow/upload_check.h"
#include "workflow/users_page_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace relvo {
namespace {

// Each row gives a path, the message and the section that the whole-record check must report
// first, once the damage function has broken a copy of the clean test unit.
struct Damage {
    const char* path;
    const char* message;
    int section;
    // A lambda with no capture converts to this plain function pointer, so every row can be
    // written inline in a const array.
    void (*damage)(TConfigRecord&);
};

// One damaged value each, on a unit that shows every field (two inlets and a modem).
const Damage kDamages[] = {
    {"version.userCount", "17 is more than the 16 user slots", kUsersSection,
     [](TConfigRecord& r) {
         // The loop starts at 1, so slot 0 keeps what testUnit gave it and slots 1 to 15 each get
         // a name and a password; even so, version.userCount, at 17 against the 16 slots, must be
         // the first problem reported.
         r.version.userCount = 17;
         for (int i = 1; i < kUserSlots; ++i) {
             setText(r.users[i].name, "u" + std::to_string(i));
             setText(r.users[i].password, "pw");
         }
     }},
    {"version.groupCount", "9 is more than the 8 group slots", 5,
     [](TConfigRecord& r) {
         // All eight group slots get a name, g0 to g7, so the groups themselves are well formed
         // and the count of 9, one past the slots, is what goes wrong.
         r.version.groupCount = 9;
         for (int i = 0; i < kGroupSlots; ++i)
             setText(r.groups[i].name, "g" + std::to_string(i));
     }},
    {"device.deviceName", "\"Rack\\x01\" holds a control character", kDeviceSection,
     [](TConfigRecord& r) { setText(r.device.deviceName, "Rack\x01"); }},
    {"device.uploadEnable", "7 is not a check box value (0 or 1)", kDeviceSection,
     [](TConfigRecord& r) { r.device.uploadEnable = 7; }},
    {"device.serialBaudRate", "9601 is not a value of the list: 115200, 57600, 38400, 19200, 9600, 4800, 2400",
     kDeviceSection, [](TConfigRecord& r) { r.device.serialBaudRate = 9601; }},
    {"outlets[0].initialState", "136 is not a value of the list: Last = 1, On = 2, Off = 3", kOutletsSection,
     [](TConfigRecord& r) { r.outlets[0].initialState = 136; }},
    {"outlets[2].name", "\"Out?\" holds bytes that are no text", kOutletsSection,
     [](TConfigRecord& r) { setText(r.outlets[2].name, "Out\xff"); }},
    {"outlets[3].name", "\"AAAAAAAAAAAAAAAAAAAAA\" is longer than the 20 characters the field takes", kOutletsSection,
     [](TConfigRecord& r) { std::memset(r.outlets[3].name, 'A', sizeof r.outlets[3].name); }},
    {"outlets[4].autoPingAddress", "\"k\\x07\\x1b9\" is not an IP address (digits and dots only)", kOutletsSection,
     [](TConfigRecord& r) {
         // The literal is split because a hex escape takes every hex digit that follows it;
         // written as one string, the 9 would be read into the escape before it.
         setText(r.outlets[4].autoPingAddress, "k\x07\x1b"
                                               "9");
     }},
    {"outlets[5].autoPingAction",
     "7 is not a value of the list: None = 0, On Latch = 1, On Follow = 2, "
     "Off Latch = 3, Off Follow = 4, Cycle = 5, Cycle Once = 6",
     kOutletsSection, [](TConfigRecord& r) { r.outlets[5].autoPingAction = 7; }},
    {"users[0].role", "2 is not a value of the list: User = 0, Admin = 1", kUsersSection,
     [](TConfigRecord& r) { r.users[0].role = 2; }},
    {"users[0].sendMail", "2 is not a check box value (0 or 1)", kUsersSection,
     [](TConfigRecord& r) { r.users[0].sendMail = 2; }},
    {"users[0].pin", "\"12a4\" holds characters the field does not take (digits only)", kUsersSection,
     [](TConfigRecord& r) { setText(r.users[0].pin, "12a4"); }},
    {"users[0].email", "\"ops@\\x0d\\x0a\" holds a control character", kUsersSection,
     [](TConfigRecord& r) { setText(r.users[0].email, "ops@\r\n"); }},
    {"ip.ipMode", "3 is not a value of the list: Static = 0, Arp Ping = 1, DHCP = 2", kIpSection,
     [](TConfigRecord& r) { r.ip.ipMode = 3; }},
    {"web.webSSL", "255 is not a check box value (0 or 1)", kWebSection, [](TConfigRecord& r) { r.web.webSSL = 255; }},
    {"telnet.telnetEnable", "2 is not a check box value (0 or 1)", kTelnetSection,
     [](TConfigRecord& r) { r.telnet.telnetEnable = 2; }},
    {"snmp.managers[3].enabled", "9 is not a check box value (0 or 1)", kSnmpSection,
     [](TConfigRecord& r) { r.snmp.managers[3].enabled = 9; }},
    {"email.retryDelay", "Retry Delay must be between 0 and 999, not 5000", kEmailSection,
     [](TConfigRecord& r) { r.email.retryDelay = 5000; }},
    {"email.emailEnabled", "2 is not a check box value (0 or 1)", kEmailSection,
     [](TConfigRecord& r) { r.email.emailEnabled = 2; }},
    {"syslog.syslogEnable", "3 is not a check box value (0 or 1)", 12,
     [](TConfigRecord& r) { r.syslog.syslogEnable = 3; }},
    {"events[0].repeat", "9 is not a value of the list: Never = 0, Daily = 1, Weekly = 2, Monthly = 3, Annually = 4",
     kEventsSection,
     [](TConfigRecord& r) {
         // Naming the slot puts the event in use; ValuesEveryPageCanShowPass shows that a value in
         // a free slot goes unchecked.
         setText(r.events[0].name, "Night");
         r.events[0].repeat = 9;
     }},
    {"events[0].applyTo", "200 is not a position of the list (0 to 7)", kEventsSection,
     [](TConfigRecord& r) {
         setText(r.events[0].name, "Night");
         r.events[0].applyTo = 200;
     }},
    {"autoPing[1].action",
     "8 is not a value of the list: None = 0, On-Latch = 1, On-Follow = 2, Off-Latch = 3, "
     "Off-Follow = 4, Cycle = 5, Cycle Once = 6",
     kAutoPingSection, [](TConfigRecord& r) { r.autoPing[1].action = 8; }},
    {"autoPing[2].frequency", "Frequency must be between 0 and 999, not 1000", kAutoPingSection,
     [](TConfigRecord& r) { r.autoPing[2].frequency = 1000; }},
    {"autoPing[2].frequency", "Frequency must be between 0 and 999, not -1", kAutoPingSection,
     [](TConfigRecord& r) { r.autoPing[2].frequency = -1; }},
    {"autoPing[3].failCount", "Fail Count must be between 1 and 99, not 0", kAutoPingSection,
     [](TConfigRecord& r) { r.autoPing[3].failCount = 0; }},
    {"autoPing[3].failCount", "Fail Count must be between 1 and 99, not 100", kAutoPingSection,
     [](TConfigRecord& r) { r.autoPing[3].failCount = 100; }},
    {"autoPing[4].applyTo", "-2 is not a position of the list (-1 for none, or 0 to 7)", kAutoPingSection,
     [](TConfigRecord& r) { r.autoPing[4].applyTo = -2; }},
    {"autoPing[4].applyTo", "8 is not a position of the list (-1 for none, or 0 to 7)", kAutoPingSection,
     [](TConfigRecord& r) { r.autoPing[4].applyTo = 8; }},
    // A greyed field is shown, so it must be something the control can show.
    {"ip.gateway", "\"10.0.0.1\\x01\" holds a control character", kIpSection,
     [](TConfigRecord& r) { setText(r.ip.gateway, "10.0.0.1\x01"); }},
};

// Each row is applied alone to a fresh copy, so one row's damage cannot hide another's; only the
// first problem is compared, since one damage may bring further problems after it.
TEST(RecordCheck, EachDamagedValueIsNamedWithItsPathSectionAndValue)
{
    // The clean unit must give no problem at all, or the first problem below could come from the
    // unit rather than from the row.
    const TConfigRecord clean = testUnit();
    ASSERT_TRUE(checkRecord(clean).isEmpty());
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.path);
        TConfigRecord rec = clean;
        d.damage(rec);
        const QList<FieldProblem> problems = checkRecord(rec);
        ASSERT_FALSE(problems.isEmpty());
        EXPECT_EQ(problems.first().path, QString::fromLatin1(d.path));
        EXPECT_EQ(problems.first().refusal.message, QString::fromUtf8(d.message));
        EXPECT_EQ(problems.first().section, d.section);
        // The reported value must be the one stored, never undefined or null, including for text
        // fields whose bytes are no text.
        EXPECT_FALSE(problems.first().value.isUndefined());
        EXPECT_FALSE(problems.first().value.isNull()) << problems.first().path.toStdString();
    }
}

// The outlet is damaged first, yet device.cycleTime comes back first, so the order follows the
// fields and not the order in which they were changed.
TEST(RecordCheck, TheValueIsTheOneTheRecordHolds)
{
    TConfigRecord rec = testUnit();
    rec.outlets[0].initialState = 136;
    rec.device.cycleTime = 150;
    const QList<FieldProblem> problems = checkRecord(rec);
    ASSERT_EQ(problems.size(), 2);
    EXPECT_EQ(problems[0].path, QStringLiteral("device.cycleTime"));
    EXPECT_EQ(problems[0].value, QJsonValue(150));
    // Cycle Time's problem carries the message its page gives, with no value appended, unlike the
    // range messages in kDamages, such as Retry Delay's ", not 5000".
    EXPECT_EQ(problems[0].refusal.message, QStringLiteral("Cycle Time must be beteen 1 and 99"));
    EXPECT_EQ(problems[0].section, kDeviceSection);
    // The outlet's value is the raw 136 held in the record, not a text from its list.
    EXPECT_EQ(problems[1].value, QJsonValue(136));
}

// These values sit at the very edges of what the pages allow, and all of them must pass the
// whole-record check.
TEST(RecordCheck, ValuesEveryPageCanShowPass)
{
    TConfigRecord rec = testUnit();
    // kDamages refuses -2 and 8 for applyTo, so no target and position 7 are the two edges that
    // must pass.
    rec.autoPing[0].applyTo = kNoTarget; // no target: the list without a selection
    rec.autoPing[1].applyTo = 7;
    // 999 and 99 are the upper ends of the ranges named in kDamages' messages.
    rec.autoPing[2].frequency = 999;
    rec.autoPing[3].failCount = 99;
    rec.email.retryDelay = 999;
    // setText stores the UTF-8 bytes; a character of several bytes passes as text, unlike the lone
    // 0xff byte that kDamages refuses.
    setText(rec.outlets[0].name, "Café 7");                                // any printable text, UTF-8 too
    // With all sizeof bytes set to 'A', kDamages reports 21 characters against the 20 the field
    // takes; one byte less plus the terminator gives exactly 20.
    std::memset(rec.outlets[1].name, 'A', sizeof rec.outlets[1].name - 1); // exactly the 20 characters
    rec.outlets[1].name[sizeof rec.outlets[1].name - 1] = '\0';
    // An empty ping address passes, while a text holding letters or control bytes is refused in
    // kDamages.
    setText(rec.outlets[2].autoPingAddress, "");
    // 6, Cycle Once, is the last value of the outlet's ping action list.
    rec.outlets[3].autoPingAction = 6;
    // Hidden for the unit and not in use: never shown, so never checked.
    TConfigRecord plain = testUnit(kOneInletPlain15A);
    // A unit made with kOneInletPlain15A hides the pin field, so a control byte stored in its pin
    // passes.
    setText(plain.users[0].pin, "\x01");
    // Role 9 is outside the list of User and Admin, yet slot 5 holds no user, so the check skips
    // it.
    rec.users[5].role = 9; // slot 5 is free
    EXPECT_TRUE(checkRecord(rec).isEmpty());
    EXPECT_TRUE(checkRecord(plain).isEmpty());
}

// A field refused on leaving reports that refusal, and a control that breaks several rules is
// listed only once.
TEST(RecordCheck, ALeaveCheckComesFirstAndEachControlIsNamedOnce)
{
    TConfigRecord rec = testUnit();
    // An empty name holds no control byte, so only the device name's leave check speaks, with its
    // own message.
    setText(rec.device.deviceName, ""); // refused on leaving, and empty text is no control byte
    // addUser must succeed so that a second user exists to share the name.
    ASSERT_FALSE(addUser(rec).refusal);
    // Both user names get the same text with an escape byte, so they clash with each other and
    // each holds a control character.
    setText(rec.users[0].name, "a\x1b");
    setText(rec.users[1].name, "a\x1b");
    setText(rec.users[1].password, "pw");
    const QList<FieldProblem> problems = checkRecord(rec);
    // Three problems come back: the device name and each of the two user names once, although each
    // user name breaks two rules.
    ASSERT_EQ(problems.size(), 3);
    EXPECT_EQ(problems[0].refusal.message, QStringLiteral("Device Name requires a value"));
    EXPECT_EQ(problems[1].refusal.message,
              QStringLiteral("User a\x1b already exists\nPlease enter a different user name"));
    EXPECT_EQ(problems[2].path, QStringLiteral("users[1].name"));
}

// setField applies the same control-byte rule the whole-record check uses; its message writes each
// control byte as a \x escape, a tab as \x09.
TEST(RecordCheck, SetRefusesWhatTheCheckWouldRefuse)
{
    TConfigRecord rec = testUnit();
    const TConfigRecord before = rec;
    EXPECT_EQ(setField(rec, u"device.deviceName", QStringLiteral("Rack\x07")),
              (Refusal{QStringLiteral("\"Rack\\x07\" holds a control character")}));
    EXPECT_EQ(setField(rec, u"users[0].email", QStringLiteral("a\tb@example.com")),
              (Refusal{QStringLiteral("\"a\\x09b@example.com\" holds a control character")}));
    // sameRecord confirms that neither refused call changed the record.
    EXPECT_TRUE(sameRecord(rec, before));
}

// One byte of a saved file flipped: the cipher garbles its whole 16-byte block, here the one holding outlet 1's
// initial state and the start of its ping address.
TEST(RecordCheck, AFlippedByteInAFileIsFound)
{
    TConfigRecord rec = testUnit();
    QByteArray file = encodeConfigFile(rec);
    // offsetof gives where outlets[0].initialState lies in the record; the test relies on the
    // encoded file keeping the record's bytes at the same offsets.
    const std::size_t at = offsetof(TConfigRecord, outlets) + offsetof(TOutletSettings, initialState);
    // XOR with 0x5a flips four bits of that one byte of the file.
    file[static_cast<qsizetype>(at)] = static_cast<char>(file[static_cast<qsizetype>(at)] ^ 0x5a);
    // decodeConfigFile still yields a record here, so the damage shows only through checkRecord.
    const TConfigRecord damaged = openedRecord(decodeConfigFile(file, QStringLiteral("flipped.zbxcfg")));
    const QList<FieldProblem> problems = checkRecord(damaged);
    ASSERT_FALSE(problems.isEmpty());
    // Every problem must be one of outlet 0's fields; nothing outside the garbled block may be
    // reported.
    for (const FieldProblem& p : problems)
        EXPECT_TRUE(p.path.startsWith(QStringLiteral("outlets[0]."))) << p.path.toStdString();
    EXPECT_EQ(problems.first().section, kOutletsSection);
}

// storedCheck runs one field's rule for one element: a stored 0 lies outside the Last, On, Off
// list, while any outlet mask passes.
TEST(RecordCheck, StoredCheckOfOneField)
{
    TConfigRecord rec = testUnit();
    // fieldRule looks up the rule by its path; the result is dereferenced directly, so the path
    // must exist.
    const FieldRef state = *fieldRule(u"outlets[2].initialState");
    EXPECT_EQ(storedCheck(*state.spec, rec, state.element), Check{});
    rec.outlets[2].initialState = 0;
    EXPECT_EQ(storedCheck(*state.spec, rec, state.element),
              (Refusal{QStringLiteral("0 is not a value of the list: Last = 1, On = 2, Off = 3")}));
    const FieldRef mask = *fieldRule(u"users[0].outletMask");
    // 0x5a sets bits 1, 3, 4 and 6, a scattered pattern rather than a run of outlets, and it still
    // passes.
    rec.users[0].outletMask = 0x5a;
    EXPECT_EQ(storedCheck(*mask.spec, rec, mask.element), Check{}) << "every mask is one the dialog can give";
}

// uploadProblems checks only the sections being sent, and reports them in record order whatever
// order the list gives.
TEST(RecordCheck, AnUploadChecksTheSectionsItSends)
{
    TConfigRecord rec = testUnit();
    rec.outlets[0].initialState = 136;
    // 40 is far beyond the 16 user slots; the count is reported with the users section even though
    // it is stored in version.
    rec.version.userCount = 40;
    rec.autoPing[3].failCount = 0;
    const auto paths = [&](std::initializer_list<int> sections) {
        QStringList found;
        for (const FieldProblem& p : uploadProblems(rec, std::vector<int>(sections)))
            found.append(p.path);
        return found;
    };
    // Neither the device nor the IP section holds damage, so nothing comes back.
    EXPECT_EQ(paths({kDeviceSection, kIpSection}), QStringList{});
    EXPECT_EQ(paths({kOutletsSection}), QStringList{"outlets[0].initialState"});
    // autoPing is asked for first, yet the outlet problem leads, so the order follows the record
    // and not the list passed in.
    EXPECT_EQ(paths({kAutoPingSection, kOutletsSection}),
              (QStringList{"outlets[0].initialState", "autoPing[3].failCount"}));
    const QStringList users = paths({kUsersSection});
    ASSERT_FALSE(users.isEmpty());
    EXPECT_EQ(users.first(), QStringLiteral("version.userCount")) << "a count beyond the slots goes with its section";
}

// Checking some sections finds exactly what checking the whole record finds in them, with the same values.
TEST(RecordCheck, TheSectionsCheckedAloneGiveWhatTheWholeCheckGivesForThem)
{
    // Every row of kDamages goes into one record, so each section check sees many problems at
    // once.
    TConfigRecord rec = testUnit();
    for (const Damage& d : kDamages)
        d.damage(rec);
    const QList<FieldProblem> whole = checkRecord(rec);
    // No section appears in two choices, so each problem of the whole check can be counted once
    // below.
    const std::vector<int> choices[] = {{kDeviceSection},
                                        {kOutletsSection},
                                        {kUsersSection},
                                        {kGroupsSection},
                                        {kIpSection, kWebSection, kTelnetSection},
                                        {kSnmpSection},
                                        {kEmailSection, kSyslogSection},
                                        {kEventsSection},
                                        {kAutoPingSection, kTimeSection}};
    int found = 0;
    for (const std::vector<int>& sections : choices) {
        // Each problem becomes one line of path, message and value, so the comparison covers all
        // three and their order; QJsonDocument holds only an object or an array, so the value is
        // wrapped in a one-element array to print it as JSON.
        QStringList expected;
        for (const FieldProblem& p : whole)
            if (std::ranges::find(sections, p.section) != sections.end())
                expected << p.path + QStringLiteral(": ") + p.refusal.message + QStringLiteral(" = ") +
                                QString::fromUtf8(QJsonDocument(QJsonArray{p.value}).toJson(QJsonDocument::Compact));
        QStringList got;
        for (const FieldProblem& p : checkRecord(rec, sections))
            got << p.path + QStringLiteral(": ") + p.refusal.message + QStringLiteral(" = ") +
                       QString::fromUtf8(QJsonDocument(QJsonArray{p.value}).toJson(QJsonDocument::Compact));
        EXPECT_EQ(got, expected) << "sections from " << sections.front();
        found += static_cast<int>(got.size());
    }
    // The counts add up only if no problem of the whole check falls outside the chosen sections.
    EXPECT_EQ(found, whole.size()) << "every problem lies in one of the sections";
}

// problemLines turns each problem into one "path: message" line and replaces a newline in the
// message with a space.
TEST(RecordCheck, ProblemLinesAreOneLineEachAndBounded)
{
    const QList<FieldProblem> problems = {
        {QStringLiteral("users[0].name"), Refusal{QStringLiteral("User a already exists\nPlease enter another")}},
        {QStringLiteral("device.cycleTime"), Refusal{QStringLiteral("Cycle Time must be beteen 1 and 99")}},
        {QStringLiteral("web.webPort"), Refusal{QStringLiteral("The Web Port must be between 1 and 65535")}},
    };
    EXPECT_EQ(problemLines(problems), (QStringList{"users[0].name: User a already exists Please enter another",
                                                   "device.cycleTime: Cycle Time must be beteen 1 and 99",
                                                   "web.webPort: The Web Port must be between 1 and 65535"}));
    // With a limit of 2, the first two lines stay and a last line counts the rest: 3 problems less
    // 2 shown gives "... and 1 more".
    EXPECT_EQ(problemLines(problems, 2),
              (QStringList{"users[0].name: User a already exists Please enter another",
                           "device.cycleTime: Cycle Time must be beteen 1 and 99", "... and 1 more"}));
    // A limit equal to the count shows all three lines, with no extra line.
    EXPECT_EQ(problemLines(problems, 3).size(), 3);
}

} // namespace
} // namespace relvo
