// The control session in the window, against simulated units on 127.0.12.1-39: a list click with and without
// stored credentials, the keyboard doing the same, the outlet rows and meters, On with a mask, polling while an
// outlet is transient, the energy reset, Login refused or invalid, units that cannot be reached or stay silent,
// the one-exchange rule (clicks, Login, Discover and the timer during a run), the swallowed activation click and
// closing the window during an exchange.
#include "gui/support/window_fixture.h"
#include "gui/window_style.h"
#include "workflow/control_panel.h"

#include <QPushButton>

namespace relvo::test {
namespace {

class ControlWindowTest : public WindowTest {
protected:
    // Looks up the label named "status" plus the zero-based outlet index, built as Latin-1 bytes
    // because widget() takes a C string; the label for index i belongs to the box captioned
    // "Outlet" i+1.
    QLabel* statusPanel(int i) const
    {
        return widget<QLabel>(QStringLiteral("status%1").arg(i).toLatin1().constData());
    }
    // Same lookup for the tick box of outlet i, named "outletCB" plus the index; the tests use
    // indexes 0 to 7.
    QCheckBox* outletBox(int i) const
    {
        return widget<QCheckBox>(QStringLiteral("outletCB%1").arg(i).toLatin1().constData());
    }
    // A click on the box itself, as a user ticks it.
    static void tick(QCheckBox* box)
    {
        // Clicks at half the box height from its top-left corner, inside the indicator rather than
        // the centre of the caption; a box 20 pixels high is clicked at (10, 10). A box already
        // ticked would be unticked by this click and fail the check below.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    }
    // Exchanges that are slow on purpose must not meet the reply bound.
    static WindowOptions patientOptions()
    {
        // Only the reply bound is raised, to 5000 ms, so units delayed by 700 or 800 ms still
        // answer in time instead of being reported as silent.
        WindowOptions o = quickOptions();
        o.controlTimings.replyMs = 5000;
        return o;
    }
    // One unit at 127.0.12.n listed as "Rack" with its credentials, clicked: the window shows its panel.
    void showListedUnit(int n, SimUnitOptions options = {})
    {
        // The unit runs and the list is written before the window opens, so the window reads the
        // entry on opening. A failed ASSERT here returns only from this helper, not from the
        // calling test.
        startUnit(n, options);
        writeList({withAdmin({QStringLiteral("Rack"), windowTestAddress(n), n})});
        openWindow();
        activate();
        clickRow(QStringLiteral("Rack"));
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(window->mode(), MainWindow::Mode::Control);
    }
    // Visibility is judged relative to the control panel, so this reports whether the outlet
    // controls are shown on it, whether or not the panel itself is on screen.
    bool controlsShown() const { return widget("theControls")->isVisibleTo(widget("theControlPanel")); }
    static SimUnitOptions slow(int replyDelayMs)
    {
        // Options that differ from the defaults only in the delay before each reply.
        SimUnitOptions o;
        o.faults.replyDelayMs = replyDelayMs;
        return o;
    }
    // A unit with a slow answer and a listed entry with credentials, and a second, quick one.
    void twoListedUnits(int slowN, int quickN, int delayMs)
    {
        // The slow unit is started first, so it is units[0] and the quick one units[1], as the
        // tests index them.
        startUnit(slowN, slow(delayMs));
        startUnit(quickN);
        writeList({withAdmin({QStringLiteral("Slow"), windowTestAddress(slowN), slowN}),
                   withAdmin({QStringLiteral("Quick"), windowTestAddress(quickN), quickN})});
    }
};

TEST_F(ControlWindowTest, AListClickWithStoredCredentialsQueriesTheUnitAndShowsItsOutlets)
{
    SimUnitOptions rack = named(QStringLiteral("Rack"));
    rack.control.presentMask = 0xDB; // outlets 3 and 6 not fitted
    rack.control.onMask = 0x09;      // outlets 1 and 4 on
    startUnit(1, rack);
    SimUnitOptions twin = named(QStringLiteral("Twin"));
    twin.model = 6; // two inlets, two meters
    startUnit(2, twin);
    // Rack is written with its new mark set, which the click is expected to clear both in the file
    // and in the list row.
    writeList({withAdmin({QStringLiteral("Rack"), windowTestAddress(1), 1, {}, {}, true}),
               withAdmin({QStringLiteral("Twin"), windowTestAddress(2), 2})});
    openWindow();
    activate();

    clickRow(QStringLiteral("Rack"));
    // Checked before waiting: the click only starts the query, and the gate stays busy until the
    // reply is handled.
    EXPECT_TRUE(window->gate().isBusy());
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
    EXPECT_EQ(window->mode(), MainWindow::Mode::Control);
    EXPECT_TRUE(controlsShown());
    EXPECT_EQ(field("ipDisplay")->text(), windowTestAddress(1));
    EXPECT_EQ(fileEntries()[0].newMark, 0) << "the click cleared the new mark";
    EXPECT_FALSE(row(QStringLiteral("Rack")).data(kNewMarkRole).toBool());

    // Shown outlets are packed upward; hidden ones are not shown at all.
    const struct {
        bool shown;
        int rowIndex;
        const char* caption;
        std::uint32_t colour;
    } outlets[] = {{true, 0, "On", kColourLightGreen}, {true, 1, "Off", kColourSilver}, {false, 0, "", 0},
                   {true, 2, "On", kColourLightGreen}, {true, 3, "Off", kColourSilver}, {false, 0, "", 0},
                   {true, 4, "Off", kColourSilver},    {true, 5, "Off", kColourSilver}};
    for (int i = 0; i < kOutletCount; ++i) {
        SCOPED_TRACE(i);
        const auto& o = outlets[i];
        EXPECT_EQ(statusPanel(i)->isVisibleTo(widget("theControls")), o.shown);
        EXPECT_EQ(outletBox(i)->isVisibleTo(widget("theControls")), o.shown);
        if (!o.shown)
            continue;
        // Rows are 28 pixels apart, with the box 3 pixels below its label; index 6 on row 4 gives
        // a label at y 122 and a box at 125.
        EXPECT_EQ(statusPanel(i)->y(), 28 * o.rowIndex + 10);
        EXPECT_EQ(outletBox(i)->y(), 28 * o.rowIndex + 13);
        EXPECT_EQ(statusPanel(i)->text(), QString::fromLatin1(o.caption));
        EXPECT_EQ(statusPanel(i)->palette().color(QPalette::Window), colourOf(o.colour));
        EXPECT_EQ(outletBox(i)->text(), QStringLiteral("Outlet%1").arg(i + 1));
        EXPECT_EQ(statusPanel(i)->accessibleName(),
                  QStringLiteral("Outlet%1: %2").arg(i + 1).arg(QString::fromLatin1(o.caption)));
    }
    // A one-meter unit shows a single current caption and hides the second meter; the voltage and
    // current are the values the simulated unit reports.
    EXPECT_EQ(widget<QLabel>("CurrentText1")->text(), QStringLiteral("Current (A)"));
    EXPECT_FALSE(widget("CurrentStatus2")->isVisibleTo(widget("theControls")));
    EXPECT_EQ(widget<QLabel>("MesauredVoltage")->text(), QStringLiteral("120.0"));
    EXPECT_EQ(widget<QLabel>("measuredCurrent1")->text(), QStringLiteral("0.8"));
    EXPECT_TRUE(widget<QLabel>("since")->text().startsWith(QStringLiteral("Since ")));
    EXPECT_TRUE(widget<QLabel>("StatusPanel0")->text().isEmpty());
    const auto requests = controlRequests(*units[0]);
    // Showing the unit takes a single exchange, a query with selector 1, sent with the user from
    // the stored credentials.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].selector, 1);
    EXPECT_EQ(requests[0].user, QStringLiteral("admin"));
    // One exchange turns the busy prompt on once and off once.
    EXPECT_EQ(prompts.count(PromptKind::BusyOn), 1);
    EXPECT_EQ(prompts.count(PromptKind::BusyOff), 1);

    // The keyboard moves the selection to the next row and runs the same steps.
    outletBox(0)->setChecked(true);
    list()->setFocus();
    // Down moves from Rack to Twin, the next row in the order the list was written.
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_TRUE(isSelected(row(QStringLiteral("Twin"))));
    // Checked before waiting for idle: the old panel is hidden and the boxes are cleared as soon
    // as the selection moves, before the new unit answers.
    EXPECT_FALSE(controlsShown()) << "the click hides the old unit's panel";
    EXPECT_FALSE(outletBox(0)->isChecked()) << "and unticks the outlets";
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(controlRequests(*units[1]).size(), 1u);
    EXPECT_TRUE(controlsShown());
    // The two-meter model splits the current caption into outlets 1-4 and 5-8 and shows the second
    // meter.
    EXPECT_EQ(widget<QLabel>("CurrentText1")->text(), QStringLiteral("Current 1-4"));
    EXPECT_TRUE(widget("CurrentStatus2")->isVisibleTo(widget("theControls")));
    EXPECT_EQ(widget<QLabel>("CurrentText2")->text(), QStringLiteral("Current 5-8"));
    EXPECT_EQ(field("ipDisplay")->text(), windowTestAddress(2));
}

TEST_F(ControlWindowTest, AListClickWithoutCredentialsShowsConnectModeAndAsksNothing)
{
    startUnit(3);
    startUnit(4);
    // Bare carries a user but an empty password, so it has no stored credentials to log in with.
    writeList({withAdmin({QStringLiteral("Known"), windowTestAddress(3), 3}),
               {QStringLiteral("Bare"), windowTestAddress(4), 4, QStringLiteral("admin"), QString()}});
    openWindow();
    activate();
    clickRow(QStringLiteral("Known"));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(window->mode(), MainWindow::Mode::Control);

    clickRow(QStringLiteral("Bare"));
    // Without credentials the click starts no exchange: the gate is free at once, and the unit's
    // log stays empty.
    EXPECT_FALSE(window->gate().isBusy());
    EXPECT_EQ(window->mode(), MainWindow::Mode::Connect);
    EXPECT_FALSE(controlsShown());
    EXPECT_EQ(field("ipDisplay")->text(), windowTestAddress(4));
    // The Connect panel is filled from the entry: its address and user, with the empty password.
    EXPECT_EQ(field("controlUSER")->text(), QStringLiteral("admin"));
    EXPECT_TRUE(field("controlPASS")->text().isEmpty());
    EXPECT_TRUE(units[1]->log().empty());
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ControlWindowTest, OnWithOutlets1And8SendsMask129WithTheTypedDelayAndCycle)
{
    showListedUnit(5);
    tick(outletBox(0));
    tick(outletBox(7));
    type(field("controlDelay"), QStringLiteral("3"));
    type(field("ControlCycle"), QStringLiteral("7"));
    QTest::mouseClick(button("Button1"), Qt::LeftButton);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();

    // The first request is the query that showed the unit, so the On command is the second one,
    // with selector 2.
    const auto requests = controlRequests(*units[0]);
    ASSERT_EQ(requests.size(), 2u);
    const QByteArray& plain = requests[1].plain;
    EXPECT_EQ(requests[1].selector, 2);
    // Bytes 44 to 46 of the plain request hold the mask, the delay and the cycle; outlets 1 and 8
    // are bits 0 and 7, giving 1 + 128 = 129.
    EXPECT_EQ(static_cast<std::uint8_t>(plain[44]), 129);
    EXPECT_EQ(static_cast<std::uint8_t>(plain[45]), 3);
    EXPECT_EQ(static_cast<std::uint8_t>(plain[46]), 7);
    EXPECT_EQ(statusPanel(0)->text(), QStringLiteral("Pend On"));
    EXPECT_EQ(statusPanel(7)->text(), QStringLiteral("Pend On"));
    EXPECT_EQ(statusPanel(1)->text(), QStringLiteral("Off"));
    EXPECT_TRUE(refreshTimer()->isActive());
    // A delay of 3 gives 3 x 1000 ms.
    EXPECT_EQ(refreshTimer()->interval(), 3000) << "the delay sets the refresh interval";
}

TEST_F(ControlWindowTest, ATransientOutletKeepsTheTimerPollingUntilEveryOutletSettlesThenItStops)
{
    showListedUnit(6);
    // Outlet index 2 is switched on with a 1 second delay, so the refresh timer polls every second
    // while it is pending.
    outletBox(2)->setChecked(true);
    type(field("controlDelay"), QStringLiteral("1"));
    type(field("ControlCycle"), QStringLiteral("5"));
    button("Button1")->click();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(statusPanel(2)->text(), QStringLiteral("Pend On"));
    ASSERT_TRUE(refreshTimer()->isActive());

    // Waits until the outlet has settled to On, the timer has stopped itself and no exchange is
    // running.
    ASSERT_TRUE(waitFor([&] {
        return statusPanel(2)->text() == QStringLiteral("On") && !refreshTimer()->isActive() &&
               !window->gate().isBusy();
    }));
    // Polled by queries (no new switching), and with the timer off and nothing running nothing will ask again.
    const auto requests = controlRequests(*units[0]);
    // Index 0 is the first query and index 1 the switching; at least one later poll must exist,
    // and each must be a query.
    ASSERT_GE(requests.size(), 3u);
    for (std::size_t i = 2; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].selector, 1);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ControlWindowTest, ResetSendsTheEnergyResetAndThenAQuery)
{
    showListedUnit(7);
    // The energy reading must start nonzero, so the 0.000 checked afterwards can only come from
    // the reset.
    ASSERT_NE(widget<QLabel>("energyUsage")->text(), QStringLiteral("0.000"));
    // Clearing the log leaves only the reset's own traffic to count.
    units[0]->clearLog();

    QTest::mouseClick(button("Button8"), Qt::LeftButton);
    ASSERT_TRUE(waitIdle());
    const auto& log = units[0]->log();
    ASSERT_EQ(log.size(), 2u);
    // The reset is an 'S' exchange with selector 16, followed by a 'C' query with selector 1 that
    // reloads the meters and the date they count from.
    EXPECT_EQ(log[0].command, 'S');
    EXPECT_EQ(log[0].selector, 16);
    EXPECT_EQ(log[1].command, 'C');
    EXPECT_EQ(log[1].selector, 1);
    EXPECT_EQ(units[0]->control().energyResets(), 1);
    EXPECT_EQ(widget<QLabel>("energyUsage")->text(), QStringLiteral("0.000"));
    EXPECT_EQ(widget<QLabel>("since")->text(), QStringLiteral("Since ") + units[0]->control().energySince());
}

TEST_F(ControlWindowTest, ARejectedLoginShowsItsMessageAndStaysInConnectMode)
{
    startUnit(8);
    // The entry has no credentials, so the click only fills the Connect panel and the user types
    // them.
    writeList({{QStringLiteral("Rack"), windowTestAddress(8), 8}});
    openWindow();
    activate();
    clickRow(QStringLiteral("Rack"));
    type(field("controlUSER"), QStringLiteral("admin"));
    type(field("controlPASS"), QStringLiteral("wrong"));
    QTest::mouseClick(button("loginBtn"), Qt::LeftButton);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Invalid User Name or Password")});
    const auto& calls = prompts.calls();
    // Finds the first error prompt; the ASSERT keeps std::prev from stepping before the first call
    // when the error is the very first prompt.
    const auto error = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.kind == PromptKind::Error; });
    ASSERT_NE(error, calls.begin());
    EXPECT_EQ(std::prev(error)->kind, PromptKind::Beep);
    EXPECT_EQ(window->mode(), MainWindow::Mode::Connect);
    EXPECT_FALSE(controlsShown());
}

