// The nine pages of the network services, Time, Timed Events and AutoPing, driven in the window as a user drives
// them: controls found by objectName, typed into, left by moving the focus, lists chosen. The checks are on the
// record's bytes, the page marks, the upload boxes and the messages shown; the limits at their edges, the SSL port,
// DHCP greying, the SNMP manager and AutoPing rule selectors, the event list, the date bytes, the target list with
// named and unnamed group slots, leaving a page by a click on a tab, and the controls within the fixed window. One
// change on each of these and the other four pages, saved and uploaded, is setup_end_to_end_test.cpp's.
#include "gui/pages/autoping_page.h"
#include "gui/pages/snmp_agent_page.h"
#include "gui/pages/timed_events_page.h"
#include "gui/support/setup_fixture.h"
#include "gui/widgets/edit_ip_addr.h"
#include "storage/field_text.h"
#include "workflow/time_page_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTimeEdit>

#include <cstring>
#include <functional>

namespace relvo::test {
namespace {

// The fixture opens one Setup window per test and supplies lookups by objectName, plus checks of a
// page's mark and of a record's bytes.
class NetworkTimePagesTest : public SetupTest {
protected:
    // A window in Setup mode with a new configuration of model 0, or of rec when given, showing page.
    void openPage(int page, std::optional<TConfigRecord> rec = {})
    {
        // Only the first call opens the window in Setup mode with a new model-0 configuration.
        // Later calls in the same test reuse that window.
        if (!window) {
            openSetupWindow();
            newConfiguration(0);
            activate();
        }
        if (rec) {
            // Adopting rec replaces the document's records. Clearing the marks and reloading the
            // page then makes the controls show rec with no page marked.
            window->document().adopt(*rec, QStringLiteral("test"));
            window->ClearPageMarks();
            window->LoadActivePage();
        }
        pages()->requestPage(page);
        // Asserting the index stops the test if the request was refused and another page stayed in
        // front.
        ASSERT_EQ(pages()->currentIndex(), page);
        // The log is cleared so a test sees only the prompts caused by its own steps.
        prompts.clearLog();
    }
    // This is a fresh model-0 record stamped with the local clock, for tests that change it before
    // opening the page.
    static TConfigRecord newRecord() { return relvo::newConfiguration(0, localClockNow()); }

    // Edits land in working(); marks compare it against baseline(), as the "back to the baseline"
    // checks show.
    const TConfigRecord& working() const { return window->document().working(); }
    const TConfigRecord& baseline() const { return window->document().baseline(); }

    QComboBox* list(const char* name) const { return widget<QComboBox>(name); }
    QCheckBox* box(const char* name) const { return widget<QCheckBox>(name); }
    CEditIPAddr* address(const char* name) const { return widget<CEditIPAddr>(name); }
    // The label whose buddy control is.
    QLabel* labelOf(QWidget* control) const
    {
        // The scan goes through every label in the window and returns the first one whose buddy is
        // the control, or nullptr. The DHCP test asserts it is not null before using it.
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->buddy() == control)
                return label;
        return nullptr;
    }

