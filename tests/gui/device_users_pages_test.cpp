// The Device, Outlets, Users and Groups pages in the window, driven as a user drives them: typing into fields and
// leaving them, choosing list items, answering the questions and the Select Outlets / Select Groups dialogs. The
// tests check the record bytes, the tab marks and upload boxes, and what the window said.
#include "gui/dialogs/selection_dialogs.h"
#include "gui/pages/device_page.h"
#include "gui/pages/groups_page.h"
#include "gui/pages/outlets_page.h"
#include "gui/pages/users_page.h"
#include "gui/support/setup_fixture.h"
#include "storage/field_text.h"
#include "workflow/users_page_rules.h"

#include <QComboBox>
#include <QGroupBox>

#include <algorithm>
#include <cstring>

namespace relvo::test {
namespace {

// Catalogue entries the tests use: File > New's KM-PR20 (20 A, one inlet, no modem) and KM-PR20-M (with modem), and
// a two-inlet unit with modem.
constexpr int kPlainUnit = 2;
// The modem entry is the one used wherever the Country Code field or the user PIN field must be
// present; kPlainUnit shows neither of them.
constexpr int kModemUnit = 3;
// Only this entry shows the Main B box with its MainBHI and MainBLO fields, alongside the Country
// Code field it shares with kModemUnit.
constexpr int kTwoInletModemUnit = 7;

// Each test begins with start() or, in the table-driven leave test, with the same steps inline.
// The prompt log is cleared at the end of setup, so errors(), beeps() and informations() report
// only what the steps under test produced.
class FirstPagesTest : public SetupTest {
protected:
    // The window in Setup mode on a new configuration of catalogue entry key (File > New, then, for an entry the menu
    // does not offer, that entry's record adopted as a download would be), showing page.
    void start(int key, int page)
    {
        openSetupWindow();
        activate();
        // File > New runs first so the window holds a document; the adopt that follows then swaps
        // in the record for the wanted catalogue entry.
        newConfiguration(0);
        // Adopting replaces the working record with the catalogue entry's fresh record under the
        // name "Test". This lets any key be used, not only the ones File > New offers.
        window->document().adopt(relvo::newConfiguration(key, localClockNow()), QStringLiteral("Test"));
        // Reloads the active page so its widgets show the adopted record rather than the one File
        // > New made.
        window->LoadActivePage();
        showPage(page);
        // Anything said while opening and loading is dropped, so a test's first check on the log
        // starts from an empty list.
        prompts.clearLog();
    }
    // As a click on the page's tab does.
    void showPage(int page)
    {
        // A request can be refused, for example while a new user still lacks a password. The
        // assertion below therefore stops a test that expects the page to change but finds it
        // kept.
        pages()->requestPage(page);
        // An ASSERT inside a helper ends only the helper. The calling test goes on, with the
        // failure recorded.
        ASSERT_EQ(pages()->currentIndex(), page);
    }
    // A reference into the document's own record: writes through it change what the window holds,
    // with no page involved. That is how the tests create values no widget could produce.
    TConfigRecord& working() const { return window->document().working(); }
    QComboBox* list(const char* name) const { return widget<QComboBox>(name); }
    // Chooses the item with this text, as a click in the open list does.
    void choose(const char* listName, const QString& item)
    {
        QComboBox* box = list(listName);
        // findText gives -1 when no item has this text. The assertion then names the list and the
        // missing item.
        const int position = box->findText(item);
        ASSERT_GE(position, 0) << listName << " offers " << item.toStdString();
        // Setting the index emits the same change a click in the open list would, so the page's
        // handler runs, pseudo-entries such as Add User and Delete User included.
        box->setCurrentIndex(position);
    }
    QStringList items(const char* listName) const
    {
        // Texts in list order, including the separator and the Add/Delete pseudo-entries, so a
        // test can check exactly what the list offers.
        QStringList texts;
        QComboBox* box = list(listName);
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    // Puts the focus into the field (its predecessor's leave check runs first) and forgets what was said so far.
    void enter(QWidget* field)
    {
        // TabFocusReason makes the focus change look like a Tab to the page, so the previous
        // field's leave check runs as it would for a user.
        field->setFocus(Qt::TabFocusReason);
        // Lets the focus events, and any message the previous field's leave check raises, be
        // handled before the log is cleared.
        QCoreApplication::processEvents();
        // Clearing after the focus change keeps an earlier field's complaint out of the checks on
        // this field.
        prompts.clearLog();
    }
    // Replaces the field's text by typing, as type() does, after entering it.
    void retype(const char* name, const QString& text)
    {
        QLineEdit* f = field(name);
        enter(f);
        type(f, text);
    }
    // Tab to the next control and let the leave check run.
    static void tabAway(QWidget* from)
    {
        // The Tab goes to the field itself, so leaving it triggers the same focus-out check a
        // user's Tab would.
        QTest::keyClick(from, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    QStringList informations() const { return prompts.texts(PromptKind::Information); }
    int beeps() const { return prompts.count(PromptKind::Beep); }
    // Slots are zero-based, so userName(1) is the second user and userName(15) the sixteenth.
    QString userName(int slot) const { return fieldText(working().users[slot].name); }
    QString groupName(int slot) const { return fieldText(working().groups[slot].name); }

    // Adds users with "Add User" until count are in use; each gets a password, as the page asks before it is left.
    void addUsersUpTo(int count)
    {
        // Each Add User raises userCount by one, so the loop ends once count users exist. count
        // must stay within the sixteen slots the list offers.
        while (working().version.userCount < count) {
            choose("userSelect", QStringLiteral("Add User"));
            // A new user without a password keeps the page from being left, so each one gets "pw"
            // before the next Add User.
            type(field("userPassword"), QStringLiteral("pw"));
        }
    }
};

// ---- Every page

TEST_F(FirstPagesTest, ShowingAPageStoresMarksAndSaysNothingEvenForValuesNoListHolds)
{
    start(kTwoInletModemUnit, kDevicePage);
    TConfigRecord& rec = working();
    // None of these four values is an item in its list, so each list below is expected to show no
    // selection.
    rec.device.serialBaudRate = 1234;
    rec.device.cycleTime = 0;
    rec.outlets[0].initialState = 0;
    rec.users[0].role = 7;
    rec.version.userCount = 40;  // more than the slots
    rec.version.groupCount = 20; // likewise
    // Reloading makes the device page show the out-of-list values just written.
    window->LoadActivePage();
    // A byte snapshot of the whole record: merely showing pages must leave every byte as it was.
    const QByteArray before = wholeRecord(rec);
    const struct {
        int page;
        const char* list;
        int position;
    } cases[] = {{kDevicePage, "SerialBaudRate", -1},
                 {kOutletsPage, "initialStateCB", -1},
                 {kUsersPage, "userSelect", -1},
                 {kGroupsPage, "groupSelect", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        showPage(c.page);
        EXPECT_EQ(list(c.list)->currentIndex(), c.position);
    }
    // Counts past the slots still show sixteen users. Being at the limit, the list offers no Add
    // User, which is why two entries are added and not three.
    EXPECT_EQ(items("userSelect").size(), 16 + 2) << "sixteen users, the separator and Delete User";
    EXPECT_EQ(items("groupSelect").size(), 8 + 2) << "eight groups, the separator and Delete Group";
    // The empty text picks the first group, whose name is empty, showing that a nameless group can
    // still be chosen without storing anything.
    choose("groupSelect", QString()); // the first group (its name is empty)
    showPage(kUsersPage);
    choose("userSelect", QStringLiteral("admin"));
    // The role value 7 matches no role item, so the role list shows no selection instead of
    // guessing one.
    EXPECT_EQ(list("userRole")->currentIndex(), -1) << "a role outside the list shows no selection";
    EXPECT_EQ(wholeRecord(rec), before);
    EXPECT_TRUE(markedCaptions().isEmpty());
    EXPECT_TRUE(prompts.calls().empty());
}

// ---- Device

constexpr char kHigh20[] = "High Alarm must be between 0.0 and 20.0";

// One row of the leave table: the catalogue entry, the field, an optional value typed and left
// beforehand, the text typed, the message expected (or none), whether a beep sounds, and whether
// the focus is pulled back.
struct LeaveCase {
    int unit;
    const char* field;
    const char* before; // typed first and left, when given (the value the field held)
    const char* typed;
    const char* message; // nullptr: accepted
    bool beep;
    bool focusBack;
};

TEST_F(FirstPagesTest, DeviceFieldsAreCheckedWhenLeftAsTheTableSays)
{
    // Messages are compared exactly as the page words them. Country code 437 passes because it is
    // stored as its low eight bits, 437 − 256 = 181, the same as typing 181. An empty Console
    // Timeout passes when the field held 0 but not when it held 120.
    const LeaveCase cases[] = {
        {kPlainUnit, "DeviceName", nullptr, "", "Device Name requires a value", false, true},
        {kPlainUnit, "DeviceName", nullptr, "Rack 7", nullptr, false, false},
        {kPlainUnit, "CycleTime", nullptr, "", "Cycle Time must be beteen 1 and 99", true, true},
        {kPlainUnit, "CycleTime", nullptr, "0", "Cycle Time must be beteen 1 and 99", true, true},
        {kPlainUnit, "CycleTime", nullptr, "1", nullptr, false, false},
        {kPlainUnit, "CycleTime", nullptr, "99", nullptr, false, false},
        {kPlainUnit, "DelayTime", nullptr, "", "A delay time (0-99) must be entered!", true, false},
        {kPlainUnit, "DelayTime", nullptr, "0", nullptr, false, false},
        {kPlainUnit, "ConsoleTimeout", nullptr, "0", nullptr, false, false},
        {kPlainUnit, "ConsoleTimeout", nullptr, "29", "Console Timeout must be between 30 and 3600", true, true},
        {kPlainUnit, "ConsoleTimeout", nullptr, "3601", "Console Timeout must be between 30 and 3600", true, true},
        {kPlainUnit, "ConsoleTimeout", nullptr, "3600", nullptr, false, false},
        {kPlainUnit, "ConsoleTimeout", "0", "", nullptr, false, false},
        {kPlainUnit, "ConsoleTimeout", "120", "", "Console Timeout must be between 30 and 3600", true, true},
        {kModemUnit, "CountryCode", nullptr, "181", nullptr, false, false},
        {kModemUnit, "CountryCode", nullptr, "180", "Invalid Country Code. See manual for availabe codes", true, true},
        {kModemUnit, "CountryCode", nullptr, "437", nullptr, false, false},
        {kModemUnit, "CountryCode", nullptr, "", "'' is not a valid integer value", false, false},
        {kPlainUnit, "MainAHI", nullptr, "20.0", nullptr, false, false},
        {kPlainUnit, "MainAHI", nullptr, "20.1", kHigh20, true, true},
        {kPlainUnit, "MainAHI", nullptr, "", kHigh20, true, true},
        {kPlainUnit, "MainALO", nullptr, "20.1", "Low Alarm must be between 0.0 and 20.0", true, true},
        {kTwoInletModemUnit, "MainBHI", nullptr, "21", kHigh20, true, true},
        {kTwoInletModemUnit, "MainBLO", nullptr, "25", "Low Alarm must be between 0.0 and 20.0", true, true},
        {kPlainUnit, "MainAHiV", nullptr, "150", nullptr, false, false},
        {kPlainUnit, "MainAHiV", nullptr, "151", "High Alarm must be between 135 and 150", true, true},
        {kPlainUnit, "MainAHiV", nullptr, "134", "High Alarm must be between 135 and 150", true, true},
        {kPlainUnit, "MainALoV", nullptr, "89.9", "Low Alarm must be between 90 and 105", true, true},
        {kPlainUnit, "MainALoV", nullptr, "90", nullptr, false, false},
        {kPlainUnit, "MainALoV", nullptr, "105.1", "Low Alarm must be between 90 and 105", true, true},
    };
    // The window is opened once; each case adopts a fresh record, so a value from an earlier case
    // never reaches the next.
    openSetupWindow();
    activate();
    newConfiguration(0);
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.typed + "'");
        window->document().adopt(relvo::newConfiguration(c.unit, localClockNow()), QStringLiteral("Test"));
        window->LoadActivePage();
        QLineEdit* f = field(c.field);
        // The earlier value is typed and left first, so the case sees the field starting from that
        // value.
        if (c.before) {
            retype(c.field, QString::fromLatin1(c.before));
            tabAway(f);
        }
        retype(c.field, QString::fromLatin1(c.typed));
        tabAway(f);
        // errors() must hold exactly this one message, or nothing when the typed text is accepted.
        EXPECT_EQ(errors(), c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{});
        EXPECT_EQ(beeps(), c.beep ? 1 : 0);
        // Cases that refuse without focusBack, such as an empty Delay Time or Country Code, still
        // let the focus move on.
        if (c.focusBack)
            EXPECT_EQ(QApplication::focusWidget(), f) << "the focus comes back";
        else
            EXPECT_NE(QApplication::focusWidget(), f) << "the focus goes on";
        // Even a refused text stays in the field as typed; the check never rewrites it.
        EXPECT_EQ(f->text(), QString::fromLatin1(c.typed)) << "the text stays as typed";
    }
}

TEST_F(FirstPagesTest, DeviceChangesAreStoredAtTheirWidthAsTheyAreTyped)
{
    // The modem entry is needed here because Country Code is hidden on kPlainUnit.
    start(kModemUnit, kDevicePage);
    const TDeviceSettings& d = working().device;
    // The letter is refused as it is typed: one beep, the digits kept, and 42 stored immediately,
    // with no Tab needed.
    retype("CycleTime", QStringLiteral("4x2"));
    EXPECT_EQ(field("CycleTime")->text(), QStringLiteral("42"));
    EXPECT_EQ(beeps(), 1) << "the letter beeps and is dropped";
    EXPECT_EQ(d.cycleTime, 42);
    retype("MainAHI", QStringLiteral("1a2.5"));
    EXPECT_EQ(field("MainAHI")->text(), QStringLiteral("12.5"));
    EXPECT_EQ(float{d.mainAHighAlarm}, 12.5f);
    retype("CountryCode", QStringLiteral("437"));
    // 437 does not fit eight bits; 437 − 256 = 181 is what the record keeps.
    EXPECT_EQ(d.countryCode, 181) << "the low eight bits";
    retype("ConsoleTimeout", QStringLiteral("1800"));
    EXPECT_EQ(std::int16_t{d.consoleTimeout}, 1800);
    retype("DeviceName", QStringLiteral("Rack 7"));
    EXPECT_EQ(fieldText(d.deviceName), QStringLiteral("Rack 7"));
    // A name of 21 characters keeps 20: the field takes no more.
    retype("DeviceName", QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"));
    EXPECT_EQ(fieldText(d.deviceName), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    // The new configuration has the upload flag set; one click clears it, and 0 is stored.
    widget<QCheckBox>("UploadEnable")->click();
    EXPECT_EQ(d.uploadEnable, 0);
    choose("SerialBaudRate", QStringLiteral("9600"));
    EXPECT_EQ(std::uint32_t{d.serialBaudRate}, 9600u);
    // A high current alarm below the low one is not the page's business.
    retype("MainAHI", QStringLiteral("5"));
    retype("MainALO", QStringLiteral("18"));
    tabAway(field("MainALO"));
    EXPECT_TRUE(errors().isEmpty());
    // All changes on the Device page give a single mark on its tab and tick a single upload box.
    EXPECT_EQ(markedCaptions(), QStringList{QStringLiteral("* Device")});
    EXPECT_EQ(tickedBoxes(), std::vector<int>{1});
}

TEST_F(FirstPagesTest, RestoringADeviceValueRemovesTheMarkAndTheBaudRateFlagFollowsTheBaseline)
{
    start(kPlainUnit, kDevicePage);
    const QByteArray before = wholeRecord(working());
    retype("DeviceName", QStringLiteral("Other"));
    EXPECT_EQ(markedCaptions(), QStringList{QStringLiteral("* Device")});
    EXPECT_EQ(tickedBoxes(), std::vector<int>{1});
    // KM-PR20 is the plain unit's factory name. Typing it back makes the record equal the baseline
    // byte for byte, and the mark and upload tick go away: they follow the comparison with the
    // baseline, not a memory of edits.
    retype("DeviceName", QStringLiteral("KM-PR20"));
    EXPECT_TRUE(markedCaptions().isEmpty());
    EXPECT_TRUE(tickedBoxes().empty());
    EXPECT_EQ(wholeRecord(working()), before);

    // Baud rate changes are tracked separately; the flag is set while the stored rate differs from
    // the baseline's.
    choose("SerialBaudRate", QStringLiteral("9600"));
    EXPECT_TRUE(window->document().baudRateChanged());
    EXPECT_EQ(tickedBoxes(), std::vector<int>{1});
    // 115200 is the plain unit's baseline rate. Choosing it again clears the flag and, with no
    // other change, the mark too.
    choose("SerialBaudRate", QStringLiteral("115200"));
    EXPECT_FALSE(window->document().baudRateChanged());
    EXPECT_TRUE(markedCaptions().isEmpty());
}

TEST_F(FirstPagesTest, ShowingTheDevicePageAgainKeepsAnEarlierChangeMarkedAndInTheUpload)
{
    start(kPlainUnit, kDevicePage);
    choose("SerialBaudRate", QStringLiteral("9600"));
    retype("CycleTime", QStringLiteral("20"));
    // Leaving and returning reloads the page from the working record; the edits made before are
    // shown again.
    showPage(kOutletsPage);
    showPage(kDevicePage);
    EXPECT_EQ(field("CycleTime")->text(), QStringLiteral("20"));
    EXPECT_EQ(list("SerialBaudRate")->currentText(), QStringLiteral("9600"));
    // Typing the value shown again is no return to the baseline.
    retype("CycleTime", QStringLiteral("20"));
    EXPECT_EQ(markedCaptions(), QStringList{QStringLiteral("* Device")});
    EXPECT_TRUE(window->document().baudRateChanged());
    EXPECT_EQ(window->document().baseline().device.cycleTime, 10);
}

TEST_F(FirstPagesTest, TheDevicePageShowsWhatTheUnitHas)
{
    const struct {
        int unit;
        bool mainB, countryCode;
    } cases[] = {{kPlainUnit, false, false}, {kModemUnit, false, true}, {kTwoInletModemUnit, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        start(c.unit, kDevicePage);
        auto* page = widget<DevicePage>("DevicePage");
        // isVisibleTo(page) asks whether the widget would show within the page, whatever the
        // window's own state.
        EXPECT_EQ(widget<QGroupBox>("MainBBox")->isVisibleTo(page), c.mainB);
        EXPECT_EQ(field("MainBHI")->isVisibleTo(page), c.mainB);
        EXPECT_EQ(field("CountryCode")->isVisibleTo(page), c.countryCode);
        QStringList shownLabels;
        // Only visible labels with a buddy count, so the Country Code label's presence follows its
        // field.
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->isVisibleTo(page) && label->buddy())
                shownLabels << label->text();
        EXPECT_EQ(shownLabels.contains(QStringLiteral("Country Code:")), c.countryCode);
        // Every field has its label; the boxes are the ones the page names.
        QStringList boxes;
        // Titles appear in child order. The first and last "Main A" are the current box and the
        // voltage box, which share a title.
        for (QGroupBox* box : page->findChildren<QGroupBox*>())
            if (box->isVisibleTo(page))
                boxes << box->title();
        EXPECT_EQ(boxes, c.mainB ? QStringList({"Main A", "Main B", "Main A"}) : QStringList({"Main A", "Main A"}));
        // A screen reader tells the two "Main A" boxes apart by their names.
        QStringList spoken;
        for (QGroupBox* box : page->findChildren<QGroupBox*>())
            if (box->isVisibleTo(page))
                spoken << box->accessibleName();
        EXPECT_EQ(spoken, c.mainB
                              ? QStringList({"Current Alarm, Main A", "Current Alarm, Main B", "Voltage Alarm, Main A"})
                              : QStringList({"Current Alarm, Main A", "Voltage Alarm, Main A"}));
        EXPECT_EQ(field("MainAHI")->text(), QStringLiteral("20.0"));
        EXPECT_EQ(list("SerialBaudRate")->count(), 7);
        // Destroying the window lets the next case's start() open a fresh one on another unit.
        window.reset();
    }
}

TEST_F(FirstPagesTest, TabGoesThroughTheDeviceFieldsInReadingOrder)
{
    start(kTwoInletModemUnit, kDevicePage);
    const QStringList order{"DeviceName",     "CycleTime",      "DelayTime", "CountryCode", "UploadEnable",
                            "ConsoleTimeout", "SerialBaudRate", "MainAHI",   "MainALO",     "MainBHI",
                            "MainBLO",        "MainAHiV",       "MainALoV"};
    // Entering the first field clears the log, so any message below comes from the Tabs alone.
    enter(field("DeviceName"));
    QStringList visited{QApplication::focusWidget()->objectName()};
    // Starts at 1 because DeviceName is already recorded; each Tab then adds the next focused
    // widget's object name.
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited, order);
    // Each Tab also runs the leave check of the field left, so an empty log shows the factory
    // values pass all of them.
    EXPECT_TRUE(errors().isEmpty()) << "the factory values pass every check";
}

// ---- Outlets

TEST_F(FirstPagesTest, TheOutletListFollowsTheNameAsItIsTyped)
{
    start(kPlainUnit, kOutletsPage);
    EXPECT_EQ(list("outletSelect")->currentIndex(), 0) << "outlet 1 is shown first";
    EXPECT_EQ(field("outletName")->text(), fieldText(working().outlets[0].name));
    // The third outlet is chosen by its current name, making index 2 the row watched below.
    choose("outletSelect", fieldText(working().outlets[2].name));
    const QString old = field("outletName")->text();
    enter(field("outletName"));
    // Selecting everything and pressing Backspace empties the field, so the keys that follow type
    // the whole new name.
    field("outletName")->selectAll();
    QTest::keyClick(field("outletName"), Qt::Key_Backspace);
    QStringList seen;
    // After each key the list item for outlet 3 already shows the partial name, and the list stays
    // on it.
    for (const QChar c : QStringLiteral("NAS")) {
        QTest::keyClick(field("outletName"), c.toLatin1());
        seen << list("outletSelect")->itemText(2);
        EXPECT_EQ(list("outletSelect")->currentIndex(), 2);
    }
    EXPECT_EQ(seen, QStringList({"N", "NA", "NAS"}));
    EXPECT_EQ(fieldText(working().outlets[2].name), QStringLiteral("NAS"));
    EXPECT_EQ(markedCaptions(), QStringList{QStringLiteral("* Outlets")});
    EXPECT_EQ(tickedBoxes(), std::vector<int>{2});

    const QString oldState = list("initialStateCB")->currentText();
    // The "Off" item is stored as the value 3 in the outlet's initial state.
    choose("initialStateCB", QStringLiteral("Off"));
    EXPECT_EQ(working().outlets[2].initialState, 3);
    choose("initialStateCB", oldState);
    // Restoring both the state and the name returns the record to the baseline, so the Outlets
    // mark disappears.
    retype("outletName", old);
    EXPECT_TRUE(markedCaptions().isEmpty()) << "both values restored";

    // An empty outlet name is refused without a beep, and the focus is held in the field.
    retype("outletName", QString());
    tabAway(field("outletName"));
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Outlet Name requires a value")});
    EXPECT_EQ(beeps(), 0);
    EXPECT_EQ(QApplication::focusWidget(), field("outletName"));
}

// ---- Users

TEST_F(FirstPagesTest, AddUserNamesTheNewUserAfterTheCount)
{
    start(kPlainUnit, kUsersPage);
    // A new configuration has the single user admin, and nothing is selected at first.
    EXPECT_EQ(items("userSelect"), QStringList({"admin", "-", "Add User", "Delete User"}));
    EXPECT_EQ(list("userSelect")->currentIndex(), -1);
    choose("userSelect", QStringLiteral("Add User"));
    // The new user is named after the count it makes: 1 user plus 1 gives NewUser2 in slot 1, with
    // role User and an empty password.
    EXPECT_EQ(working().version.userCount, 2);
    EXPECT_EQ(userName(1), QStringLiteral("NewUser2"));
    EXPECT_EQ(field("UserName")->text(), QStringLiteral("NewUser2"));
    EXPECT_EQ(list("userRole")->currentText(), QStringLiteral("User"));
    EXPECT_EQ(field("userPassword")->text(), QString());
    EXPECT_EQ(items("userSelect"), QStringList({"admin", "NewUser2", "-", "Add User", "Delete User"}));
    EXPECT_EQ(list("userSelect")->currentIndex(), 1) << "the list stands on the new user";
    EXPECT_EQ(markedCaptions(), QStringList{QStringLiteral("* Users")});
    // A password is given so that the page can be left later on.
    type(field("userPassword"), QStringLiteral("pw"));

    // A user already called NewUser3: the next one is NewUser3(1).
    type(field("UserName"), QStringLiteral("NewUser3"));
    EXPECT_EQ(items("userSelect"), QStringList({"admin", "NewUser3", "-", "Add User", "Delete User"}));
    EXPECT_EQ(list("userSelect")->currentIndex(), 1);
    choose("userSelect", QStringLiteral("Add User"));
    EXPECT_EQ(userName(2), QStringLiteral("NewUser3(1)"));
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(FirstPagesTest, AddingUsersInARowShowsEachAndStoresWhatIsTyped)
{
    start(kPlainUnit, kUsersPage);
    // Three users: admin, NewUser2 and NewUser3, the last one shown in the list.
    addUsersUpTo(3);
    EXPECT_EQ(list("userSelect")->currentText(), QStringLiteral("NewUser3"));
    type(field("UserName"), QStringLiteral("Night shift"));
    EXPECT_EQ(userName(2), QStringLiteral("Night shift"));
    // The password typed by addUsersUpTo stays in the slot even after the name changes.
    EXPECT_EQ(fieldText(working().users[2].password), QStringLiteral("pw"));

    // Sixteen users: Add User is no longer offered, Delete User still is.
    addUsersUpTo(16);
    EXPECT_EQ(userName(15), QStringLiteral("NewUser16"));
    EXPECT_EQ(list("userSelect")->currentText(), QStringLiteral("NewUser16"));
    EXPECT_FALSE(items("userSelect").contains(QStringLiteral("Add User")));
    EXPECT_EQ(items("userSelect").back(), QStringLiteral("Delete User"));
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(FirstPagesTest, DeletingAUserMovesTheLaterOnesDown)
{
    start(kPlainUnit, kUsersPage);
    addUsersUpTo(3);
    // The third user gets an email address so its record differs from the others and its move can
    // be recognised by its bytes.
    type(field("userEmail"), QStringLiteral("third@example.org"));
    const TUserRecord third = working().users[2];
    choose("userSelect", QStringLiteral("NewUser2"));

    // No keeps everything, and the list goes back to the user shown.
    prompts.answerNext(false);
    // The question names the user shown; answering No leaves the count at 3 and the list on
    // NewUser2.
    choose("userSelect", QStringLiteral("Delete User"));
    EXPECT_EQ(prompts.texts(PromptKind::Question), QStringList{QStringLiteral("Delete user NewUser2 ?")});
    EXPECT_EQ(working().version.userCount, 3);
    EXPECT_EQ(list("userSelect")->currentText(), QStringLiteral("NewUser2"));

    prompts.answerNext(true);
    choose("userSelect", QStringLiteral("Delete User"));
    EXPECT_EQ(working().version.userCount, 2);
    // Deletion shifts each later slot down by one, so slot 1 now holds the third user's bytes
    // exactly.
    EXPECT_EQ(std::memcmp(&working().users[1], &third, sizeof third), 0) << "the third user moved into slot 1";
    // The slot after the last user in use, offset users + 2 × record size, is cleared to all
    // zeros.
    EXPECT_EQ(wholeRecord(working()).mid(offsetof(TConfigRecord, users) + 2 * sizeof(TUserRecord), sizeof(TUserRecord)),
              QByteArray(sizeof(TUserRecord), '\0'))
        << "slot 2 is zero";
    EXPECT_EQ(items("userSelect"), QStringList({"admin", "NewUser3", "-", "Add User", "Delete User"}));
    // After a deletion no user is shown, and the fields are empty.
    EXPECT_EQ(list("userSelect")->currentIndex(), -1);
    EXPECT_EQ(field("UserName")->text(), QString());

    // Nothing shown: Delete User does nothing.
    choose("userSelect", QStringLiteral("Delete User"));
    EXPECT_EQ(working().version.userCount, 2);
    // With no user shown, Delete User asks nothing, so the count stays at the two questions asked
    // before.
    EXPECT_TRUE(prompts.calls(PromptKind::Question).size() == 2) << "no third question";
}

TEST_F(FirstPagesTest, TheLastUserStays)
{
    start(kPlainUnit, kUsersPage);
    choose("userSelect", QStringLiteral("admin"));
    const QByteArray before = wholeRecord(working());
    choose("userSelect", QStringLiteral("Delete User"));
    // The refusal comes before any question, so nothing is asked and no byte of the record
    // changes.
    EXPECT_EQ(errors(), QStringList{QStringLiteral("The last user cannot be deleted")});
    EXPECT_EQ(prompts.count(PromptKind::Question), 0) << "nothing is asked";
    EXPECT_EQ(wholeRecord(working()), before);
    EXPECT_EQ(list("userSelect")->currentText(), QStringLiteral("admin"));
    EXPECT_EQ(field("UserName")->text(), QStringLiteral("admin"));
}

TEST_F(FirstPagesTest, TheSeparatorIsNoChoice)
{
    start(kPlainUnit, kUsersPage);
    choose("userSelect", QStringLiteral("admin"));
    // The "-" item cannot be chosen: a message and a beep, then no selection and empty user
    // fields.
    choose("userSelect", QStringLiteral("-"));
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Invalid selection")});
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(list("userSelect")->currentIndex(), -1);
    for (const char* name : {"UserName", "userPassword", "userEmail", "userPin"})
        EXPECT_EQ(field(name)->text(), QString()) << name;
    EXPECT_EQ(list("userRole")->currentIndex(), -1);
    EXPECT_FALSE(widget<QCheckBox>("userSendMail")->isChecked());
    // Typing now stores nothing.
    const QByteArray before = wholeRecord(working());
    // With no user designated, typing into the name field writes to no slot; the record bytes stay
    // the same.
    type(field("UserName"), QStringLiteral("ghost"));
    EXPECT_EQ(wholeRecord(working()), before);
    // And the selection buttons say so.
    button("Button5")->click();
    button("selectGroupBTN")->click();
    EXPECT_EQ(informations(), QStringList({"No User Selected !", "There are no groups to choose from."}));
}

TEST_F(FirstPagesTest, UserNamesAreCheckedWhenLeft)
{
    const struct {
        const char* typed;
        const char* message;
        bool beep;
    } cases[] = {
        {"admin", "User admin already exists\nPlease enter a different user name", true},
        {"", "User Name requires a value", false},
        {"NewUser2", nullptr, false}, // its own name
        {"Admin", nullptr, false},    // another case
    };
    start(kPlainUnit, kUsersPage);
    // Two users, with NewUser2 shown, so each case edits slot 1.
    addUsersUpTo(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        retype("UserName", QString::fromLatin1(c.typed));
        tabAway(field("UserName"));
        EXPECT_EQ(errors(), c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{});
        EXPECT_EQ(beeps(), c.beep ? 1 : 0);
        EXPECT_EQ(QApplication::focusWidget() == field("UserName"), c.message != nullptr);
        // A refused name is still stored as typed; only the focus is held back.
        EXPECT_EQ(userName(1), QString::fromLatin1(c.typed)) << "stored as typed";
    }
}

TEST_F(FirstPagesTest, ThePinIsShownWithAModemAndChecked)
{
    start(kPlainUnit, kUsersPage);
    auto* page = widget<UsersPage>("UsersPage");
    EXPECT_FALSE(field("userPin")->isVisibleTo(page));
    // The window is closed so the modem unit below starts fresh.
    window.reset();

    const struct {
        const char* typed;
        bool refused;
    } cases[] = {{"123", true}, {"1234", false}, {"", false}, {"0123456789", false}};
    start(kModemUnit, kUsersPage);
    EXPECT_TRUE(field("userPin")->isVisibleTo(widget<UsersPage>("UsersPage")));
    choose("userSelect", QStringLiteral("admin"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case first gives the PIN field a different value. The following retype clears the
        // log, so the beep for the letter does not count.
        retype("userPin", QString::fromLatin1("12a"));
        retype("userPin", QString::fromLatin1(c.typed));
        tabAway(field("userPin"));
        // Only a non-empty PIN shorter than 4 characters is refused here. An empty PIN and one of
        // 10 digits both pass.
        EXPECT_EQ(errors(),
                  c.refused ? QStringList{"The Pin Number must be between 4 and 10 characters"} : QStringList{});
        EXPECT_EQ(beeps(), c.refused ? 1 : 0);
        EXPECT_EQ(QApplication::focusWidget() == field("userPin"), c.refused);
        EXPECT_EQ(fieldText(working().users[0].pin), QString::fromLatin1(c.typed));
    }
}

TEST_F(FirstPagesTest, TheUserFieldsStoreIntoTheUserShown)
{
    start(kPlainUnit, kUsersPage);
    addUsersUpTo(2);
    choose("userRole", QStringLiteral("Admin"));
    type(field("userEmail"), QStringLiteral("ops@example.org"));
    widget<QCheckBox>("userSendMail")->click();
    const TUserRecord& u = working().users[1];
    // The Admin role item is stored as 1.
    EXPECT_EQ(u.role, 1);
    EXPECT_EQ(fieldText(u.email), QStringLiteral("ops@example.org"));
    EXPECT_EQ(u.sendMail, 1);
    EXPECT_EQ(fieldText(u.password), QStringLiteral("pw"));
    // The first user is shown as it is.
    choose("userSelect", QStringLiteral("admin"));
    EXPECT_EQ(field("userEmail")->text(), QString());
    EXPECT_EQ(list("userRole")->currentText(), QStringLiteral("Admin"));
    // Selecting admin shows its own record: no email, the Admin role and the factory password.
    EXPECT_EQ(field("userPassword")->text(), QString::fromLatin1(kFactoryPassword));
}

TEST_F(FirstPagesTest, SelectOutletsGivesTheUserTheOutletsTicked)
{
    start(kPlainUnit, kUsersPage);
    addUsersUpTo(2);
    // Renaming outlet 8 in the record shows up as the dialog's eighth caption.
    setFieldText(working().outlets[7].name, QStringLiteral("Printer"));
    QStringList captions;
    // The dialog's answer, the boxes to tick and the way to close it, is arranged before the click
    // that opens it. The callback inspects the dialog while it is open.
    answerSelection({1, 8}, Close::OkButton, [&](SelectionDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Outlets"));
        for (int n = 1; n <= 8; ++n) {
            captions << dialog.CheckBox(n)->text();
            EXPECT_FALSE(dialog.CheckBox(n)->isChecked()) << "a new user switches nothing";
        }
    });
    button("Button5")->click();
    // Boxes 1 and 8 are bits 0 and 7: 1 + 128 = 129.
    EXPECT_EQ(working().users[1].outletMask, 129);
    EXPECT_EQ(captions.size(), 8);
    EXPECT_EQ(captions.back(), QStringLiteral("Printer"));
    EXPECT_EQ(markedCaptions(), QStringList{QStringLiteral("* Users")});

    // Shown again, the boxes say 129; Cancel or Escape keeps it, Return takes the boxes.
    std::vector<bool> shown;
    answerSelection({2}, Close::CancelButton, [&](SelectionDialog& dialog) {
        for (int n = 1; n <= 8; ++n)
            shown.push_back(dialog.CheckBox(n)->isChecked());
    });
    button("Button5")->click();
    // The stored 129 is shown again as boxes 1 and 8 ticked.
    EXPECT_EQ(shown, std::vector<bool>({true, false, false, false, false, false, false, true}));
    EXPECT_EQ(working().users[1].outletMask, 129);
    answerSelection({3}, Close::EscapeKey);
    button("Button5")->click();
    EXPECT_EQ(working().users[1].outletMask, 129);
    answerSelection({3}, Close::ReturnKey);
    button("Button5")->click();
    // Return takes the ticked boxes, so box 3 alone gives bit 2, the value 4.
    EXPECT_EQ(working().users[1].outletMask, 4);
}

TEST_F(FirstPagesTest, SelectGroupsShowsTheNamedGroupsAndKeepsTheOthers)
{
    start(kPlainUnit, kUsersPage);
    choose("userSelect", QStringLiteral("admin"));
    // A new configuration has no named group, so only the information is shown.
    button("selectGroupBTN")->click();
    EXPECT_EQ(informations(), QStringList{QStringLiteral("There are no groups to choose from.")});

    // Groups in slots 0 and 2 (slot 1 without a name); the administrator has every group (255).
    setFieldText(working().groups[0].name, QStringLiteral("Web"));
    setFieldText(working().groups[2].name, QStringLiteral("Lights"));
    // Setting the count to 3 makes slots 0 to 2 groups; the dialog shows only those with a name.
    working().version.groupCount = 3;
    QStringList shownCaptions;
    answerSelection({3}, Close::OkButton, [&](SelectionDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Groups"));
        for (int n = 1; n <= 8; ++n)
            if (dialog.CheckBox(n)->isVisible()) {
                shownCaptions << dialog.CheckBox(n)->text();
                EXPECT_TRUE(dialog.CheckBox(n)->isChecked());
            }
    });
    // Only boxes 1 and 3 are visible. Both start ticked because the mask is 255.
    button("selectGroupBTN")->click();
    EXPECT_EQ(shownCaptions, QStringList({"Web", "Lights"}));
    // Box 1 cleared, box 3 kept; the hidden slots keep their bits.
    EXPECT_EQ(working().users[0].groupMask, 0xFE);
    // The pure rule gives the same mask from the three box states and the old mask 0xFF.
    EXPECT_EQ(working().users[0].groupMask, selectedGroupMask(working(), BoxChecks{false, false, true}, 0xFF));
    EXPECT_EQ(markedCaptions(), QStringList{QStringLiteral("* Users")});
}

TEST_F(FirstPagesTest, ANewUserNeedsAPasswordBeforeThePageIsLeftAndRestoringRemovesTheMark)
{
    start(kPlainUnit, kUsersPage);
    choose("userSelect", QStringLiteral("Add User"));
    // The page refuses to be left: the new user has no password. It stays on Users with the focus
    // in the password field.
    pages()->requestPage(kGroupsPage);
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Password requires a value")});
    EXPECT_EQ(pages()->currentIndex(), kUsersPage);
    EXPECT_EQ(QApplication::focusWidget(), field("userPassword"));

    prompts.answerNext(true);
    // Deleting the new user brings back the baseline's single user, so the mark and the upload
    // tick go away.
    choose("userSelect", QStringLiteral("Delete User"));
    EXPECT_EQ(working().version.userCount, 1);
    EXPECT_TRUE(markedCaptions().isEmpty()) << "the users are the baseline's again";
    EXPECT_TRUE(tickedBoxes().empty());
    // With no passwordless user left, the Groups page can be shown.
    pages()->requestPage(kGroupsPage);
    EXPECT_EQ(pages()->currentIndex(), kGroupsPage);
}

TEST_F(FirstPagesTest, AClickOnATabLeavesTheNameFieldBeforeThePasswordRuleIsAsked)
{
    // A new user without a password, its name field holding the focus: the name's own refusal comes first and keeps
    // the page and the focus; a name that passes leaves the password rule to refuse.
    const struct {
        const char* typed;
        QStringList said;
        const char* focus;
    } cases[] = {
        {"admin", {"beep", "User admin already exists\nPlease enter a different user name"}, "UserName"},
        {"", {"User Name requires a value"}, "UserName"},
        {"Night shift", {"Password requires a value"}, "userPassword"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        start(kPlainUnit, kUsersPage);
        choose("userSelect", QStringLiteral("Add User"));
        retype("UserName", QString::fromLatin1(c.typed));
        ASSERT_EQ(QApplication::focusWidget(), field("UserName"));
        // A click on the Groups tab first takes the focus from the name field, so the name's leave
        // check runs before the page rule for the password.
        clickTab(kGroupsPage);
        QStringList said;
        for (const auto& call : prompts.calls())
            said << (call.kind == PromptKind::Beep ? QStringLiteral("beep") : call.text);
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(pages()->currentIndex(), kUsersPage) << "the page is kept";
        EXPECT_EQ(QApplication::focusWidget(), field(c.focus));
        // Whatever is refused, the name is stored in slot 1 as typed.
        EXPECT_EQ(userName(1), QString::fromLatin1(c.typed)) << "the name is stored as typed";
        // Each case needs a fresh window with a new user that still lacks a password.
        window.reset();
    }

    // A name that passes and a password given: the page is left, and nothing is said.
    start(kPlainUnit, kUsersPage);
    choose("userSelect", QStringLiteral("Add User"));
    // With a password given and a name that passes, nothing blocks the tab click.
    type(field("userPassword"), QStringLiteral("pw"));
    retype("UserName", QStringLiteral("Night shift"));
    clickTab(kGroupsPage);
    EXPECT_EQ(pages()->currentIndex(), kGroupsPage);
    EXPECT_TRUE(prompts.calls().empty());
}

// ---- Groups

TEST_F(FirstPagesTest, GroupsAreAddedDeletedAndNamedAfterTheCount)
{
    start(kPlainUnit, kGroupsPage);
    // With no groups there is nothing to delete, so only "--" and Add Group are offered.
    EXPECT_EQ(items("groupSelect"), QStringList({"--", "Add Group"})) << "nothing to delete";
    choose("groupSelect", QStringLiteral("Add Group"));
    // Group names use the count before adding: zero groups gives NewGroup0 in slot 0.
    EXPECT_EQ(groupName(0), QStringLiteral("NewGroup0"));
    EXPECT_EQ(list("groupSelect")->currentText(), QStringLiteral("NewGroup0"));
    EXPECT_EQ(field("groupName")->text(), QStringLiteral("NewGroup0"));
    EXPECT_EQ(markedCaptions(), QStringList{QStringLiteral("* Groups")});
    choose("groupSelect", QStringLiteral("Add Group"));
    EXPECT_EQ(groupName(1), QStringLiteral("NewGroup1"));
    EXPECT_EQ(items("groupSelect"), QStringList({"NewGroup0", "NewGroup1", "--", "Add Group", "Delete Group"}));

    // Deleting NewGroup0 and adding again gives a second NewGroup1, which the name check finds.
    choose("groupSelect", QStringLiteral("NewGroup0"));
    prompts.answerNext(true);
    // Deleting slot 0 moves NewGroup1 down into it and leaves nothing shown.
    choose("groupSelect", QStringLiteral("Delete Group"));
    EXPECT_EQ(prompts.texts(PromptKind::Question), QStringList{QStringLiteral("Delete group NewGroup0 ?")});
    EXPECT_EQ(working().version.groupCount, 1);
    EXPECT_EQ(groupName(0), QStringLiteral("NewGroup1"));
    EXPECT_EQ(field("groupName")->text(), QString());
    EXPECT_EQ(list("groupSelect")->currentIndex(), -1);
    // The count is 1 again, so the new group is also called NewGroup1, a duplicate.
    choose("groupSelect", QStringLiteral("Add Group"));
    EXPECT_EQ(groupName(1), QStringLiteral("NewGroup1"));
    // Entering and leaving the untouched name field is enough for its leave check to find the
    // duplicate.
    enter(field("groupName"));
    tabAway(field("groupName"));
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Group NewGroup1 is already used\nPlease select a different one")});
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(QApplication::focusWidget(), field("groupName"));

    // Eight groups: Add Group is no longer offered.
    type(field("groupName"), QStringLiteral("Lights"));
    while (working().version.groupCount < 8)
        choose("groupSelect", QStringLiteral("Add Group"));
    EXPECT_FALSE(items("groupSelect").contains(QStringLiteral("Add Group")));
    EXPECT_EQ(items("groupSelect").back(), QStringLiteral("Delete Group"));
}

TEST_F(FirstPagesTest, DeletingAGroupNamesTheRulesThatWillActOnNothingAndMarksTheirPages)
{
    start(kPlainUnit, kGroupsPage);
    choose("groupSelect", QStringLiteral("Add Group"));
    type(field("groupName"), QStringLiteral("Racks"));
    choose("groupSelect", QStringLiteral("Add Group"));
    type(field("groupName"), QStringLiteral("Lab"));
    choose("groupSelect", QStringLiteral("Add Group"));
    type(field("groupName"), QStringLiteral("Phones"));
    // A user of Lab and Phones, AutoPing rules 2 and 3 on Lab and rule 4 on Phones, taken as the baseline.
    working().users[0].groupMask = 0b110;
    working().autoPing[1].applyTo = 9;
    working().autoPing[2].applyTo = 9;
    working().autoPing[3].applyTo = 10;
    // The setup becomes the baseline, and marks, upload boxes and the log are cleared, so only the
    // deletion's effects are measured.
    window->document().takeAsBaseline();
    window->ClearPageMarks();
    uploadDialog()->UncheckSection(UploadDialog::kAllSections);
    window->LoadActivePage();
    prompts.clearLog();

    choose("groupSelect", QStringLiteral("Lab"));
    prompts.answerNext(true);
    choose("groupSelect", QStringLiteral("Delete Group"));
    // The question names the rules by number from 1, so entries 1 and 2 are rules 2 and 3.
    EXPECT_EQ(prompts.texts(PromptKind::Question),
              QStringList{QStringLiteral(
                  "Delete group Lab ?\nAutoPing rules 2 and 3 act on this group and will act on nothing.")});
    EXPECT_EQ(items("groupSelect"), QStringList({"Racks", "Phones", "--", "Add Group", "Delete Group"}));
    // Lab's bit is removed and Phones' bit moves from bit 2 to bit 1: 0b110 becomes 0b10.
    EXPECT_EQ(working().users[0].groupMask, 0b10) << "Phones, now slot 1";
    // Rules that targeted the deleted group now hold -1.
    EXPECT_EQ(std::int16_t{working().autoPing[1].applyTo}, -1);
    EXPECT_EQ(std::int16_t{working().autoPing[2].applyTo}, -1);
    // Phones moved from slot 2 to slot 1, so its rule now reads 8 + 1 = 9.
    EXPECT_EQ(std::int16_t{working().autoPing[3].applyTo}, 9) << "still Phones";
    // Every page whose section the deletion changed is marked and goes with the upload, not only Groups.
    EXPECT_EQ(markedCaptions(),
              (QStringList{QStringLiteral("* Users"), QStringLiteral("* Groups"), QStringLiteral("* AutoPing")}));
    // Each page whose section changed gets its own upload box, numbered page index plus one.
    EXPECT_EQ(tickedBoxes(), (std::vector<int>{kUsersPage + 1, kGroupsPage + 1, kAutoPingPage + 1}));
}

TEST_F(FirstPagesTest, AGroupATimedEventActsOnIsNotDeletedAndNothingIsAsked)
{
    start(kPlainUnit, kGroupsPage);
    choose("groupSelect", QStringLiteral("Add Group"));
    type(field("groupName"), QStringLiteral("Racks"));
    setText(working().events[0].name, "Nightly");
    // 8 plus slot 0 targets Racks, the only group.
    working().events[0].applyTo = 8;
    window->LoadActivePage();
    const QByteArray before = wholeRecord(working());
    prompts.clearLog();

    choose("groupSelect", QStringLiteral("Racks"));
    choose("groupSelect", QStringLiteral("Delete Group"));
    // The timed-event check refuses before any question is asked, and the record stays as it was.
    EXPECT_EQ(prompts.count(PromptKind::Question), 0);
    EXPECT_EQ(errors(),
              QStringList{QStringLiteral(
                  "Group Racks cannot be deleted: the timed event Nightly acts on it\nGive it another target first")});
    EXPECT_EQ(wholeRecord(working()), before);
    EXPECT_EQ(list("groupSelect")->currentText(), QStringLiteral("Racks")) << "the list stays on the group shown";
}

TEST_F(FirstPagesTest, TheWheelOverTheGroupSelectorStopsBeforeAddAndDelete)
{
    start(kPlainUnit, kGroupsPage);
    choose("groupSelect", QStringLiteral("Add Group"));
    choose("groupSelect", QStringLiteral("Add Group"));
    ASSERT_EQ(working().version.groupCount, 2);
    const QByteArray before = wholeRecord(working());
    QComboBox* select = list("groupSelect");
    choose("groupSelect", QStringLiteral("NewGroup1"));
    prompts.clearLog();
    // Down from the last group: "--" leaves the list without a selection, so the next step is no pseudo-entry.
    turnWheel(select, -1);
    EXPECT_EQ(select->currentIndex(), -1);
    // Landing on "--" leaves no group shown, so the name field is emptied.
    EXPECT_EQ(field("groupName")->text(), QString());
    // Down from no selection: the first group.
    turnWheel(select, -1);
    EXPECT_EQ(select->currentText(), QStringLiteral("NewGroup0"));
    EXPECT_EQ(field("groupName")->text(), QStringLiteral("NewGroup0"));
    // However far the wheel turns, no group is added or deleted and nothing is asked.
    turnWheel(select, -10);
    turnWheel(select, 10);
    EXPECT_EQ(wholeRecord(working()), before);
    EXPECT_EQ(prompts.count(PromptKind::Question), 0);
}

TEST_F(FirstPagesTest, GroupNamesAreStoredAndCheckedAsTyped)
{
    start(kPlainUnit, kGroupsPage);
    choose("groupSelect", QStringLiteral("Add Group"));
    // The name is stored and the list item renamed as the keys are typed.
    type(field("groupName"), QStringLiteral("Racks"));
    EXPECT_EQ(groupName(0), QStringLiteral("Racks"));
    EXPECT_EQ(list("groupSelect")->currentText(), QStringLiteral("Racks"));
    // An empty group name is refused without a beep, and the focus is held.
    retype("groupName", QString());
    tabAway(field("groupName"));
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Group Name requires a value")});
    EXPECT_EQ(beeps(), 0);
    EXPECT_EQ(QApplication::focusWidget(), field("groupName"));

    // No group designated: the name field stores nothing, Delete Group asks nothing.
    choose("groupSelect", QStringLiteral("--"));
    const QByteArray before = wholeRecord(working());
    type(field("groupName"), QStringLiteral("ghost"));
    choose("groupSelect", QStringLiteral("Delete Group"));
    EXPECT_EQ(wholeRecord(working()), before);
    EXPECT_EQ(prompts.count(PromptKind::Question), 0);
}

TEST_F(FirstPagesTest, AGroupsOutletsAreChosenInSelectOutlets)
{
    start(kPlainUnit, kGroupsPage);
    choose("groupSelect", QStringLiteral("--"));
    // With no group designated, the button only reports information.
    button("groupSelectOutletBTN")->click();
    EXPECT_EQ(informations(), QStringList{QStringLiteral("No Group Selected !")});

    // After the second Add Group the list stands on slot 1, so the dialog edits that group alone.
    choose("groupSelect", QStringLiteral("Add Group"));
    choose("groupSelect", QStringLiteral("Add Group"));
    QStringList captions;
    answerSelection({1, 8}, Close::OkButton, [&](SelectionDialog& dialog) {
        for (int n = 1; n <= 8; ++n)
            captions << dialog.CheckBox(n)->text();
    });
    button("groupSelectOutletBTN")->click();
    // Boxes 1 and 8 give 1 + 128 = 129 for the shown group, while the other group keeps 0.
    EXPECT_EQ(working().groups[1].outletMask, 129);
    EXPECT_EQ(working().groups[0].outletMask, 0);
    // The dialog's captions are the ones outletBoxCaptions derives from the record.
    const std::array<QString, 8> names = outletBoxCaptions(working());
    EXPECT_EQ(captions, QStringList(names.begin(), names.end()));
    // Cancel keeps the mask.
    answerSelection({2}, Close::CancelButton);
    button("groupSelectOutletBTN")->click();
    EXPECT_EQ(working().groups[1].outletMask, 129);
}

} // namespace
} // namespace relvo::test
