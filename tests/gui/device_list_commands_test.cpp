// The device list's commands in the window, against simulated units on 127.0.12.40-79: the Add dialog shown
// without waiting (its Ok asks the unit, which a reply adds once) and modally from the pop-up (which adds an entry
// by address only when no unit answered), Edit, Delete and Clear List with their questions, discovery merging
// into the list, and where Login keeps credentials.
#include "gui/dialogs/edit_dialog.h"
#include "gui/support/window_fixture.h"
#include "gui/widgets/edit_ip_addr.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace relvo::test {
namespace {

class ListCommandsTest : public WindowTest {
protected:
    // The address goes into the address widget in one call, while user name and password pass
    // through the fixture's type helper; the box, set last, decides whether the credentials are
    // also written into the list file, as the ticked and unticked pop-up adds show.
    void fillAddDialog(AddDialog& d, const QString& address, const QString& user, const QString& password, bool save)
    {
        d.IPAddress()->setText(address);
        type(d.userName(), user);
        type(d.password(), password);
        d.CheckBox1()->setChecked(save);
    }

    // The pop-up's Add: the scripted dialog is filled, Ok pressed and its end awaited, as the user would.
    void addThroughPopUp(const QString& address, bool save, bool cancel = false)
    {
        // The callback must be registered before the action is triggered, because the modal dialog
        // runs inside the trigger and this callback is what acts while it is open. It captures by
        // copy, so address, save and cancel are still valid when it runs. Only the Ok path waits
        // for idle, since only Ok starts a query to the unit.
        prompts.onNextModal([=, this](QDialog& dialog) {
            auto& d = static_cast<AddDialog&>(dialog);
            fillAddDialog(d, address, QStringLiteral("admin"), QStringLiteral("kelpo"), save);
            if (cancel) {
                QTest::mouseClick(d.cancelBTN(), Qt::LeftButton);
                return d.result();
            }
            QTest::mouseClick(d.okBTN(), Qt::LeftButton);
            EXPECT_TRUE(waitIdle());
            return d.result();
        });
        // rightClick with no row name opens the list's pop-up; it is hidden again and the Add
        // action is triggered directly, which opens the modal dialog the callback handles. A
        // failing ASSERT here returns only from this helper, not from the calling test.
        QMenu* popup = rightClick();
        ASSERT_NE(popup, nullptr);
        popup->hide();
        action("AddStrandix1")->trigger();
    }