TEST_F(ControlWindowTest, AnInvalidAddressOrEmptyCredentialsShowTheirMessageAndSendNothing)
{
    startUnit(9);
    // The broadcast address is refused as an invalid unit address before anything is sent.
    writeList({{QStringLiteral("Everyone"), QStringLiteral("255.255.255.255"), 1},
               {QStringLiteral("Rack"), windowTestAddress(9), 9}});
    openWindow();
    activate();
    const struct {
        const char* rowText;
        const char* user;
        const char* password;
        const char* button;
        const char* message;
    } cases[] = {
        {"Everyone", "admin", "kelpo", "loginBtn", "Invalid IP Address"},
        {"Everyone", "admin", "kelpo", "ControlButton", "Invalid IP Address"},
        {"Rack", "admin", "", "loginBtn", "You must enter a user name and password"},
        {"Rack", "", "kelpo", "ControlButton", "You must enter a user name and password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rowText) + " " + c.button);
        clickRow(QString::fromLatin1(c.rowText));
        ASSERT_TRUE(waitIdle());
        // Cleared after the row click, so only the prompts raised by the button are counted.
        prompts.clearLog();
        type(field("controlUSER"), QString::fromLatin1(c.user));
        type(field("controlPASS"), QString::fromLatin1(c.password));
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(errors(), QStringList{QString::fromLatin1(c.message)});
        // These are checks made before connecting: unlike a failed exchange they raise no beep.
        EXPECT_EQ(prompts.count(PromptKind::Beep), 0);
        EXPECT_EQ(window->mode(), MainWindow::Mode::Connect);
    }
    // Neither a request nor a connection reached the unit in any case.
    EXPECT_TRUE(units[0]->log().empty());
    EXPECT_EQ(units[0]->connectionCount(), 0);
}

TEST_F(ControlWindowTest, AnUnreachableOrSilentUnitEndsWithAMessageNamingItAndTheWindowStaysUsable)
{
    SimUnitOptions silent;
    silent.faults.mute = SelectorFilter::every();
    startUnit(10, silent);
    SimUnitOptions hangUp;
    hangUp.faults.hangUp = SelectorFilter::every();
    startUnit(11, hangUp);
    startUnit(12);
    // Three failures: nothing listens at kNobodyAddress, one unit never replies, and one closes
    // the connection on every selector.
    writeList({withAdmin({QStringLiteral("Gone"), QString::fromLatin1(kNobodyAddress), 50}),
               withAdmin({QStringLiteral("Silent"), windowTestAddress(10), 10}),
               withAdmin({QStringLiteral("Hangs up"), windowTestAddress(11), 11}),
               withAdmin({QStringLiteral("Good"), windowTestAddress(12), 12})});
    openWindow();
    activate();
    const struct {
        const char* rowText;
        QString message;
    } cases[] = {
        {"Gone", QStringLiteral("Could not connect to ") + QString::fromLatin1(kNobodyAddress)},
        {"Silent", QStringLiteral("No response from ") + windowTestAddress(10)},
        {"Hangs up", QStringLiteral("The connection to %1 was closed by the unit").arg(windowTestAddress(11))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rowText);
        prompts.clearLog();
        clickRow(QString::fromLatin1(c.rowText));
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(errors(), QStringList{c.message});
        // A failed exchange beeps exactly once and clears the busy cursor.
        EXPECT_EQ(prompts.count(PromptKind::Beep), 1);
        EXPECT_FALSE(prompts.isBusy()) << "the busy cursor is gone";
        EXPECT_EQ(window->mode(), MainWindow::Mode::Connect);
        EXPECT_FALSE(controlsShown());
        EXPECT_TRUE(button("Button4")->isEnabled());

        // The window goes on: the next unit answers as usual.
        prompts.clearLog();
        // After each failure a working unit still switches the window to Control mode, so no
        // failure leaves the gate or the mode stuck.
        clickRow(QStringLiteral("Good"));
        ASSERT_TRUE(waitIdle());
        EXPECT_TRUE(errors().isEmpty());
        EXPECT_EQ(window->mode(), MainWindow::Mode::Control);
    }
    // The list still holds only the four written entries.
    EXPECT_EQ(fileEntries().size(), 4u) << "a failed exchange adds nothing";
}

TEST_F(ControlWindowTest, LoginAndControlNeverSwitchToControlModeWhenTheUnitCannotBeReached)
{
    writeList({{QStringLiteral("Gone"), QString::fromLatin1(kNobodyAddress), 50}});
    openWindow();
    activate();
    clickRow(QStringLiteral("Gone"));
    type(field("controlUSER"), QStringLiteral("admin"));
    type(field("controlPASS"), QStringLiteral("kelpo"));
    // Login and Control both connect to the typed address, and both must end in Connect mode with
    // the connect error.
    for (const char* name : {"loginBtn", "ControlButton"}) {
        SCOPED_TRACE(name);
        prompts.clearLog();
        QTest::mouseClick(button(name), Qt::LeftButton);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(errors(), QStringList{QStringLiteral("Could not connect to ") + QString::fromLatin1(kNobodyAddress)});
        EXPECT_EQ(window->mode(), MainWindow::Mode::Connect);
        EXPECT_FALSE(controlsShown());
    }
}

TEST_F(ControlWindowTest, TheRebootButtonFollowsTheMarkOfTheEntryTheConnectPanelWasFilledFrom)
{
    // The reboot mark is set only on the first entry; neither address answers, so the clicks start
    // no exchange that would change what is shown.
    writeList({{QStringLiteral("Needs reboot"), unansweredAddress(11), 1, {}, {}, false, true},
               {QStringLiteral("Fine"), unansweredAddress(12), 2}});
    openWindow();
    activate();
    EXPECT_FALSE(button("rbButton")->isEnabled());
    clickRow(QStringLiteral("Needs reboot"));
    EXPECT_TRUE(button("rbButton")->isEnabled());
    // The right-click selects Fine but leaves the Connect panel, and so the reboot button, as
    // Needs reboot left them.
    QMenu* popup = rightClick(QStringLiteral("Fine")); // selects without filling the Connect panel
    ASSERT_NE(popup, nullptr);
    popup->hide();
    EXPECT_TRUE(button("rbButton")->isEnabled());
    clickRow(QStringLiteral("Fine"));
    EXPECT_FALSE(button("rbButton")->isEnabled());
}

TEST_F(ControlWindowTest, DuringARunningExchangeClicksLoginDiscoverAndTheTimerStartNothing)
{
    // The slow unit waits 700 ms before replying, which the patient reply bound allows.
    twoListedUnits(13, 14, 700);
    openWindow(patientOptions());
    activate();
    clickRow(QStringLiteral("Slow"));
    ASSERT_TRUE(window->gate().isBusy());
    // Waiting until the unit has received the request makes the following clicks land
    // mid-exchange.
    ASSERT_TRUE(waitFor([&] { return units[0]->log().size() == 1; }));
    EXPECT_EQ(widget<QLabel>("StatusPanel0")->text(), QStringLiteral("Waiting for response"));

    // A click on another row during the run is refused, and the selection returns to Slow.
    clickRow(QStringLiteral("Quick"));
    EXPECT_TRUE(isSelected(row(QStringLiteral("Slow")))) << "the selection goes back to the unit in use";
    button("loginBtn")->click();
    action("Discover1")->trigger();
    action("NoItem1")->trigger();
    // Starting the timer with 0 makes it fire at once; the window stops it without queuing a
    // refresh and without a beep.
    refreshTimer()->start(0);
    ASSERT_TRUE(waitFor([&] { return !refreshTimer()->isActive(); }));
    // One beep for the row click, one for Login and one for each of the two Discover actions.
    EXPECT_EQ(prompts.count(PromptKind::Beep), 4) << "the click, Login and both Discovers beep; the timer does not";
    EXPECT_TRUE(window->gate().isBusy());
    EXPECT_EQ(units[0]->log().size(), 1u);

    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
    EXPECT_EQ(window->mode(), MainWindow::Mode::Control);
    EXPECT_TRUE(controlsShown());
    EXPECT_EQ(field("ipDisplay")->text(), windowTestAddress(13));
    EXPECT_TRUE(widget<QLabel>("StatusPanel0")->text().isEmpty());
    EXPECT_TRUE(units[1]->log().empty());
    EXPECT_EQ(units[1]->connectionCount(), 0);
    // The refresh that fell due is not queued behind the exchange: it is asked an interval after it ended.
    ASSERT_TRUE(waitFor([&] { return units[0]->log().size() == 2 && !window->gate().isBusy(); }));
    // The second request reaches the unit only after the first reply was sent: the refresh waits a
    // full interval after the exchange instead of running on its heels.
    EXPECT_GT(units[0]->log()[1].receivedNs, units[0]->log()[0].repliedNs);
}

TEST_F(ControlWindowTest, AClickThatWouldActivateTheWindowDuringAnExchangeIsSwallowedWithABeep)
{
    twoListedUnits(15, 16, 700);
    openWindow(patientOptions());
    // Another window takes activation, so the next click on the window is one that would activate
    // it.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(window->isActiveWindow());

    // The list click is let through even though it would activate the window, because no exchange
    // is running yet.
    clickRow(QStringLiteral("Slow")); // nothing runs yet: the click goes through
    ASSERT_TRUE(window->gate().isBusy());
    QTest::mouseClick(button("AddZBX"), Qt::LeftButton);
    EXPECT_EQ(prompts.count(PromptKind::Beep), 1);
    // During the exchange the activating click on AddZBX is dropped with one beep and the Add
    // dialog stays closed.
    EXPECT_FALSE(addDialog()->isVisible()) << "the click was discarded";
    ASSERT_TRUE(waitIdle());
    QTest::mouseClick(button("AddZBX"), Qt::LeftButton);
    EXPECT_TRUE(addDialog()->isVisible()) << "once nothing runs, clicks count again";
    // The later click opens the dialog without adding a beep.
    EXPECT_EQ(prompts.count(PromptKind::Beep), 1);
}

TEST_F(ControlWindowTest, ClosingTheWindowDuringAnExchangeEndsItCleanly)
{
    // A listed unit, and one the Add dialog finds: neither answers before the window is closed.
    startUnit(17, slow(800));
    // Both units delay their replies by 800 ms, so each window is closed while its exchange is
    // still waiting.
    startUnit(18, slow(800));
    writeList({withAdmin({QStringLiteral("Rack"), windowTestAddress(17), 17, {}, {}, true})});
    // The stored entry before either run, compared with the file after both.
    const TzBXArray before = fileEntries();
    for (const bool throughAdd : {false, true}) {
        SCOPED_TRACE(throughAdd ? "Add dialog" : "list click");
        openWindow(patientOptions());
        activate();
        // The list click asks unit 17 (units[0]); the Add dialog asks unit 18 (units[1]).
        SimulatedUnit& unit = *units[throughAdd ? 1 : 0];
        unit.clearLog();
        if (throughAdd) {
            button("AddZBX")->click();
            addDialog()->IPAddress()->setText(windowTestAddress(18));
            type(addDialog()->userName(), QStringLiteral("admin"));
            type(addDialog()->password(), QStringLiteral("kelpo"));
            addDialog()->okBTN()->click();
        } else {
            clickRow(QStringLiteral("Rack"));
        }
        ASSERT_TRUE(waitFor([&] { return unit.log().size() == 1; }));
        // Closing must free the gate and the busy cursor at once and close the Add dialog.
        window->close();
        EXPECT_FALSE(window->gate().isBusy());
        EXPECT_FALSE(prompts.isBusy());
        EXPECT_FALSE(addDialog()->isVisible());
        // Past the time the reply would have taken: nothing arrives any more.
        QTest::qWait(1000);
        EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
        // Destroys the closed window so the next run opens a fresh one.
        window.reset();
    }
    const TzBXArray after = fileEntries();
    ASSERT_EQ(after.size(), 1u) << "the unit the Add dialog asked was not added";
    EXPECT_EQ(after[0].newMark, 0) << "the click's own write was made before the exchange";
    // Compares the 85 bytes that follow the first four bytes of the entry, before and after both
    // runs.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&after[0]) + 4, 85),
              QByteArray(reinterpret_cast<const char*>(&before[0]) + 4, 85))
        << "the entry is otherwise as it was";
}

} // namespace
} // namespace relvo::test
