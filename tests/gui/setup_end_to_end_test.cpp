// Setup mode from end to end against one simulated unit (127.0.13.160): download in the window, change a field on
// each of the thirteen pages through its controls as a user does (typing, choosing list items, adding a user and a
// group, answering the Select Outlets dialog), save, open the saved file in a new window, upload every section, and
// download again: the unit and the new download hold every change and every other byte as it was.
#include "gui/support/setup_fixture.h"

#include "storage/field_text.h"

#include <QCheckBox>
#include <QDateEdit>

namespace relvo::test {
namespace {

class SetupEndToEndTest : public SetupTest {
protected:
    QComboBox* selector(const char* name) const { return widget<QComboBox>(name); }
    CEditIPAddr* address(const char* name) const { return widget<CEditIPAddr>(name); }
    const TConfigRecord& working() const { return window->document().working(); }
};

TEST_F(SetupEndToEndTest, AChangeOnEachPageIsSavedOpenedUploadedAndComesBackInTheNextDownload)
{
    SimulatedUnit& unit = startSetupUnit(160, named(QStringLiteral("Lab")));
    setFieldText(unit.configuration().groups[0].name, QStringLiteral("Racks"));
    setFieldText(unit.configuration().groups[1].name, QStringLiteral("Lights"));
    unit.configuration().version.groupCount = 2;
    writeList({withAdmin(EntrySpec(QStringLiteral("Lab"), setupAddress(160), 160))});
    openSetupWindow();
    activate();
    clickRow(QStringLiteral("Lab"));
    ASSERT_TRUE(waitIdle());
    download();
    ASSERT_EQ(window->mode(), MainWindow::Mode::Setup);
    const TConfigRecord first = working();
    const QString savedName = QStringLiteral("Lab-%1.zbxcfg").arg(setupAddress(160));
    ASSERT_EQ(window->document().fileName(), savedName);
    activate();

    // One step a page, in tab order; each leaves its page marked and its upload box ticked once the page is left.
    const struct {
        int page;
        std::function<void()> edit;
    } steps[] = {
        {kDevicePage, [&] { type(field("DeviceName"), QStringLiteral("Lab two")); }},
        {kOutletsPage,
         [&] {
             choose(selector("outletSelect"), selector("outletSelect")->itemText(2));
             type(field("outletName"), QStringLiteral("NAS"));
             choose(selector("initialStateCB"), QStringLiteral("Off"));
         }},
        {kUsersPage,
         [&] {
             choose(selector("userSelect"), QStringLiteral("admin"));
             type(field("userEmail"), QStringLiteral("ops@example.org"));
             choose(selector("userSelect"), QStringLiteral("Add User"));
             type(field("userPassword"), QStringLiteral("pw2"));
             answerSelection({1, 8});
             button("Button5")->click();
         }},
        {kGroupsPage,
         [&] {
             choose(selector("groupSelect"), QStringLiteral("Add Group"));
             type(field("groupName"), QStringLiteral("Servers"));
             answerSelection({2, 3});
             button("groupSelectOutletBTN")->click();
         }},
        {kIpAddressPage,
         [&] {
             choose(selector("ipMode"), QStringLiteral("Static"));
             typeAddress(address("gateway"), QStringLiteral("10.13.0.1"));
         }},
        {kWebServerPage, [&] { widget<QCheckBox>("webSSL")->click(); }},
        {kTelnetServerPage, [&] { type(field("telnetPort"), QStringLiteral("2323")); }},
        {kSnmpAgentPage, [&] { type(field("readCommunity"), QStringLiteral("lab-read")); }},
        {kEmailPage, [&] { typeAddress(address("serverAddress"), QStringLiteral("10.13.0.25")); }},
        {kTimePage, [&] { type(field("timeZone"), QStringLiteral("2")); }},
        {kSyslogPage,
         [&] {
             typeAddress(address("syslogAddress"), QStringLiteral("10.13.0.44"));
             moveFocusTo(widget<QCheckBox>("SyslogEnable"));
         }},
        {kTimedEventsPage,
         [&] {
             choose(selector("timedEventSelect"), QStringLiteral("Add Event"));
             widget<QDateEdit>("timedEventDate")->setDate(QDate(2009, 7, 15));
             choose(selector("timedEventControl"), QStringLiteral("G - Lights"));
         }},
        {kAutoPingPage,
         [&] {
             choose(selector("autopingSelect"), QStringLiteral("3"));
             type(field("autopingFailCount"), QStringLiteral("12"));
         }},
    };
    QStringList allMarked;
    std::vector<int> allBoxes;
    for (const auto& step : steps) {
        const QString caption = QString::fromLatin1(kPageInfo[static_cast<std::size_t>(step.page)].caption);
        SCOPED_TRACE(caption.toStdString());
        activate(); // as the window is again once a selection dialog has closed
        pages()->requestPage(step.page);
        ASSERT_EQ(pages()->currentIndex(), step.page);
        EXPECT_FALSE(markedCaptions().contains(QStringLiteral("* ") + caption)) << "not marked before its change";
        step.edit();
        pages()->requestPage((step.page + 1) % kPageCount);
        ASSERT_EQ(pages()->currentIndex(), (step.page + 1) % kPageCount) << "the page is left";
        ASSERT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
        allMarked << QStringLiteral("* ") + caption;
        allBoxes.push_back(step.page + 1);
        EXPECT_EQ(markedCaptions(), allMarked);
        EXPECT_EQ(tickedBoxes(), allBoxes);
    }
    const TConfigRecord edited = working();

    // Saved, opened in a new window, and uploaded from there.
    action("Save1")->trigger();
    EXPECT_TRUE(markedCaptions().isEmpty());
    EXPECT_EQ(tickedBoxes(), allBoxes) << "saving leaves the boxes as they were";
    window.reset();
    openSetupWindow();
    activate();
    clickRow(QStringLiteral("Lab"));
    ASSERT_TRUE(waitIdle());
    prompts.chooseNextFile(filePath(savedName));
    action("Open1")->trigger();
    ASSERT_EQ(sectionBytesOf(working()), sectionBytesOf(edited));
    EXPECT_TRUE(markedCaptions().isEmpty());
    EXPECT_TRUE(tickedBoxes().empty()) << "an opened file ticks nothing";
    upload({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    EXPECT_EQ(prompts.texts(PromptKind::Information), QStringList{QStringLiteral("Upload Complete")});
    download();

    // Every change, and every other byte as the first download had it; the users' index bytes are the ones the
    // upload writes (each user record sent carries its slot, the first free slot too).
    TConfigRecord expected = first;
    setFieldText(expected.device.deviceName, QStringLiteral("Lab two"));
    setFieldText(expected.outlets[2].name, QStringLiteral("NAS"));
    expected.outlets[2].initialState = 3;
    setFieldText(expected.users[0].email, QStringLiteral("ops@example.org"));
    expected.users[1] = edited.users[1]; // the added user, with the page's defaults
    expected.version.userCount = 2;
    expected.groups[2] = edited.groups[2]; // the added group
    expected.version.groupCount = 3;
    expected.ip.ipMode = 0;
    setFieldText(expected.ip.gateway, QStringLiteral("10.13.0.1"));
    expected.web.webSSL = 1;
    expected.web.webPort = 443;
    expected.telnet.telnetPort = 2323;
    setFieldText(expected.snmp.readCommunity, QStringLiteral("lab-read"));
    setFieldText(expected.email.serverAddress, QStringLiteral("10.13.0.25"));
    expected.time.timeZone = 2;
    setFieldText(expected.syslog.syslogServer, QStringLiteral("10.13.0.44"));
    expected.events[0] = edited.events[0]; // named and timed by the clock when it was added
    expected.autoPing[2].failCount = 12;
    setUserIndexBytes(expected, 3);

    const TUserRecord& added = working().users[1];
    EXPECT_EQ(fieldText(added.name), QStringLiteral("NewUser2"));
    EXPECT_EQ(fieldText(added.password), QStringLiteral("pw2"));
    EXPECT_EQ(added.outletMask, 129) << "outlets 1 and 8";
    const TGroupRecord& group = working().groups[2];
    EXPECT_EQ(fieldText(group.name), QStringLiteral("Servers"));
    EXPECT_EQ(group.outletMask, 6) << "outlets 2 and 3";
    const TTimedEvent& event = working().events[0];
    EXPECT_EQ(fieldText(event.name), QStringLiteral("NewEvent1"));
    EXPECT_EQ(event.day, 15);
    EXPECT_EQ(event.month, 7);
    EXPECT_EQ(event.year, 109);
    EXPECT_EQ(event.applyTo, 9);
    EXPECT_EQ(sectionBytesOf(working()), sectionBytesOf(expected));
    EXPECT_EQ(sectionBytesOf(unit.configuration()), sectionBytesOf(expected));
    EXPECT_TRUE(markedCaptions().isEmpty());
    EXPECT_TRUE(tickedBoxes().empty());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
}

} // namespace
} // namespace relvo::test