    // memcmp over the whole object means two entries match only when every byte agrees, fields and
    // padding alike; the Edit test uses it to show that saving one entry leaves its neighbour in
    // the file untouched.
    static bool sameEntry(const TDeviceEntry& a, const TDeviceEntry& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};

TEST_F(ListCommandsTest, TheAddButtonShowsTheDialogWithoutWaitingAndItsOkAddsAnUnknownUnitOnce)
{
    startUnit(40, named(QStringLiteral("Newcomer")));
    openWindow();
    activate();
    // The button shows the dialog and returns at once; addDialog() hands back that dialog, and the
    // same object is shown again for the second add below.
    QTest::mouseClick(button("AddZBX"), Qt::LeftButton);
    AddDialog& d = *addDialog();
    ASSERT_TRUE(d.isVisible());
    EXPECT_FALSE(d.isModal());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Add Relvo"));
    // The fields start out holding these words as real text, not empty.
    EXPECT_EQ(d.userName()->text(), QStringLiteral("userName"));
    EXPECT_EQ(d.password()->text(), QStringLiteral("password"));
    EXPECT_EQ(d.password()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(window->isEnabled()) << "the window stays usable beside it";

    fillAddDialog(d, windowTestAddress(40), QStringLiteral("admin"), QStringLiteral("kelpo"), true);
    QTest::mouseClick(d.okBTN(), Qt::LeftButton);
    // Checked right after the click and before waitIdle, while the query is still running; the
    // failing-address test shows Ok enabled again once it ends.
    EXPECT_FALSE(d.okBTN()->isEnabled()) << "Ok waits for the query";
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();

    const TzBXArray entries = fileEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(unitKeyOf(entries[0]), testKey(40));
    EXPECT_EQ(fieldText(entries[0].unitName), QStringLiteral("Newcomer"));
    EXPECT_EQ(fieldText(entries[0].addressText), windowTestAddress(40));
    EXPECT_EQ(fieldText(entries[0].loginName), QStringLiteral("admin"));
    EXPECT_EQ(fieldText(entries[0].loginPassword), QStringLiteral("kelpo"));
    // The row carries the same new mark under kNewMarkRole; the Login test shows a click on the
    // entry writes it back as 0.
    EXPECT_EQ(entries[0].newMark, 1);
    EXPECT_FALSE(d.CheckBox1()->isChecked()) << "the box is unticked once it has been used";
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(window->mode(), MainWindow::Mode::Connect);
    EXPECT_TRUE(field("ipDisplay")->text().isEmpty());
    EXPECT_TRUE(field("controlUSER")->text().isEmpty());
    ASSERT_TRUE(row(QStringLiteral("Newcomer")).isValid());
    EXPECT_TRUE(row(QStringLiteral("Newcomer")).data(kNewMarkRole).toBool());
    // The unit is added but no row is selected and the Connect panel stays empty, unlike the
    // second add below, where the known unit moves the window to Control.
    EXPECT_TRUE(!list()->selectedEntry().has_value());

    // Asked again, the unit is known: nothing is added, the dialog closes and the window shows the unit.
    button("AddZBX")->click();
    // The box is unticked this time, but the unit's key is already listed, so Ok files nothing
    // new; its login instead fills the panel with the address and user.
    fillAddDialog(d, windowTestAddress(40), QStringLiteral("admin"), QStringLiteral("kelpo"), false);
    d.okBTN()->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(fileEntries().size(), 1u);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(window->mode(), MainWindow::Mode::Control);
    EXPECT_EQ(field("ipDisplay")->text(), windowTestAddress(40));
    EXPECT_EQ(field("controlUSER")->text(), QStringLiteral("admin"));
}

TEST_F(ListCommandsTest, AReplyWithoutTheWholeKeyIsShownButNeverAddedToTheList)
{
    // The fault trims the reply the filter selects, so the window can still show the unit while
    // the reply lacks the key an entry would be filed under.
    SimUnitOptions cut = named(QStringLiteral("Cut short"));
    cut.faults.shortReplies = SelectorFilter::only(1); // 127 of the 255 bytes: the key is not among them
    startUnit(46, cut);
    openWindow();
    activate();
    button("AddZBX")->click();
    fillAddDialog(*addDialog(), windowTestAddress(46), QStringLiteral("admin"), QStringLiteral("kelpo"), true);
    addDialog()->okBTN()->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
    // Control mode shows the reply was accepted for display; the empty file and list show it was
    // kept out of both.
    EXPECT_EQ(window->mode(), MainWindow::Mode::Control);
    EXPECT_TRUE(fileEntries().empty());
    EXPECT_EQ(list()->count(), 0);
}

TEST_F(ListCommandsTest, TheAddDialogStaysOpenWhenNoUnitAnswersOrTheAddressIsInvalid)
{
    openWindow();
    activate();
    button("AddZBX")->click();
    AddDialog& d = *addDialog();
    // No unit answers at kNobodyAddress, so the query ends with the connection message instead of
    // a reply.
    fillAddDialog(d, QString::fromLatin1(kNobodyAddress), QStringLiteral("admin"), QStringLiteral("kelpo"), true);
    d.okBTN()->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Could not connect to ") + QString::fromLatin1(kNobodyAddress)});
    EXPECT_TRUE(d.isVisible());
    // After the failure the dialog stays open with Ok enabled again, so the address can be
    // corrected and retried.
    EXPECT_TRUE(d.okBTN()->isEnabled());

    // Empties the prompt log so errors() below holds only the message of this second attempt.
    prompts.clearLog();
    d.IPAddress()->setText(QString());
    d.okBTN()->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Invalid IP Address")});
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(fileEntries().empty());

    // Cancel closes it.
    QTest::mouseClick(d.cancelBTN(), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(ListCommandsTest, ThePopUpAddIsModalAndAddsAUnitThatAnswersOnceAndOtherwiseAnEntryByAddress)
{
    startUnit(41, named(QStringLiteral("Answers")));
    openWindow();
    activate();

    // The unit at .41 answers, so it is filed once under its key; the unticked box keeps its login
    // name out of the file.
    addThroughPopUp(windowTestAddress(41), false);
    EXPECT_EQ(prompts.count(PromptKind::Modal), 1);
    TzBXArray entries = fileEntries();
    ASSERT_EQ(entries.size(), 1u) << "the unit that answered is added once";
    EXPECT_EQ(unitKeyOf(entries[0]), testKey(41));
    EXPECT_TRUE(fieldText(entries[0].loginName).isEmpty()) << "the box was not ticked";

    // Nobody answers: after the message the entry is added by its address, with credentials only when asked to.
    addThroughPopUp(QString::fromLatin1(kNobodyAddress), false);
    // The connection message comes first, and only then is the entry filed under the bare address.
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Could not connect to ") + QString::fromLatin1(kNobodyAddress)});
    entries = fileEntries();
    ASSERT_EQ(entries.size(), 2u);
    // No unit answered, so the entry has no unit key and no name, and the unticked box keeps the
    // password out of the file.
    EXPECT_TRUE(isZeroKey(unitKeyOf(entries[1])));
    EXPECT_TRUE(fieldText(entries[1].unitName).isEmpty());
    EXPECT_EQ(fieldText(entries[1].addressText), QString::fromLatin1(kNobodyAddress));
    EXPECT_TRUE(fieldText(entries[1].loginPassword).isEmpty());
    EXPECT_EQ(entries[1].newMark, 1);
    // The session keeps the password under this entry's reference instead, so clicks later in the
    // same run can still log in with it.
    EXPECT_EQ(window->session().sessionLogin(entryRefOf(entries[1]))->loginPassword, QStringLiteral("kelpo"))
        << "kept for this run";
    // Its row shows an empty name, so it is looked up by the empty string.
    EXPECT_TRUE(row(QString()).isValid());

    prompts.clearLog();
    // No simulated unit is started at this address, so this add also fails to connect; the ticked
    // box writes admin and kelpo into the third entry.
    addThroughPopUp(QStringLiteral("127.0.12.251"), true);
    entries = fileEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(fieldText(entries[2].loginName), QStringLiteral("admin"));
    EXPECT_EQ(fieldText(entries[2].loginPassword), QStringLiteral("kelpo"));

    // Asked for an address already listed, or cancelled: nothing more.
    prompts.clearLog();
    // kNobodyAddress is already listed, so this repeat files nothing; the next call presses
    // Cancel, so .252 is never filed.
    addThroughPopUp(QString::fromLatin1(kNobodyAddress), false);
    addThroughPopUp(QStringLiteral("127.0.12.252"), false, true);
    EXPECT_EQ(fileEntries().size(), 3u);
}

TEST_F(ListCommandsTest, AnAddWithoutUserNameAndPasswordListsTheAddressAloneWithoutAskingTheUnit)
{
    // The unit at .47 runs only so that its empty log can prove a credential-free add never
    // queries anyone.
    SimulatedUnit& unit = startUnit(47, named(QStringLiteral("Quiet")));
    openWindow();
    activate();
    // The pop-up's Add (modal) and the button's (shown without waiting).
    for (const bool modal : {true, false}) {
        SCOPED_TRACE(modal ? "pop-up" : "button");
        // The pop-up round uses the running unit's address; the button round uses .48, where no
        // unit was started.
        const QString address = modal ? windowTestAddress(47) : QStringLiteral("127.0.12.48");
        // address is copied into the lambda so it stays valid inside the modal callback, which
        // copies the lambda in turn.
        const auto fill = [this, address](AddDialog& d) {
            fillAddDialog(d, address, QString(), QString(), false);
            QTest::mouseClick(d.okBTN(), Qt::LeftButton);
        };
        if (modal) {
            prompts.onNextModal([fill](QDialog& dialog) {
                auto& d = static_cast<AddDialog&>(dialog);
                fill(d);
                EXPECT_FALSE(d.isVisible()) << "Ok closed it at once";
                return d.result();
            });
            action("AddStrandix1")->trigger();
        } else {
            QTest::mouseClick(button("AddZBX"), Qt::LeftButton);
            fill(*addDialog());
            EXPECT_FALSE(addDialog()->isVisible());
        }
        EXPECT_FALSE(window->gate().isBusy()) << "no exchange started";
        const TDeviceEntry* added = nullptr;
        const TzBXArray entries = fileEntries();
        // Found by address rather than position, so the check holds in both rounds whatever order
        // the entries were filed in.
        for (const TDeviceEntry& e : entries)
            if (fieldText(e.addressText) == address)
                added = &e;
        ASSERT_NE(added, nullptr) << "listed by its address";
        EXPECT_TRUE(isZeroKey(unitKeyOf(*added)));
        EXPECT_TRUE(fieldText(added->loginName).isEmpty());
        EXPECT_TRUE(fieldText(added->loginPassword).isEmpty());
        EXPECT_EQ(added->newMark, 1);
        EXPECT_FALSE(window->session().sessionLogin(entryRefOf(*added)).has_value())
            << "no empty login kept for the run";
        EXPECT_TRUE(errors().isEmpty());
    }
    EXPECT_TRUE(unit.log().empty()) << "the unit was not asked";
    // One entry from each round, both filed without a query.
    EXPECT_EQ(list()->count(), 2);

    // An address that is none is refused with the query's message, and the dialog stays for it.
    prompts.clearLog();
    QTest::mouseClick(button("AddZBX"), Qt::LeftButton);
    fillAddDialog(*addDialog(), QString(), QString(), QString(), false);
    QTest::mouseClick(addDialog()->okBTN(), Qt::LeftButton);
    // No waitIdle is needed: the refusal and its message come within the click itself.
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Invalid IP Address")});
    EXPECT_TRUE(addDialog()->isVisible());
    EXPECT_EQ(fileEntries().size(), 2u);
}

TEST_F(ListCommandsTest, EditKeepsAnAddressItsFieldCannotShowUnlessAnotherIsTyped)
{
    // One entry whose stored address has a leading zero; the values are name, address, key number,
    // user and password.
    writeList({{QStringLiteral("Odd"), QStringLiteral("010.0.0.1"), 1, QStringLiteral("ops"), QStringLiteral("x")}});
    openWindow();
    activate();
    for (const bool retype : {false, true}) {
        SCOPED_TRACE(retype ? "another address typed" : "nothing typed");
        QMenu* popup = rightClick(QStringLiteral("Odd"));
        ASSERT_NE(popup, nullptr);
        popup->hide();
        prompts.onNextModal([retype](QDialog& dialog) {
            auto& d = static_cast<EditDialog&>(dialog);
            // The address widget cannot show the stored text, so it reads empty and its tooltip
            // quotes the stored address instead.
            EXPECT_EQ(d.IPAddress()->Text(), QString());
            if (retype) {
                // The empty octets read as 0.
                QTest::keyClicks(d.IPAddress()->octet(1), QStringLiteral("10"));
                // Once a real address is typed, the tooltip is cleared and Save writes the typed
                // address.
                EXPECT_EQ(d.IPAddress()->toolTip(), QString());
            } else {
                EXPECT_TRUE(d.IPAddress()->toolTip().contains(QStringLiteral("\"010.0.0.1\"")));
            }
            // Only the password changes in both rounds, so the address check below isolates what
            // Save did with the address.
            type(d.Password(), QStringLiteral("y"));
            QTest::mouseClick(d.SaveBTN(), Qt::LeftButton);
            return d.result();
        });
        action("Edit1")->trigger();
        const TzBXArray after = fileEntries();
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(fieldText(after[0].addressText), retype ? QStringLiteral("10.0.0.0") : QStringLiteral("010.0.0.1"));
        EXPECT_EQ(fieldText(after[0].loginPassword), QStringLiteral("y"));
    }
}

TEST_F(ListCommandsTest, AnEntryAddedByAddressTakesTheUnitsNameWhenItAnswersInsteadOfAppearingTwice)
{
    // One entry with no name and key number 0 at the running unit's address; withAdmin gives it
    // admin credentials, so a click can log in.
    writeList({withAdmin(EntrySpec(QString(), windowTestAddress(42), 0, {}, {}, true))});
    startUnit(42, named(QStringLiteral("Found later")));
    openWindow();
    activate();

    // Clicking the nameless row logs in; the unit's answer brings its key and name, which this
    // entry takes over instead of a second entry being filed.
    clickRow(QString());
    ASSERT_TRUE(waitIdle());
    const TzBXArray entries = fileEntries();
    ASSERT_EQ(entries.size(), 1u) << "the unit is listed once";
    EXPECT_EQ(unitKeyOf(entries[0]), testKey(42));
    EXPECT_EQ(fieldText(entries[0].unitName), QStringLiteral("Found later"));
    EXPECT_EQ(fieldText(entries[0].loginName), QStringLiteral("admin")) << "its credentials stay";
    EXPECT_TRUE(row(QStringLiteral("Found later")).isValid());
    EXPECT_EQ(list()->count(), 1) << "no row without a name is left";
    // The session's clicked entry now refers to the merged entry as it is filed after the answer.
    EXPECT_EQ(window->session().clickedEntry(), std::optional<EntryRef>(entryRefOf(entries[0])));
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ListCommandsTest, EditShowsTheSelectedEntryAndSaveWritesItInPlace)
{
    // The last true on Second is its reboot mark, checked after Save; First has a user name but no
    // password.
    writeList(
        {{QStringLiteral("First"), unansweredAddress(1), 1, QStringLiteral("first")},
         {QStringLiteral("Second"), unansweredAddress(2), 2, QStringLiteral("ops"), QStringLiteral("x"), false, true}});
    openWindow();
    activate();
    clickRow(QStringLiteral("First")); // fills the Connect panel; without a password it asks nobody
    ASSERT_EQ(field("controlUSER")->text(), QStringLiteral("first"));
    // Snapshot of the file before editing, so First can be compared bytewise afterwards.
    const TzBXArray before = fileEntries();

    // Cancel runs first, so after it the file must still match the snapshot for the Save round to
    // start from.
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "Save" : "Cancel");
        QMenu* popup = rightClick(QStringLiteral("Second"));
        ASSERT_NE(popup, nullptr);
        popup->hide();
        // Both rounds type the same changes and differ only in the button pressed, so any change
        // in the file comes from Save.
        prompts.onNextModal([save](QDialog& dialog) {
            auto& d = static_cast<EditDialog&>(dialog);
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit"));
            // The entry the command acts on, not the one the Connect panel was filled from.
            EXPECT_EQ(d.IPAddress()->Text(), unansweredAddress(2));
            EXPECT_EQ(d.uName()->text(), QStringLiteral("ops"));
            EXPECT_EQ(d.Password()->text(), QStringLiteral("x"));
            d.IPAddress()->setText(unansweredAddress(22));
            type(d.uName(), QStringLiteral("operator"));
            type(d.Password(), QStringLiteral("secret"));
            QTest::mouseClick(save ? d.SaveBTN() : d.CancelBTH(), Qt::LeftButton);
            return d.result();
        });
        action("Edit1")->trigger();
    }
    const TzBXArray after = fileEntries();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_TRUE(sameEntry(after[0], before[0]));
    // Save rewrote Second in place: new address and credentials, the same key and reboot mark,
    // still the second entry.
    EXPECT_EQ(fieldText(after[1].addressText), unansweredAddress(22));
    EXPECT_EQ(fieldText(after[1].loginName), QStringLiteral("operator"));
    EXPECT_EQ(fieldText(after[1].loginPassword), QStringLiteral("secret"));
    EXPECT_EQ(unitKeyOf(after[1]), testKey(2));
    EXPECT_EQ(after[1].rebootMark, 1);
    // The Connect panel now names the edited entry.
    EXPECT_EQ(field("ipDisplay")->text(), unansweredAddress(22));
    EXPECT_EQ(field("controlUSER")->text(), QStringLiteral("operator"));
    EXPECT_TRUE(button("rbButton")->isEnabled()) << "its reboot mark is set";
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ListCommandsTest, DeleteAsksFirstAndRemovesOnlyOnYes)
{
    // Three entries, so deleting the middle one shows the others keep their order.
    writeList({{QStringLiteral("Keep"), unansweredAddress(1), 1},
               {QStringLiteral("Drop"), unansweredAddress(2), 2},
               {QStringLiteral("Last"), unansweredAddress(3), 3}});
    openWindow();
    activate();
    QTest::mouseClick(button("Button6"), Qt::LeftButton);
    // The button with no selected row returns before even the beep.
    EXPECT_TRUE(prompts.calls().empty()) << "no row selected: nothing happens";

    clickRow(QStringLiteral("Drop"));
    ASSERT_EQ(field("ipDisplay")->text(), unansweredAddress(2));
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        prompts.clearLog();
        // answerNext scripts the reply to the next question: No in the first round, Yes in the
        // second.
        prompts.answerNext(yes);
        QTest::mouseClick(button("Button6"), Qt::LeftButton);
        // Each press gives exactly a beep followed by the question naming the selected entry.
        ASSERT_EQ(prompts.calls().size(), 2u);
        EXPECT_EQ(prompts.calls()[0].kind, PromptKind::Beep);
        EXPECT_EQ(prompts.calls()[1].kind, PromptKind::Question);
        EXPECT_EQ(prompts.calls()[1].text, QStringLiteral("Are you sure you want to delete Drop"));
        EXPECT_EQ(fileEntries().size(), yes ? 2u : 3u);
    }
    const TzBXArray entries = fileEntries();
    EXPECT_EQ(fieldText(entries[0].unitName), QStringLiteral("Keep"));
    EXPECT_EQ(fieldText(entries[1].unitName), QStringLiteral("Last"));
    EXPECT_EQ(list()->count(), 2);
    // After the delete no row is selected, and the window falls back to Connect with the panel and
    // session host cleared, so nothing still names the removed entry.
    EXPECT_TRUE(!list()->selectedEntry().has_value());
    EXPECT_EQ(window->mode(), MainWindow::Mode::Connect);
    EXPECT_TRUE(field("ipDisplay")->text().isEmpty());
    EXPECT_TRUE(window->session().host().isEmpty());

    // The pop-up's Delete acts on the row the right button selected.
    QMenu* popup = rightClick(QStringLiteral("Last"));
    ASSERT_NE(popup, nullptr);
    popup->hide();
    // Yes is scripted ahead, so the trigger deletes the right-clicked row at once.
    prompts.answerNext(true);
    action("Delete1")->trigger();
    ASSERT_EQ(fileEntries().size(), 1u);
    EXPECT_EQ(fieldText(fileEntries()[0].unitName), QStringLiteral("Keep"));
}

TEST_F(ListCommandsTest, ClearListAsksFirstAndEmptiesTheListOnlyOnYes)
{
    startUnit(42);
    // Rack carries admin credentials for the running unit, so clicking it logs in and shows the
    // controls; Other is never contacted.
    writeList({withAdmin({QStringLiteral("Rack"), windowTestAddress(42), 42}),
               {QStringLiteral("Other"), unansweredAddress(2), 2}});
    openWindow();
    activate();
    clickRow(QStringLiteral("Rack"));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(widget("theControls")->isVisibleTo(widget("theControlPanel")));
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        prompts.clearLog();
        prompts.answerNext(yes);
        QTest::mouseClick(button("Button7"), Qt::LeftButton);
        ASSERT_EQ(prompts.calls().size(), 2u);
        EXPECT_EQ(prompts.calls()[0].kind, PromptKind::Beep);
        EXPECT_EQ(prompts.calls()[1].text, QStringLiteral("Delete all Relvo\nAre You Sure?"));
        // No keeps both rows; Yes empties the list.
        EXPECT_EQ(list()->count(), yes ? 0 : 2);
    }
    // The list file ends with no bytes, the logged-in unit's controls are hidden and the refresh
    // timer is stopped.
    EXPECT_EQ(QFileInfo(listPath()).size(), 0);
    EXPECT_FALSE(widget("theControls")->isVisibleTo(widget("theControlPanel")));
    EXPECT_FALSE(refreshTimer()->isActive());