    static QStringList items(const QComboBox* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    }
    bool marked(int page) const
    {
        // A page counts as marked only if its tab text starts with "* " and its upload section box
        // is checked. Section boxes are numbered from 1, so page 0 uses sectionBox(1).
        return pages()->tabText(page).startsWith(QStringLiteral("* ")) &&
               uploadDialog()->sectionBox(page + 1)->isChecked();
    }
    bool unmarked(int page) const
    {
        // Both marks must be absent for unmarked(), so a page with only one of them fails both
        // checks.
        return !pages()->tabText(page).startsWith(QStringLiteral("* ")) &&
               !uploadDialog()->sectionBox(page + 1)->isChecked();
    }
    QByteArray sectionOf(const TConfigRecord& rec, int page) const
    {
        // The page is mapped to its section number, and that section's offset and size cut its
        // bytes out of the record. The bytes are copied into a QByteArray so two records can be
        // compared section by section.
        const SectionInfo* s = sectionByNumber(sectionOfPage(page));
        const auto bytes = recordBytes(rec).subspan(s->offset, s->size);
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    QStringList beepsAndErrors() const
    {
        // Beeps are kept as "beep" and other prompts by their text, in order, so a test can check
        // that a beep came before its message.
        QStringList seen;
        for (const auto& call : prompts.calls())
            seen << (call.kind == PromptKind::Beep ? QStringLiteral("beep") : call.text);
        return seen;
    }
};

// ---- IP Address

TEST_F(NetworkTimePagesTest, DhcpGreysTheThreeAddressesAndTheirLabelsAndKeepsTheirValues)
{
    openPage(kIpAddressPage);
    // A copy of the record from before any edit, used for the later comparisons of field text and
    // section bytes.
    const TConfigRecord before = working();
    ASSERT_EQ(before.ip.ipMode, kIpModeDhcp);
    const char* names[] = {"ipAddress", "subnetMask", "gateway"};
    // Each of the three address controls is checked together with the label whose buddy it is.
    const auto greyed = [&](bool expected) {
        for (const char* name : names) {
            EXPECT_EQ(!address(name)->isEnabled(), expected) << name;
            ASSERT_NE(labelOf(address(name)), nullptr) << name;
            EXPECT_EQ(!labelOf(address(name))->isEnabled(), expected) << name;
        }
    };
    EXPECT_EQ(list("ipMode")->currentText(), QStringLiteral("DHCP"));
    greyed(true);

    // Choosing Static stores 0, enables the fields and marks the page. The address shown is the
    // same value DHCP kept.
    choose(list("ipMode"), QStringLiteral("Static"));
    greyed(false);
    EXPECT_EQ(working().ip.ipMode, 0);
    EXPECT_TRUE(marked(kIpAddressPage));
    EXPECT_EQ(address("ipAddress")->Text(), fieldText(before.ip.ipAddress));

    // As long as the factory gateway, so that typing it back leaves no byte of this one behind its end.
    ASSERT_EQ(fieldText(before.ip.gateway), QStringLiteral("0.0.0.0"));
    typeAddress(address("gateway"), QStringLiteral("10.1.2.4"));
    EXPECT_EQ(fieldText(working().ip.gateway), QStringLiteral("10.1.2.4"));

    // Arp Ping stores 1 and, like Static, leaves the three fields enabled.
    choose(list("ipMode"), QStringLiteral("Arp Ping"));
    EXPECT_EQ(working().ip.ipMode, 1);
    greyed(false);
    choose(list("ipMode"), QStringLiteral("DHCP"));
    greyed(true);
    EXPECT_EQ(working().ip.ipMode, kIpModeDhcp);
    EXPECT_EQ(fieldText(working().ip.ipAddress), fieldText(before.ip.ipAddress)) << "kept while greyed";
    EXPECT_EQ(fieldText(working().ip.gateway), QStringLiteral("10.1.2.4"));
    EXPECT_TRUE(marked(kIpAddressPage)) << "the gateway still differs";

    // The gateway can only be typed while the mode is not DHCP, so the test goes back to Static to
    // restore it. Back in DHCP, the section matches the original byte for byte, and both marks go.
    choose(list("ipMode"), QStringLiteral("Static"));
    typeAddress(address("gateway"), fieldText(before.ip.gateway));
    choose(list("ipMode"), QStringLiteral("DHCP"));
    EXPECT_EQ(sectionOf(working(), kIpAddressPage), sectionOf(before, kIpAddressPage));
    EXPECT_TRUE(unmarked(kIpAddressPage)) << "back to the baseline";
    EXPECT_TRUE(errors().isEmpty());
}

// ---- Web Server and Telnet Server

struct PortCase {
    const char* typed;
    bool accepted;
    std::uint16_t stored; // the low sixteen bits of what was typed
};

TEST_F(NetworkTimePagesTest, PortsAreCheckedOnLeavingAtTheirEdgesAndKeepTheirLowSixteenBits)
{
    // Each port page names its field, the control the focus moves to, its refusal message, and how
    // to read the stored port as sixteen bits.
    const struct {
        int page;
        const char* field;
        const char* other; // where the focus goes
        const char* message;
        std::uint16_t (*stored)(const TConfigRecord&);
    } portPages[] = {
        {kWebServerPage, "webPort", "webSSL", "The Web Port must be between 1 and 65535",
         [](const TConfigRecord& r) { return std::uint16_t{r.web.webPort}; }},
        {kTelnetServerPage, "telnetPort", "telnetEnable", "The Telnet Port must be between 1 and 65535",
         [](const TConfigRecord& r) { return std::uint16_t{r.telnet.telnetPort}; }},
    };
    // The typed value is stored as it changes, and the range check only runs on leaving. So 65536
    // is stored as 0 and 70000 as 70000 − 65536 = 4464, and both are then refused.
    const PortCase cases[] = {{"0", false, 0},     {"1", true, 1},         {"65535", true, 65535},
                              {"65536", false, 0}, {"70000", false, 4464}, {"8080", true, 8080}};
    for (const auto& p : portPages) {
        openPage(p.page);
        QLineEdit* port = field(p.field);
        // Five characters are the most that can be typed, so 99999 is the largest value the range
        // check sees.
        EXPECT_EQ(port->maxLength(), 5);
        for (const PortCase& c : cases) {
            SCOPED_TRACE(std::string(p.field) + " " + c.typed);
            type(port, QString::fromLatin1(c.typed));
            // The value is checked as stored before the focus moves, because storing happens on
            // each change while refusing happens on leaving.
            EXPECT_EQ(p.stored(working()), c.stored);
            prompts.clearLog();
            moveFocusTo(widget(p.other));
            if (c.accepted) {
                EXPECT_TRUE(prompts.calls().empty());
                EXPECT_EQ(QApplication::focusWidget(), widget(p.other));
            } else {
                EXPECT_EQ(beepsAndErrors(), (QStringList{QStringLiteral("beep"), QString::fromLatin1(p.message)}));
                // A refused port takes the focus back and keeps the typed text, while the low
                // sixteen bits stay stored.
                EXPECT_EQ(QApplication::focusWidget(), port) << "the focus comes back";
                EXPECT_EQ(port->text(), QString::fromLatin1(c.typed)) << "the text stays as typed";
            }
        }
        // An empty port stores nothing and is refused on leaving.
        type(port, QStringLiteral("8080"));
        type(port, QString());
        // An empty text leaves the earlier 8080 in the record, even though leaving then refuses
        // it.
        EXPECT_EQ(p.stored(working()), 8080);
        prompts.clearLog();
        moveFocusTo(widget(p.other));
        EXPECT_EQ(errors(), QStringList{QString::fromLatin1(p.message)});
        // A letter is dropped by the digit filter with a beep.
        type(port, QStringLiteral("2a4"));
        // The digit filter drops the "a", so "24" is what gets stored. It differs from the factory
        // port, so the page is marked.
        EXPECT_EQ(port->text(), QStringLiteral("24"));
        EXPECT_EQ(p.stored(working()), 24);
        EXPECT_TRUE(marked(p.page));
    }
}

TEST_F(NetworkTimePagesTest, SslSetsThePortTo443AndClearingItTo80WhateverWasTyped)
{
    openPage(kWebServerPage);
    type(field("webPort"), QStringLiteral("8443"));
    QCheckBox* ssl = box("webSSL");
    // Checking SSL replaces the typed 8443 with 443, in both the record and the field.
    ssl->click();
    EXPECT_EQ(working().web.webSSL, 1);
    EXPECT_EQ(std::uint16_t{working().web.webPort}, 443);
    EXPECT_EQ(field("webPort")->text(), QStringLiteral("443"));
    type(field("webPort"), QStringLiteral("4443"));
    // Unchecking SSL sets 80 in place of the typed 4443. That brings the page back to its factory
    // setting, so both marks go.
    ssl->click();
    EXPECT_EQ(working().web.webSSL, 0);
    EXPECT_EQ(std::uint16_t{working().web.webPort}, 80);
    EXPECT_EQ(field("webPort")->text(), QStringLiteral("80"));
    EXPECT_TRUE(unmarked(kWebServerPage)) << "80 without SSL is the factory setting";
    // The factory record has the web server enabled, so one click stores 0 and marks the page.
    box("webEnable")->click();
    EXPECT_EQ(working().web.webEnable, 0);
    EXPECT_TRUE(marked(kWebServerPage));
    EXPECT_TRUE(errors().isEmpty());
}

// ---- SNMP Agent

TEST_F(NetworkTimePagesTest, TheSnmpManagerFieldsFollowTheChosenManagerAndStoreNothingWithoutOne)
{
    TConfigRecord rec = newRecord();
    // Manager 3, at index 2, is given an address and is enabled, so choosing "3" later has
    // something to show.
    setFieldText(rec.snmp.managers[2].address, QStringLiteral("10.0.0.3"));
    rec.snmp.managers[2].enabled = 1;
    openPage(kSnmpAgentPage, rec);
    auto* page = widget<SnmpAgentPage>("SnmpAgentPage");
    EXPECT_EQ(items(list("selectManager")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
    // Right after loading, neither the list nor the page has a manager chosen.
    EXPECT_EQ(list("selectManager")->currentIndex(), -1);
    EXPECT_EQ(page->currentManager(), -1);

    // No manager chosen: the enable box and the address store nothing.
    box("snmpEnable")->click();
    typeAddress(address("snmpIPAddress"), QStringLiteral("10.9.9.9"));
    moveFocusTo(field("readCommunity"));
    // With no manager chosen, the click and the typed address leave the whole record identical to
    // rec.
    EXPECT_EQ(wholeRecord(working()), wholeRecord(rec));
    EXPECT_TRUE(unmarked(kSnmpAgentPage));

    // Choosing "3" loads index 2's address and enable flag into the controls without marking the
    // page.
    choose(list("selectManager"), QStringLiteral("3"));
    EXPECT_EQ(address("snmpIPAddress")->Text(), QStringLiteral("10.0.0.3"));
    EXPECT_TRUE(box("snmpEnable")->isChecked());
    EXPECT_TRUE(unmarked(kSnmpAgentPage));

    // The address is stored when the focus leaves it, without a mark; choosing manager 1 marks the page.
    typeAddress(address("snmpIPAddress"), QStringLiteral("10.0.0.33"));
    // The address is stored only once the focus leaves the field, not while typing.
    EXPECT_EQ(fieldText(working().snmp.managers[2].address), QStringLiteral("10.0.0.3")) << "not before leaving";
    moveFocusTo(list("selectManager"));
    EXPECT_EQ(fieldText(working().snmp.managers[2].address), QStringLiteral("10.0.0.33"));
    EXPECT_TRUE(unmarked(kSnmpAgentPage));
    // Choosing another manager runs the page's mark check, which finds the manager 3 address that
    // changed earlier.
    choose(list("selectManager"), QStringLiteral("1"));
    EXPECT_TRUE(marked(kSnmpAgentPage));
    EXPECT_EQ(address("snmpIPAddress")->Text(), fieldText(rec.snmp.managers[0].address));
    EXPECT_FALSE(box("snmpEnable")->isChecked());
    box("snmpEnable")->click();
    // The enable box now writes to manager 1, at index 0, and manager 3's flag stays as it was.
    EXPECT_EQ(working().snmp.managers[0].enabled, 1);
    EXPECT_EQ(working().snmp.managers[2].enabled, 1);

    // Loading again chooses no manager.
    pages()->requestPage(kDevicePage);
    pages()->requestPage(kSnmpAgentPage);
    EXPECT_EQ(page->currentManager(), -1);
    EXPECT_EQ(address("snmpIPAddress")->Text(), QString());
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(NetworkTimePagesTest, AnEmptyCommunityIsRefusedOnLeaving)
{
    openPage(kSnmpAgentPage);
    for (const auto& [name, message] : {std::pair{"readCommunity", "Read Comunity requires a value"},
                                        std::pair{"writeCommunity", "Write Comunity requires a value"}}) {
        SCOPED_TRACE(name);
        QLineEdit* community = field(name);
        // Each community field takes at most 32 characters.
        EXPECT_EQ(community->maxLength(), 32);
        type(community, QString());
        prompts.clearLog();
        moveFocusTo(list("selectManager"));
        // An empty community is refused with a message only, and the focus returns to the field.
        EXPECT_EQ(beepsAndErrors(), QStringList{QString::fromLatin1(message)}) << "no beep";
        EXPECT_EQ(QApplication::focusWidget(), community);
        type(community, QStringLiteral("public"));
        prompts.clearLog();
        moveFocusTo(list("selectManager"));
        EXPECT_TRUE(prompts.calls().empty());
    }
    // Both communities end up as "public", and the page is marked.
    EXPECT_EQ(fieldText(working().snmp.readCommunity), QStringLiteral("public"));
    EXPECT_EQ(fieldText(working().snmp.writeCommunity), QStringLiteral("public"));
    EXPECT_TRUE(marked(kSnmpAgentPage));
}

// ---- Email

TEST_F(NetworkTimePagesTest, TheEmailFieldsStoreAsTypedAndAnEmptyRetryDelayKeepsTheStoredOne)
{
    openPage(kEmailPage);
    // The email server address is stored as it is typed, with no need to leave the field.
    typeAddress(address("serverAddress"), QStringLiteral("192.168.7.25"));
    EXPECT_EQ(fieldText(working().email.serverAddress), QStringLiteral("192.168.7.25"));
    type(field("emailUserName"), QStringLiteral("mailer"));
    type(field("emailPassword"), QStringLiteral("s3cret"));
    type(field("emailAddress"), QStringLiteral("rack@example.org"));
    EXPECT_EQ(field("emailAddress")->maxLength(), 64);
    EXPECT_EQ(fieldText(working().email.userName), QStringLiteral("mailer"));
    EXPECT_EQ(fieldText(working().email.password), QStringLiteral("s3cret"));
    EXPECT_EQ(fieldText(working().email.emailAddress), QStringLiteral("rack@example.org"));
    type(field("retryDelay"), QStringLiteral("25"));
    EXPECT_EQ(std::uint16_t{working().email.retryDelay}, 25);
    // An empty retry delay stores nothing, so the earlier 25 stays.
    type(field("retryDelay"), QString());
    EXPECT_EQ(std::uint16_t{working().email.retryDelay}, 25);
    moveFocusTo(field("emailUserName"));
    type(field("emailUserName"), QString());
    moveFocusTo(field("retryDelay"));
    EXPECT_TRUE(prompts.calls().empty()) << "no field of the Email page is checked on leaving";

    box("emailEnabled")->click();
    EXPECT_EQ(working().email.emailEnabled, 1);
    EXPECT_TRUE(marked(kEmailPage));
    moveFocusTo(box("emailEnabled"));
    EXPECT_FALSE(box("emailEnabled")->autoFillBackground()) << "no focus cue on this box";
}

TEST_F(NetworkTimePagesTest, TheEmailServerAddressIsStoredAgainWhenTheFocusLeavesThePage)
{
    openPage(kEmailPage);
    CEditIPAddr* server = address("serverAddress");
    // Giving an octet the focus puts the focus inside the server address control, so later focus
    // moves count as leaving it.
    server->octet(1)->setFocus(Qt::MouseFocusReason);
    // A text the change did not store (code writes it without OnIPChange): leaving a field of the page stores nothing.
    server->setText(QStringLiteral("10.20.30.40"));
    moveFocusTo(field("emailUserName"));
    EXPECT_EQ(fieldText(working().email.serverAddress), QString());
    EXPECT_TRUE(unmarked(kEmailPage));
    // Leaving the page does.
    moveFocusTo(pages()->rows().front());
    EXPECT_EQ(fieldText(working().email.serverAddress), QStringLiteral("10.20.30.40"));
    EXPECT_TRUE(marked(kEmailPage));
}

// ---- Syslog

TEST_F(NetworkTimePagesTest, TheSyslogAddressIsStoredOnLeavingAndMarkedAtTheNextPageChange)
{
    openPage(kSyslogPage);
    // The syslog address is stored only on leaving the field, so typing alone changes nothing.
    typeAddress(address("syslogAddress"), QStringLiteral("10.4.4.4"));
    EXPECT_EQ(fieldText(working().syslog.syslogServer), QString()) << "not while typing";
    moveFocusTo(box("SyslogEnable"));
    EXPECT_EQ(fieldText(working().syslog.syslogServer), QStringLiteral("10.4.4.4"));
    EXPECT_TRUE(unmarked(kSyslogPage)) << "no mark check on leaving";
    EXPECT_FALSE(box("SyslogEnable")->autoFillBackground()) << "no focus cue on this box";
    // The web page's SSL box is a different page's control, and it shows the focus cue that the
    // Syslog box lacks.
    moveFocusTo(box("webSSL"));
    EXPECT_TRUE(box("webSSL")->autoFillBackground()) << "the web page's boxes have it";
    // The page change runs the mark check, which picks up the address stored earlier.
    pages()->requestPage(kTimePage);
    EXPECT_TRUE(marked(kSyslogPage));
    pages()->requestPage(kSyslogPage);
    box("SyslogEnable")->click();
    EXPECT_EQ(working().syslog.syslogEnable, 1);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(NetworkTimePagesTest, ASyslogAddressTypedAndLeftByAClickOnATabIsStoredAndMarked)
{
    openPage(kSyslogPage);
    typeAddress(address("syslogAddress"), QStringLiteral("10.4.4.5"));
    // A click on a tab both leaves the field, storing the address, and runs the page's mark check
    // before the page changes.
    clickTab(kWebServerPage);
    ASSERT_EQ(pages()->currentIndex(), kWebServerPage);
    EXPECT_EQ(fieldText(working().syslog.syslogServer), QStringLiteral("10.4.4.5"));
    EXPECT_TRUE(marked(kSyslogPage));
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(NetworkTimePagesTest, AClickOnATabLeavesTheFieldFirstAndARefusalKeepsThePage)
{
    openPage(kTimePage);
    // 13 is out of the time zone's range of −12 to 12, so the tab click is refused on leaving the
    // field and the Time page stays in front.
    type(field("timeZone"), QStringLiteral("13"));
    clickTab(kWebServerPage);
    EXPECT_EQ(pages()->currentIndex(), kTimePage);
    EXPECT_EQ(beepsAndErrors(),
              (QStringList{QStringLiteral("beep"), QStringLiteral("Time Zone must be between -12 and 12")}));
    EXPECT_EQ(QApplication::focusWidget(), field("timeZone"));

    // Corrected, the page may be left, and nothing more is said.
    type(field("timeZone"), QStringLiteral("1"));
    prompts.clearLog();
    clickTab(kWebServerPage);
    EXPECT_EQ(pages()->currentIndex(), kWebServerPage);
    EXPECT_TRUE(prompts.calls().empty());

    // A refusal that lets the focus go lets the page go too, said once.
    pages()->requestPage(kTimePage);
    // "1x" fails conversion rather than the range check. That message comes without a beep and
    // does not hold the focus, so the tab change goes ahead.
    type(field("timeZone"), QStringLiteral("1x"));
    prompts.clearLog();
    clickTab(kWebServerPage);
    EXPECT_EQ(pages()->currentIndex(), kWebServerPage);
    EXPECT_EQ(beepsAndErrors(), QStringList{QStringLiteral("'1x' is not a valid integer value")});
}

// ---- Time

struct TimeCase {
    const char* field;
    const char* typed;
    const char* message; // nullptr: accepted
};

// The number a Time field stores, by its control's name.
int storedTime(const TConfigRecord& rec, const std::string& field)
{
    const TTimeSettings& t = rec.time;
    if (field == "timeZone")
        return t.timeZone;
    if (field == "timeHour")
        return t.hour;
    if (field == "timeMinute")
        return t.minute;
    if (field == "timeDay")
        return t.day;
    if (field == "timeMonth")
        return t.month;
    return t.year;
}

TEST_F(NetworkTimePagesTest, TheTimeFieldsAreCheckedOnLeavingAtTheEdgesOfTheirRanges)
{
    TConfigRecord rec = newRecord();
    // With the time enable box off, the hour through year fields are enabled and can be typed
    // into.
    rec.time.timeEnable = 0;
    openPage(kTimePage, rec);
    const TimeCase cases[] = {
        {"timeZone", "-13", "Time Zone must be between -12 and 12"},
        {"timeZone", "-12", nullptr},
        {"timeZone", "12", nullptr},
        {"timeZone", "13", "Time Zone must be between -12 and 12"},
        {"timeHour", "0", nullptr},
        {"timeHour", "23", nullptr},
        {"timeHour", "24", "Hour must be between 0 and 23"},
        {"timeMinute", "59", nullptr},
        {"timeMinute", "60", "Minute muste be between 0 and 59"},
        {"timeDay", "0", "Day must be between 1 and 31"},
        {"timeDay", "31", nullptr},
        {"timeDay", "32", "Day must be between 1 and 31"},
        {"timeMonth", "0", "Month must be between 1 and 12"},
        {"timeMonth", "2", nullptr},
        {"timeMonth", "13", "Month must be between 1 and 12"},
        {"timeYear", "2006", "Yead must be between 2007 and 2048"},
        {"timeYear", "2007", nullptr},
        {"timeYear", "2048", nullptr},
        {"timeYear", "2049", "Yead must be between 2007 and 2048"},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.typed + "'");
        QLineEdit* f = field(c.field);
        type(f, QString::fromLatin1(c.typed));
        // Every value is stored as typed, even one out of range, because the range check only runs
        // on leaving. For example, "13" is stored as 13 and then refused.
        EXPECT_EQ(storedTime(working(), c.field), QString::fromLatin1(c.typed).toInt()) << "stored as typed";
        prompts.clearLog();
        moveFocusTo(box("timeEnable"));
        if (c.message) {
            EXPECT_EQ(beepsAndErrors(), (QStringList{QStringLiteral("beep"), QString::fromLatin1(c.message)}));
            EXPECT_EQ(QApplication::focusWidget(), f);
            // Mended, the field may be left.
            type(f, f == field("timeYear") ? QStringLiteral("2010") : QStringLiteral("2"));
            prompts.clearLog();
            moveFocusTo(box("timeEnable"));
        }
        EXPECT_TRUE(prompts.calls().empty());
        EXPECT_EQ(QApplication::focusWidget(), box("timeEnable"));
    }
    // An empty field stores nothing and is refused on leaving.
    type(field("timeYear"), QString());
    // The last year case (2049) was mended to 2010, and an empty text stores nothing, so 2010
    // stays.
    EXPECT_EQ(std::uint16_t{working().time.year}, 2010);
    moveFocusTo(box("timeEnable"));
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Yead must be between 2007 and 2048")});
    // Three characters leave room for a sign in front of two digits, as in "-12".
    EXPECT_EQ(field("timeZone")->maxLength(), 3);
    EXPECT_EQ(field("timeYear")->maxLength(), 4);
    EXPECT_EQ(field("timeHour")->maxLength(), 2);
}

TEST_F(NetworkTimePagesTest, ALetterInTheHourStoresNothingUntilLeavingGivesTheConversionMessage)
{
    TConfigRecord rec = newRecord();
    rec.time.timeEnable = 0;
    // The hour starts at 7, so the stored 1 can be told apart from the value that was there
    // before.
    rec.time.hour = 7;
    openPage(kTimePage, rec);
    type(field("timeHour"), QStringLiteral("1"));
    QTest::keyClicks(field("timeHour"), QStringLiteral("x"));
    EXPECT_EQ(field("timeHour")->text(), QStringLiteral("1x"));
    EXPECT_EQ(std::uint16_t{working().time.hour}, 1) << "the 1 was stored, the 1x was not";
    EXPECT_TRUE(prompts.calls().empty()) << "nothing while typing";
    moveFocusTo(field("timeMinute"));
    // The conversion message comes only on leaving, without a beep, and the focus goes on to the
    // minute field.
    EXPECT_EQ(beepsAndErrors(), QStringList{QStringLiteral("'1x' is not a valid integer value")});
    EXPECT_EQ(QApplication::focusWidget(), field("timeMinute")) << "the focus goes on";
}

TEST_F(NetworkTimePagesTest, TheEnableBoxGreysHourToYearAndAlwaysLeavesTheTimePageMarked)
{
    openPage(kTimePage);
    // The factory record has the time enable box checked, so the manual fields start out greyed.
    ASSERT_EQ(working().time.timeEnable, 1);
    const char* manual[] = {"timeHour", "timeMinute", "timeDay", "timeMonth", "timeYear"};
    const auto greyed = [&](bool expected) {
        for (const char* name : manual) {
            EXPECT_EQ(!field(name)->isEnabled(), expected) << name;
            EXPECT_EQ(!labelOf(field(name))->isEnabled(), expected) << name;
        }
        // Only the hour through year fields follow the box; the time zone and the time server stay
        // enabled.
        EXPECT_TRUE(field("timeZone")->isEnabled());
        EXPECT_TRUE(address("timeIPAddress")->isEnabled());
    };
    greyed(true);
    box("timeEnable")->click();
    EXPECT_EQ(working().time.timeEnable, 0);
    greyed(false);
    EXPECT_TRUE(marked(kTimePage));
    box("timeEnable")->click();
    EXPECT_EQ(working().time.timeEnable, 1);
    greyed(true);
    EXPECT_EQ(sectionOf(working(), kTimePage), sectionOf(baseline(), kTimePage));
    EXPECT_TRUE(marked(kTimePage)) << "marked although equal to the baseline";
}

TEST_F(NetworkTimePagesTest, TheEnableBoxsMarkAndUploadBoxStayWhenTheUploadDialogOpens)
{
    openPage(kTimePage);
    // Two clicks bring the record back to the baseline, but the box's mark stays.
    box("timeEnable")->click();
    box("timeEnable")->click();
    ASSERT_EQ(sectionOf(working(), kTimePage), sectionOf(baseline(), kTimePage));
    ASSERT_TRUE(marked(kTimePage));
    // Opening the upload dialog keeps the Time section ticked, and it is the only ticked section,
    // numbered kTimePage + 1.
    button("uploadBtn")->click();
    ASSERT_TRUE(uploadDialog()->isVisible());
    EXPECT_TRUE(marked(kTimePage)) << "the click asked for the Time section to be sent";
    EXPECT_EQ(tickedBoxes(), std::vector<int>{kTimePage + 1});
}

// ---- Addresses the address field cannot show

TEST_F(NetworkTimePagesTest, AStoredAddressTheFieldCannotShowIsKeptUntilTheUserTypesAnother)
{
    // Texts a file, an older program or a unit may have left: no dotted address the field takes.
    const struct {
        int page;
        const char* field;
        const char* stored;
        // Each case returns the record's character array for its field, both to write the stored
        // text and to read it back.
        std::function<char*(TConfigRecord&)> text;
    } cases[] = {
        {kEmailPage, "serverAddress", "010.000.000.001", [](TConfigRecord& r) { return r.email.serverAddress; }},
        {kSyslogPage, "syslogAddress", "syslog.lan", [](TConfigRecord& r) { return r.syslog.syslogServer; }},
        {kTimePage, "timeIPAddress", "10.0.0", [](TConfigRecord& r) { return r.time.timeServer; }},
        {kIpAddressPage, "gateway", "192.168.1.01", [](TConfigRecord& r) { return r.ip.gateway; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        TConfigRecord rec = newRecord();
        // Static mode keeps the gateway field enabled, so the last step can type into it.
        rec.ip.ipMode = kIpModeStatic; // the gateway can be typed into
        // The unshowable text is written straight into the record before the page loads it.
        std::strcpy(c.text(rec), c.stored);
        openPage(c.page, rec);
        CEditIPAddr* field = address(c.field);
        const QString note = QStringLiteral("The stored address \"%1\" cannot be shown here. It is kept as it is until "
                                            "you type another address.")
                                 .arg(QString::fromLatin1(c.stored));
        // The field shows nothing; the note in the tooltip, the accessible description and the "?"
        // placeholder say what the record holds.
        EXPECT_EQ(field->Text(), QString());
        EXPECT_EQ(field->toolTip(), note) << "the field says what it holds";
        EXPECT_EQ(field->accessibleDescription(), note);
        EXPECT_EQ(field->octet(1)->placeholderText(), QStringLiteral("?"));
        EXPECT_TRUE(prompts.calls().empty()) << "said once, in the field, not in a box";

        // Entering and leaving the field, and leaving the page, write nothing over the stored text.
        field->octet(1)->setFocus(Qt::MouseFocusReason);
        // Tabbing out, taking the focus again and leaving by two tab clicks covers each way of
        // leaving without typing. The stored text must survive them all, with the page left
        // unmarked.
        QTest::keyClick(field->octet(1), Qt::Key_Tab);
        QCoreApplication::processEvents();
        field->octet(1)->setFocus(Qt::MouseFocusReason);
        clickTab(kDevicePage);
        clickTab(c.page);
        EXPECT_EQ(QString::fromLatin1(c.text(window->document().working())), QString::fromLatin1(c.stored));
        EXPECT_TRUE(unmarked(c.page));
        EXPECT_TRUE(prompts.texts(PromptKind::Error).isEmpty());

        // Typing is the user's: what is typed is stored, and the note goes.
        typeAddress(address(c.field), QStringLiteral("10.1.2.3"));
        moveFocusTo(pages()->rows().front());
        EXPECT_EQ(QString::fromLatin1(c.text(window->document().working())), QStringLiteral("10.1.2.3"));
        EXPECT_EQ(address(c.field)->toolTip(), QString());
        EXPECT_EQ(address(c.field)->octet(1)->placeholderText(), QString());
        // Dropping the window makes the next case's openPage open a new one that loads that case's
        // record.
        window.reset();
    }
}

TEST_F(NetworkTimePagesTest, TheTimeServerAddressIsStoredOnLeavingWithoutAMark)
{
    openPage(kTimePage);
    typeAddress(address("timeIPAddress"), QStringLiteral("10.5.5.5"));
    // Typing alone leaves the default time server in the record.
    EXPECT_EQ(fieldText(working().time.timeServer), QString::fromLatin1(kDefaultTimeServer));
    moveFocusTo(field("timeZone"));
    EXPECT_EQ(fieldText(working().time.timeServer), QStringLiteral("10.5.5.5"));
    EXPECT_TRUE(unmarked(kTimePage));
    // The next change that runs the mark check, here the time zone, marks the page, because the
    // stored server address now differs as well.
    type(field("timeZone"), QStringLiteral("-5"));
    EXPECT_TRUE(marked(kTimePage));
}

// ---- Timed Events

class TimedEventsTest : public NetworkTimePagesTest {
protected:
    // Helpers that find the Timed Events page widget and its event selector by objectName.
    TimedEventsPage* page() const { return widget<TimedEventsPage>("TimedEventsPage"); }
    QComboBox* select() const { return list("timedEventSelect"); }
    // A record with events named as given in slots 0, 1, ... (date 2010-03-04 12:30, on outlet 2).
    static TConfigRecord withEvents(const QStringList& names)
    {
        TConfigRecord rec = newRecord();
        for (int slot = 0; slot < names.size(); ++slot) {
            // applyTo 1, action 1 and repeat 2 show as "2 - Outlet2", "On" and "Weekly" in the
            // tests below. The year goes through eventYearByte.
            TTimedEvent& e = rec.events[slot];
            setFieldText(e.name, names[slot]);
            e.day = 4;
            e.month = 3;
            e.year = eventYearByte(2010);
            e.hour = 12;
            e.minute = 30;
            e.applyTo = 1;
            e.action = 1;
            e.repeat = 2;
        }
        return rec;
    }
};

TEST_F(TimedEventsTest, TheWheelOverTheEventSelectorStopsBeforeAddAndDelete)
{
    openPage(kTimedEventsPage, withEvents({QStringLiteral("Morning"), QStringLiteral("Evening")}));
    choose(select(), QStringLiteral("Evening"));
    const QByteArray before = wholeRecord(working());
    prompts.clearLog();
    // Down from the last event: "--" leaves the list without a selection and shows no event.
    turnWheel(select(), -1);
    EXPECT_EQ(select()->currentIndex(), -1);
    EXPECT_EQ(page()->currentEvent(), -1);
    // Another step down from "--" lands on "Morning".
    turnWheel(select(), -1);
    EXPECT_EQ(select()->currentText(), QStringLiteral("Morning"));
    // Turns of ten steps in each direction end before the Add and Delete items, so no event is
    // added and no delete question is asked.
    turnWheel(select(), -10);
    turnWheel(select(), 10);
    EXPECT_EQ(wholeRecord(working()), before) << "no event added or deleted";
    EXPECT_EQ(prompts.count(PromptKind::Question), 0);
}

TEST_F(TimedEventsTest, AddingAnEventGivesItTheDefaultsAndTodaysDate)
{
    openPage(kTimedEventsPage);
    // A page with no events offers only "--" and "Add Event", and nothing is selected.
    EXPECT_EQ(items(select()), (QStringList{QStringLiteral("--"), QStringLiteral("Add Event")}));
    EXPECT_EQ(select()->currentIndex(), -1);
    const QDate dayBefore = QDate::currentDate();
    choose(select(), QStringLiteral("Add Event"));
    const QDate dayAfter = QDate::currentDate(); // another day when midnight passed meanwhile
    const TTimedEvent& e = working().events[0];
    EXPECT_EQ(fieldText(e.name), QStringLiteral("NewEvent1"));
    EXPECT_EQ(page()->currentEvent(), 0);
    EXPECT_EQ(field("timedEventName")->text(), QStringLiteral("NewEvent1"));
    EXPECT_EQ(list("timedEventAction")->currentText(), QStringLiteral("None"));
    EXPECT_EQ(list("timedEventControl")->currentText(), QStringLiteral("1 - Outlet1"));
    EXPECT_EQ(list("timedEventRepeat")->currentText(), QStringLiteral("Never"));
    // The defaults in record form: action 3 is "None", applyTo 0 is the first outlet and repeat 0
    // is "Never".
    EXPECT_EQ(e.action, 3);
    EXPECT_EQ(e.applyTo, 0);
    EXPECT_EQ(e.repeat, 0);
    const QDate shown = widget<QDateEdit>("timedEventDate")->date();
    EXPECT_TRUE(shown == dayBefore || shown == dayAfter) << shown.toString(Qt::ISODate).toStdString();
    // The stored day, month and year byte, decoded through eventFullYear, give the same date the
    // picker shows.
    EXPECT_EQ(QDate(eventFullYear(e.year), e.month, e.day), shown);
    EXPECT_EQ(widget<QTimeEdit>("timedEventTime")->displayFormat(), QStringLiteral("HH:mm"));
    // The new event's name comes first, and "Delete Event" appears only once there is an event to
    // delete.
    EXPECT_EQ(items(select()), (QStringList{QStringLiteral("NewEvent1"), QStringLiteral("--"),
                                            QStringLiteral("Add Event"), QStringLiteral("Delete Event")}));
    EXPECT_EQ(select()->currentText(), QStringLiteral("NewEvent1"));
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(TimedEventsTest, ThePickersStoreTheDateAsDayMonthAndYearSince1900AndTheTime)
{
    openPage(kTimedEventsPage, withEvents({QStringLiteral("Night")}));
    choose(select(), QStringLiteral("Night"));
    EXPECT_EQ(widget<QDateEdit>("timedEventDate")->date(), QDate(2010, 3, 4));
    EXPECT_EQ(widget<QTimeEdit>("timedEventTime")->time(), QTime(12, 30));
    EXPECT_TRUE(unmarked(kTimedEventsPage));
    widget<QDateEdit>("timedEventDate")->setDate(QDate(2009, 7, 15));
    const TTimedEvent& e = working().events[0];
    EXPECT_EQ(e.day, 15);
    EXPECT_EQ(e.month, 7);
    // The year is stored as its distance from 1900: 2009 − 1900 = 109.
    EXPECT_EQ(e.year, 109);
    EXPECT_TRUE(marked(kTimedEventsPage));
    widget<QTimeEdit>("timedEventTime")->setTime(QTime(23, 5));
    EXPECT_EQ(e.hour, 23);
    EXPECT_EQ(e.minute, 5);
    // The picker offers only the dates the year byte holds.
    EXPECT_EQ(widget<QDateEdit>("timedEventDate")->minimumDate(), QDate(1900, 1, 1));
    EXPECT_EQ(widget<QDateEdit>("timedEventDate")->maximumDate(), QDate(2155, 12, 31));
}

TEST_F(TimedEventsTest, AStoredDateOrTimeThePickersCannotShowIsRefusedWhenTheEventIsShown)
{
    TConfigRecord rec = withEvents({QStringLiteral("BadDate"), QStringLiteral("BadTime")});
    // 31 February and 25:61 are stored values that the date and time pickers cannot take.
    rec.events[0].day = 31;
    rec.events[0].month = 2;
    rec.events[1].hour = 25;
    rec.events[1].minute = 61;
    openPage(kTimedEventsPage, rec);
    choose(select(), QStringLiteral("BadDate"));
    // Showing the bad date gives an error, and showing the bad time gives another; neither writes
    // anything to the record.
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Invalid argument to date encode")});
    prompts.clearLog();
    choose(select(), QStringLiteral("BadTime"));
    EXPECT_EQ(errors(), QStringList{QStringLiteral("'25:61' is not a valid time")});
    EXPECT_EQ(wholeRecord(working()), wholeRecord(rec)) << "showing stores nothing";
}

TEST_F(TimedEventsTest, RenamingFollowsInTheListAndNamesMustBeGivenAndUnique)
{
    openPage(kTimedEventsPage, withEvents({QStringLiteral("Morning"), QStringLiteral("Evening")}));
    choose(select(), QStringLiteral("Evening"));
    QLineEdit* name = field("timedEventName");
    EXPECT_EQ(name->maxLength(), 20);
    // The name is stored with each change, and the selector's item text follows it.
    type(name, QStringLiteral("Dusk"));
    EXPECT_EQ(fieldText(working().events[1].name), QStringLiteral("Dusk"));
    EXPECT_EQ(items(select()).mid(0, 2), (QStringList{QStringLiteral("Morning"), QStringLiteral("Dusk")}));
    EXPECT_EQ(select()->currentText(), QStringLiteral("Dusk"));
    EXPECT_TRUE(marked(kTimedEventsPage));

    // A name already used by another event is refused on leaving, with a beep, and the focus stays
    // in the field.
    type(name, QStringLiteral("Morning"));
    prompts.clearLog();
    moveFocusTo(list("timedEventAction"));
    EXPECT_EQ(beepsAndErrors(),
              (QStringList{QStringLiteral("beep"),
                           QStringLiteral("Timed Event Morning is already used\nPlease select a different one")}));
    EXPECT_EQ(QApplication::focusWidget(), name);

    // An empty name is refused without a beep.
    type(name, QString());
    prompts.clearLog();
    moveFocusTo(list("timedEventAction"));
    EXPECT_EQ(beepsAndErrors(), QStringList{QStringLiteral("Timed Event Name requires a value")});
    EXPECT_EQ(QApplication::focusWidget(), name);
    EXPECT_EQ(page()->currentEvent(), 1) << "the page keeps the slot while its name is empty";
    // Typing a new name while the field keeps the focus is stored and shown in the list right
    // away.
    type(name, QStringLiteral("Night"));
    EXPECT_EQ(items(select()).mid(0, 2), (QStringList{QStringLiteral("Morning"), QStringLiteral("Night")}));
    EXPECT_EQ(select()->currentText(), QStringLiteral("Night"));
}

TEST_F(TimedEventsTest, DeletingTheFirstOfThreeEventsMovesTheOthersDownAndZeroesTheRest)
{
    const TConfigRecord rec = withEvents({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    openPage(kTimedEventsPage, rec);
    choose(select(), QStringLiteral("One"));
    // answerNext(true) answers the next question with yes, so the delete goes ahead.
    prompts.answerNext(true);
    choose(select(), QStringLiteral("Delete Event"));
    EXPECT_EQ(prompts.texts(PromptKind::Question), QStringList{QStringLiteral("Delete event One")});
    EXPECT_EQ(fieldText(working().events[0].name), QStringLiteral("Two"));
    EXPECT_EQ(fieldText(working().events[1].name), QStringLiteral("Three"));
    // Every slot after the two moved events must be all zero bytes, from slot 2 up to kTimedEvents
    // − 1.
    const QByteArray zeros(static_cast<qsizetype>(sizeof(TTimedEvent)), '\0');
    for (int slot = 2; slot < kTimedEvents; ++slot)
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&working().events[slot]), sizeof(TTimedEvent)), zeros)
            << slot;
    EXPECT_EQ(items(select()), (QStringList{QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("--"),
                                            QStringLiteral("Add Event"), QStringLiteral("Delete Event")}));
    // After a delete, no event is shown.
    EXPECT_EQ(select()->currentIndex(), -1);
    EXPECT_EQ(page()->currentEvent(), -1);
    EXPECT_TRUE(marked(kTimedEventsPage));

    // No: nothing changes.
    choose(select(), QStringLiteral("Two"));
    // Answering no leaves the whole record unchanged.
    prompts.answerNext(false);
    const QByteArray before = wholeRecord(working());
    choose(select(), QStringLiteral("Delete Event"));
    EXPECT_EQ(wholeRecord(working()), before);
}

TEST_F(TimedEventsTest, AnEventAfterAFreeSlotIsEditedAndDeletedInItsOwnSlot)
{
    TConfigRecord rec = withEvents({QStringLiteral("Free"), QStringLiteral("Named")});
    setFieldText(rec.events[0].name, QString()); // a unit or a file may leave a free slot first
    openPage(kTimedEventsPage, rec);
    // A slot without a name is not listed, so "Named" is the first item.
    EXPECT_EQ(items(select()).front(), QStringLiteral("Named"));
    choose(select(), QStringLiteral("Named"));
    // The page works on the event's slot, 1, not on its list position, 0.
    EXPECT_EQ(page()->currentEvent(), 1);
    type(field("timedEventName"), QStringLiteral("Renamed"));
    EXPECT_EQ(fieldText(working().events[1].name), QStringLiteral("Renamed"));
    EXPECT_EQ(fieldText(working().events[0].name), QString());

    // Adding takes the free slot, not the named one.
    choose(select(), QStringLiteral("Add Event"));
    EXPECT_EQ(page()->currentEvent(), 0);
    // Add takes the first free slot. With one event already present, the new name is NewEvent2.
    EXPECT_EQ(fieldText(working().events[0].name), QStringLiteral("NewEvent2"));
    EXPECT_EQ(fieldText(working().events[1].name), QStringLiteral("Renamed"));

    choose(select(), QStringLiteral("Renamed"));
    prompts.answerNext(true);
    choose(select(), QStringLiteral("Delete Event"));
    EXPECT_EQ(prompts.texts(PromptKind::Question), QStringList{QStringLiteral("Delete event Renamed")});
    EXPECT_EQ(fieldText(working().events[0].name), QStringLiteral("NewEvent2"));
    // Deleting "Renamed" from slot 1 leaves only the added event in slot 0.
    EXPECT_EQ(eventCount(working()), 1);
}

TEST_F(TimedEventsTest, SixteenEventsOfferNoAddAndDeletingOneLeavesFifteen)
{
    QStringList names;
    for (int n = 1; n <= kTimedEvents; ++n)
        names << QStringLiteral("E%1").arg(n);
    openPage(kTimedEventsPage, withEvents(names));
    // With every slot filled, "Add Event" is not offered.
    EXPECT_FALSE(items(select()).contains(QStringLiteral("Add Event")));
    choose(select(), QStringLiteral("E5"));
    prompts.answerNext(true);
    choose(select(), QStringLiteral("Delete Event"));
    EXPECT_EQ(eventCount(working()), 15);
    // Deleting E5, in slot 4, moves E6 down into it, and "Add Event" comes back.
    EXPECT_EQ(fieldText(working().events[4].name), QStringLiteral("E6"));
    EXPECT_TRUE(items(select()).contains(QStringLiteral("Add Event")));
}

TEST_F(TimedEventsTest, TheListsStoreWithoutAMarkAndTheTargetListSkipsUnnamedGroupSlots)
{
    TConfigRecord rec = withEvents({QStringLiteral("Backup")});
    setFieldText(rec.groups[0].name, QStringLiteral("Racks"));
    setFieldText(rec.groups[2].name, QStringLiteral("Lights"));
    // A group count of 3 covers group slots 0 to 2. Slot 1 has no name, so it is not listed.
    rec.version.groupCount = 3;
    openPage(kTimedEventsPage, rec);
    QComboBox* target = list("timedEventControl");
    QStringList expected;
    // The outlets come first, each shown as its number followed by "Outlet" and its number.
    for (int n = 1; n <= kOutletCount; ++n)
        expected << QStringLiteral("%1 - Outlet%1").arg(n);
    expected << QStringLiteral("G - Racks") << QStringLiteral("G - Lights");
    EXPECT_EQ(items(target), expected);

    choose(select(), QStringLiteral("Backup"));
    EXPECT_EQ(target->currentText(), QStringLiteral("2 - Outlet2"));
    EXPECT_EQ(list("timedEventAction")->currentText(), QStringLiteral("On"));
    EXPECT_EQ(list("timedEventRepeat")->currentText(), QStringLiteral("Weekly"));

    const struct {
        const char* list;
        const char* item;
        std::uint8_t TTimedEvent::*field;
        int stored;
    } cases[] = {
        {"timedEventControl", "G - Lights", &TTimedEvent::applyTo, 9},
        {"timedEventControl", "G - Racks", &TTimedEvent::applyTo, 8},
        {"timedEventAction", "None", &TTimedEvent::action, 3},
        {"timedEventAction", "Cycle", &TTimedEvent::action, 2},
        {"timedEventRepeat", "Annually", &TTimedEvent::repeat, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        choose(list(c.list), QString::fromLatin1(c.item));
        EXPECT_EQ(working().events[0].*c.field, c.stored);
        // Choices from these lists store their value but run no mark check, so the page stays
        // unmarked.
        EXPECT_TRUE(unmarked(kTimedEventsPage)) << "no mark check";
    }
    // The next checked change marks the page.
    widget<QTimeEdit>("timedEventTime")->setTime(QTime(12, 31));
    EXPECT_TRUE(marked(kTimedEventsPage));
}

TEST_F(TimedEventsTest, NothingIsStoredWhileNoEventIsShown)
{
    openPage(kTimedEventsPage, withEvents({QStringLiteral("Only")}));
    // The field, date and list changes below all come while no event is selected, so none of them
    // may reach the record.
    const QByteArray before = wholeRecord(working());
    type(field("timedEventName"), QStringLiteral("Ghost"));
    widget<QDateEdit>("timedEventDate")->setDate(QDate(2011, 1, 1));
    choose(list("timedEventAction"), QStringLiteral("Off"));
    choose(select(), QStringLiteral("--"));
    choose(list("timedEventRepeat"), QStringLiteral("Daily"));
    EXPECT_EQ(wholeRecord(working()), before);
    EXPECT_TRUE(unmarked(kTimedEventsPage));
}

// ---- AutoPing

class AutoPingTest : public NetworkTimePagesTest {
protected:
    AutoPingPage* page() const { return widget<AutoPingPage>("AutoPingPage"); }
};

TEST_F(AutoPingTest, NoRuleIsShownAfterLoadingAndEditingThenChangesNothing)
{
    openPage(kAutoPingPage);
    // There are 16 rules, and after loading none is chosen, so every field is empty.
    EXPECT_EQ(list("autopingSelect")->count(), 16);
    EXPECT_EQ(list("autopingSelect")->currentIndex(), -1);
    EXPECT_EQ(field("autopingFrequency")->text(), QString());
    EXPECT_EQ(field("autopingFailCount")->text(), QString());
    EXPECT_EQ(address("autopingIPAddress")->Text(), QString());
    EXPECT_EQ(list("autopingActionSelect")->currentIndex(), -1);
    const QByteArray before = wholeRecord(working());
    type(field("autopingFrequency"), QStringLiteral("5"));
    type(field("autopingFailCount"), QStringLiteral("7"));
    typeAddress(address("autopingIPAddress"), QStringLiteral("10.1.1.1"));
    choose(list("autopingActionSelect"), QStringLiteral("Cycle"));
    // With no rule chosen, editing every field stores nothing and marks nothing.
    EXPECT_EQ(wholeRecord(working()), before);
    EXPECT_TRUE(unmarked(kAutoPingPage));
}

TEST_F(AutoPingTest, ChoosingARuleShowsItAndItsFieldsStoreIntoIt)
{
    TConfigRecord rec = newRecord();
    TAutoPingEntry& five = rec.autoPing[4];
    setFieldText(five.address, QStringLiteral("10.0.5.5"));
    five.action = 2;
    five.frequency = 500; // more digits than the field lets a user type
    five.failCount = 9;
    five.applyTo = 3;
    openPage(kAutoPingPage, rec);
    choose(list("autopingSelect"), QStringLiteral("5"));
    EXPECT_EQ(page()->currentRule(), 4);
    EXPECT_EQ(address("autopingIPAddress")->Text(), QStringLiteral("10.0.5.5"));
    // The rule's values as shown: action 2 is "On-Follow" and applyTo 3 is the fourth outlet.
    EXPECT_EQ(list("autopingActionSelect")->currentText(), QStringLiteral("On-Follow"));
    EXPECT_EQ(field("autopingFrequency")->text(), QStringLiteral("500")) << "shown uncut";
    EXPECT_EQ(field("autopingFailCount")->text(), QStringLiteral("9"));
    EXPECT_EQ(list("autopingControl")->currentText(), QStringLiteral("4 - Outlet4"));
    EXPECT_TRUE(unmarked(kAutoPingPage));

    choose(list("autopingActionSelect"), QStringLiteral("Cycle Once"));
    // "Cycle Once" stores 6. The address here is stored as it is typed, and that marks the page.
    EXPECT_EQ(working().autoPing[4].action, 6);
    typeAddress(address("autopingIPAddress"), QStringLiteral("10.0.5.6"));
    EXPECT_EQ(fieldText(working().autoPing[4].address), QStringLiteral("10.0.5.6"));
    EXPECT_TRUE(marked(kAutoPingPage));

    // Rule 1 keeps "no target": its list shows no selection.
    choose(list("autopingSelect"), QStringLiteral("1"));
    // Rule 1 keeps the factory target, which the list shows as no selection.
    EXPECT_EQ(list("autopingControl")->currentIndex(), -1);
    EXPECT_EQ(field("autopingFrequency")->maxLength(), 3) << "three digits: 0 to 999";
}

TEST_F(AutoPingTest, NumbersAreCheckedWhileTypedAndARefusedOneIsNotStored)
{
    openPage(kAutoPingPage);
    choose(list("autopingSelect"), QStringLiteral("2"));
    QLineEdit* failCount = field("autopingFailCount");
    // The fail count is range-checked while it is typed. "0" beeps, shows its message, keeps its
    // text and holds the focus, and the factory count stays stored.
    type(failCount, QStringLiteral("0"));
    EXPECT_EQ(beepsAndErrors(),
              (QStringList{QStringLiteral("beep"), QStringLiteral("Fail Count must be between 1 and 99")}));
    EXPECT_EQ(working().autoPing[1].failCount, kFactoryAutoPingFailCount);
    EXPECT_EQ(failCount->text(), QStringLiteral("0")) << "the field keeps the refused text";
    EXPECT_EQ(QApplication::focusWidget(), failCount);
    EXPECT_TRUE(unmarked(kAutoPingPage));

    prompts.clearLog();
    type(failCount, QStringLiteral("3"));
    EXPECT_EQ(working().autoPing[1].failCount, 3);
    // A second digit typed after "3" gives "35", which is within 1 to 99 and is stored.
    QTest::keyClicks(failCount, QStringLiteral("5"));
    EXPECT_EQ(working().autoPing[1].failCount, 35);
    EXPECT_TRUE(prompts.calls().empty());
    EXPECT_TRUE(marked(kAutoPingPage));

    QLineEdit* frequency = field("autopingFrequency");
    type(frequency, QStringLiteral("99"));
    EXPECT_EQ(std::int16_t{working().autoPing[1].frequency}, 99);
    // For the frequency, an empty text stores nothing, and 0 is accepted.
    type(frequency, QString());
    EXPECT_EQ(std::int16_t{working().autoPing[1].frequency}, 99) << "an empty text stores nothing";
    type(frequency, QStringLiteral("0"));
    EXPECT_EQ(std::int16_t{working().autoPing[1].frequency}, 0);
    EXPECT_TRUE(prompts.calls().empty());
    // Leaving the AutoPing fields runs no check.
    moveFocusTo(failCount);
    EXPECT_TRUE(prompts.calls().empty()) << "no check on leaving";
}

TEST_F(AutoPingTest, TheTargetListIsTheTimedEventsOneWithNamedGroupSlotsOnly)
{
    TConfigRecord rec = newRecord();
    // Outlet slot 1's name replaces "Outlet2" in the target list.
    setFieldText(rec.outlets[1].name, QStringLiteral("Router"));
    setFieldText(rec.groups[0].name, QStringLiteral("Racks"));
    setFieldText(rec.groups[2].name, QStringLiteral("Lights")); // slot 1 without a name between two named ones
    rec.version.groupCount = 3;
    openPage(kAutoPingPage, rec);
    QComboBox* target = list("autopingControl");
    EXPECT_EQ(target->itemText(1), QStringLiteral("2 - Router"));
    // The named groups follow the eight outlet items; group slot 1, which has no name, is left
    // out.
    EXPECT_EQ(items(target).mid(8), (QStringList{QStringLiteral("G - Racks"), QStringLiteral("G - Lights")}));
    choose(list("autopingSelect"), QStringLiteral("7"));
    choose(target, QStringLiteral("G - Lights"));
    // As on the Timed Events page, the stored target is the list position, so "G - Lights" stores
    // 9.
    EXPECT_EQ(std::int16_t{working().autoPing[6].applyTo}, 9);
    choose(target, QStringLiteral("G - Racks"));
    EXPECT_EQ(std::int16_t{working().autoPing[6].applyTo}, 8);
    EXPECT_TRUE(marked(kAutoPingPage));
}

// ---- Layout

TEST_F(NetworkTimePagesTest, EveryControlOfTheNinePagesLiesWithinItsPageAtTheFixedWindowSize)
{
    TConfigRecord rec = newRecord();
    // Names twenty characters long are used so that the widest texts these fields hold are in
    // place when the sizes are measured.
    setFieldText(rec.events[0].name, QStringLiteral("Twenty characters!!!"));
    setFieldText(rec.groups[0].name, QStringLiteral("A group of twenty ch"));
    openPage(kIpAddressPage, rec);
    // Every page from the IP Address page to the AutoPing page is shown in turn, so its controls
    // have their real geometry.
    for (int p = kIpAddressPage; p <= kAutoPingPage; ++p) {
        pages()->requestPage(p);
        QWidget* page = pages()->widget(p);
        ASSERT_TRUE(page->isVisible());
        // Hidden controls, unnamed ones and Qt's internal "qt_…" children are skipped.
        for (QWidget* control : page->findChildren<QWidget*>()) {
            if (!control->isVisible() || control->objectName().isEmpty() ||
                control->objectName().startsWith(QStringLiteral("qt_")))
                continue;
            // The control's top-left corner is mapped into page coordinates, so its whole
            // rectangle can be tested against the page.
            const QRect inPage(control->mapTo(page, QPoint(0, 0)), control->size());
            EXPECT_TRUE(page->rect().contains(inPage))
                << kPageInfo[static_cast<std::size_t>(p)].caption << ": " << control->objectName().toStdString();
        }
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (label->buddy()) {
                // A label with a buddy must be at least as wide as its size hint, so its text is
                // not cut off.
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString() << " is not cut";
            }
        }
    }
}

} // namespace
} // namespace relvo::test