    // The pop-up's Clear List asks the same.
    prompts.clearLog();
    // No is scripted, so this only checks that the same question is asked, without clearing again.
    prompts.answerNext(false);
    action("ClearList2")->trigger();
    EXPECT_EQ(prompts.texts(PromptKind::Question), QStringList{QStringLiteral("Delete all Relvo\nAre You Sure?")});
}

TEST_F(ListCommandsTest, ClearListThatCannotDeleteTheListSaysWhyAndDeletesNothing)
{
    // A folder where the list should be: it can be neither opened nor deleted.
    ASSERT_TRUE(QDir().mkdir(listPath()));
    openWindow();
    prompts.clearLog();
    // Yes is scripted, so the window tries to delete the list file and must report that it cannot.
    prompts.answerNext(true);
    action("ClearList2")->trigger();
    const QStringList shown = errors();
    ASSERT_EQ(shown.size(), 1);
    // Only the fixed prefix, the list path and the reason, is checked.
    EXPECT_TRUE(shown[0].startsWith(listPath() + QStringLiteral(": cannot delete the list file: ")))
        << shown[0].toStdString();
    // The folder is left in place and the list stays empty, so a failed clear removes nothing.
    EXPECT_TRUE(QFileInfo(listPath()).isDir());
    EXPECT_EQ(list()->count(), 0);
}

TEST_F(ListCommandsTest, DiscoveryMergesTheAnswersIntoTheListAndRebuildsTheView)
{
    SimUnitOptions known = named(QStringLiteral("Renamed"));
    // Both units answer discovery on the window's discovery port.
    known.discoveryPort = kWindowDiscoveryPort;
    startUnit(43, known);
    SimUnitOptions fresh = named(QStringLiteral("Fresh"));
    fresh.discoveryPort = kWindowDiscoveryPort;
    startUnit(44, fresh);
    // The listed entry has unit 43's key number but a stale name and an address nobody answers, so
    // the merge has to match it by key.
    writeList({{QStringLiteral("Old name"), unansweredAddress(9), 43, QStringLiteral("ops"), QStringLiteral("pw"),
                false, true}});
    openWindow();
    activate();
    // Right-clicking selects Old name, which must stay selected after the view is rebuilt under
    // the new name.
    QMenu* popup = rightClick(QStringLiteral("Old name"));
    ASSERT_NE(popup, nullptr);
    popup->hide();

    // Both actions start a discovery; in the second round the list is already merged and must stay
    // at two entries.
    for (const char* item : {"Discover1", "NoItem1"}) {
        SCOPED_TRACE(item);
        action(item)->trigger();
        // Busy right after the trigger shows discovery runs without blocking the trigger; waitIdle
        // lets it finish.
        EXPECT_TRUE(window->gate().isBusy());
        ASSERT_TRUE(waitIdle());
        EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
        const TzBXArray entries = fileEntries();
        ASSERT_EQ(entries.size(), 2u);
        // Matched by key, the first entry takes the answered name and address but keeps its user
        // and reboot mark; unit 44 is appended with its new mark.
        EXPECT_EQ(fieldText(entries[0].unitName), QStringLiteral("Renamed"));
        EXPECT_EQ(fieldText(entries[0].addressText), windowTestAddress(43));
        EXPECT_EQ(fieldText(entries[0].loginName), QStringLiteral("ops")) << "credentials and marks stay";
        EXPECT_EQ(entries[0].rebootMark, 1);
        EXPECT_EQ(unitKeyOf(entries[1]), testKey(44));
        EXPECT_EQ(entries[1].newMark, 1);
        ASSERT_TRUE(row(QStringLiteral("Fresh")).isValid());
        EXPECT_TRUE(row(QStringLiteral("Fresh")).data(kNewMarkRole).toBool());
        ASSERT_TRUE(row(QStringLiteral("Renamed")).isValid());
        EXPECT_TRUE(isSelected(row(QStringLiteral("Renamed")))) << "the selected entry stays selected";
    }
}

TEST_F(ListCommandsTest, ClosingTheWindowDuringADiscoveryEndsItWithoutAWord)
{
    // One entry, so the final count shows an interrupted discovery files nothing.
    writeList({{QStringLiteral("Kept"), unansweredAddress(1), 1}});
    openWindow();
    action("Discover1")->trigger();
    ASSERT_TRUE(window->gate().isBusy());
    // Closing ends the exchange at once without showing any message, and the prompts helper is
    // left waiting on nothing.
    window->close();
    EXPECT_FALSE(window->gate().isBusy());
    EXPECT_FALSE(prompts.isBusy());
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(fileEntries().size(), 1u);
}

TEST_F(ListCommandsTest, LoginKeepsCredentialsForTheRunUnlessTheyAreToBeSaved)
{
    startUnit(45);
    // Rack is listed without credentials and with the sixth value set; the check below finds
    // newMark 0 after the click.
    writeList({{QStringLiteral("Rack"), windowTestAddress(45), 45, {}, {}, true}});
    openWindow();
    activate();
    clickRow(QStringLiteral("Rack"));
    type(field("controlUSER"), QStringLiteral("admin"));
    type(field("controlPASS"), QStringLiteral("kelpo"));
    // The save box is left unticked, so the login succeeds with credentials held only by the
    // session.
    QTest::mouseClick(button("loginBtn"), Qt::LeftButton);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(window->mode(), MainWindow::Mode::Control);
    // The click wrote the entry (its new mark), and nothing put the credentials into the file.
    TDeviceEntry entry = fileEntries()[0];
    EXPECT_EQ(entry.newMark, 0);
    EXPECT_TRUE(fieldText(entry.loginName).isEmpty());
    EXPECT_TRUE(fieldText(entry.loginPassword).isEmpty());

    // For the rest of the run a click on the entry logs in with them, and writes none of them either.
    window->ShowConnectMode();
    clickRow(QStringLiteral("Rack"));
    // The password field is filled from the session's kept login as soon as the row is clicked.
    EXPECT_EQ(field("controlPASS")->text(), QStringLiteral("kelpo"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(window->mode(), MainWindow::Mode::Control);
    EXPECT_TRUE(fieldText(fileEntries()[0].loginPassword).isEmpty());

    // A new run knows nothing of them.
    window.reset();
    openWindow();
    activate();
    clickRow(QStringLiteral("Rack"));
    EXPECT_TRUE(field("controlPASS")->text().isEmpty());
    EXPECT_EQ(window->mode(), MainWindow::Mode::Connect);

    // With the box ticked they are written.
    type(field("controlUSER"), QStringLiteral("admin"));
    type(field("controlPASS"), QStringLiteral("kelpo"));
    // With controlSavePass ticked, the login also writes user and password into the entry.
    widget<QCheckBox>("controlSavePass")->setChecked(true);
    QTest::mouseClick(button("loginBtn"), Qt::LeftButton);
    ASSERT_TRUE(waitIdle());
    entry = fileEntries()[0];
    EXPECT_EQ(fieldText(entry.loginName), QStringLiteral("admin"));
    EXPECT_EQ(fieldText(entry.loginPassword), QStringLiteral("kelpo"));
    EXPECT_TRUE(errors().isEmpty());
}

} // namespace
} // namespace relvo::test
