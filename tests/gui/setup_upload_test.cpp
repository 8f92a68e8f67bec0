// The upload dialog and the reboot request: a run without boxes logs in and completes; a silent section fails
// alone; a section the unit applies after a restart marks the selected entry at once and in the list file; the
// Reboot button's request clears the mark and lists the unit under its new address; the dialog's form.
#include "gui/support/setup_fixture.h"

#include "protocol/unit_messages.h"
#include "storage/field_text.h"

#include <QCheckBox>
#include <QImage>

namespace relvo::test {
namespace {

// Fixture for the upload and reboot tests, with helpers for a listed and clicked unit that holds a
// fresh configuration, for the sequence of sections a unit was sent, and for the colour a list row
// is painted in.
class SetupUploadTest : public SetupTest {
protected:
    // A KM-PR15 unit (the model File > New makes first), listed with the factory login and clicked, and a new
    // configuration for it.
    SimulatedUnit& listedUnit(SimUnitOptions options = named(QStringLiteral("Rack")))
    {
        // Setup index 2 keeps the unit, its list entry and setupAddress(2) in step; the tests that
        // later expect setupAddress(2) rely on this number.
        SimulatedUnit& unit = startSetupUnit(2, options);
        writeList({withAdmin(EntrySpec(QStringLiteral("Rack"), setupAddress(2), 2))});
        openSetupWindow();
        clickRow(QStringLiteral("Rack"));
        // EXPECT rather than ASSERT because gtest's ASSERT macros can only return from a void
        // function, and this helper returns a reference.
        EXPECT_TRUE(waitIdle());
        newConfiguration(0);
        // Clearing both logs after the row click and the new configuration leaves each test only
        // the requests and prompts its own actions cause, not the traffic from connecting.
        unit.clearLog();
        prompts.clearLog();
        return unit;
    }

    // Keeps only the 'S' (set) requests in the order logged, so tests compare the exact sequence
    // of sections sent; 'G' reads are left out.
    std::vector<int> setSelectors(const SimulatedUnit& unit) const
    {
        std::vector<int> selectors;
        for (const SimLogEntry& e : unit.logOf('S'))
            selectors.push_back(e.selector);
        return selectors;
    }

    // The colour the list draws the row in, away from its text.
    QColor rowColour(const QString& text) const
    {
        const QRect rect = list()->visualRect(row(text));
        // Grabbing the viewport samples what was actually painted, selection highlight included; 3
        // pixels in from the right edge at the row's vertical centre.
        return list()->viewport()->grab().toImage().pixelColor(rect.right() - 3, rect.center().y());
    }
};

TEST_F(SetupUploadTest, TheDialogShowsTheSectionBoxesAndTakesTheClickedUnit)
{
    listedUnit();
    button("uploadBtn")->click();
    UploadDialog* dialog = uploadDialog();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint) << "no close box";
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Upload"));
    EXPECT_EQ(dialog->ipAddress()->Text(), setupAddress(2));
    EXPECT_EQ(dialog->uName()->text(), QString::fromLatin1(kFactoryAdminName));
    EXPECT_EQ(dialog->uPass()->text(), QString::fromLatin1(kFactoryPassword));
    QStringList boxes;
    // Boxes are numbered from 1; the expected list below holds 13 captions, one per box.
    for (int n = 1; n <= UploadDialog::kSectionBoxes; ++n)
        boxes << dialog->sectionBox(n)->text();
    EXPECT_EQ(boxes, (QStringList{"Device", "Outlets", "Users", "Groups", "IP Address", "Web Server", "Telnet Server",
                                  "SNMP Agent", "Email", "Time", "Syslog", "Timed Events", "Autoping"}));
    // Result labels use the same 1-based numbers as the boxes, so label 12 belongs to Timed Events
    // and label 13 to Autoping.
    EXPECT_EQ(widget<QLabel>("timedEventLBL"), dialog->resultLabel(12));
    EXPECT_EQ(widget<QLabel>("Label14"), dialog->resultLabel(13));
    // A page mark ticks its box; UncheckSection(255) clears them all, the Autoping box too.
    window->MarkPageEdited(kAutoPingPage);
    window->MarkPageEdited(kDevicePage);
    // Autoping was marked before Device, yet the expectation lists 1 before 13, so ticked boxes
    // are reported in box order, not in the order they were marked.
    EXPECT_EQ(tickedBoxes(), (std::vector<int>{1, 13}));
    dialog->UncheckSection(UploadDialog::kAllSections);
    EXPECT_TRUE(tickedBoxes().empty());
    // Cancel closes it; with no selected row it shows again with empty fields.
    dialog->Button2()->click();
    EXPECT_FALSE(dialog->isVisible());
    // Both the selection and the current index are cleared so that no row counts as the selected
    // unit.
    list()->clearSelection();
    list()->setCurrentIndex(QModelIndex());
    button("uploadBtn")->click();
    EXPECT_EQ(dialog->ipAddress()->Text(), QString());
    EXPECT_EQ(dialog->uName()->text(), QString());
}

TEST_F(SetupUploadTest, OpeningTheDialogMarksPagesWhoseChangesWereStoredWithoutAMark)
{
    listedUnit();
    // As a change stored without a mark check leaves it: the record differs, the page is not marked.
    setText(window->document().working().syslog.syslogServer, "127.0.13.77");
    ASSERT_TRUE(tickedBoxes().empty());
    button("uploadBtn")->click();
    // Boxes are page index + 1, so the Syslog page ticks box kSyslogPage + 1.
    EXPECT_EQ(tickedBoxes(), std::vector<int>{kSyslogPage + 1});
    EXPECT_TRUE(pages()->tabText(kSyslogPage).startsWith(u'*'));
}

TEST_F(SetupUploadTest, WithNoBoxTickedARunLogsInAndCompletes)
{
    SimulatedUnit& unit = listedUnit();
    // With no box ticked, the only set request is the Version section that logs in, and the run
    // still ends with "Upload Complete".
    upload({});
    EXPECT_EQ(setSelectors(unit), std::vector<int>{kVersionSection});
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
    EXPECT_EQ(prompts.texts(PromptKind::Information), QStringList{QStringLiteral("Upload Complete")});
    EXPECT_FALSE(uploadDialog()->isVisible()) << "the dialog closes after the run";
    EXPECT_EQ(prompts.count(PromptKind::BusyOn), 1) << "the busy cursor during the run";
    EXPECT_EQ(prompts.count(PromptKind::BusyOff), 1);
}

TEST_F(SetupUploadTest, AUsersUploadLeavesTheUsersPageUnmarkedAndTheBaselineEqualToTheWorkingRecord)
{
    SimulatedUnit& unit = listedUnit();
    const ConfigDocument& doc = window->document();
    // With userCount 1, slots 0 and 1 are sent, which is why two kUsersSection sets follow the
    // login.
    ASSERT_EQ(doc.working().version.userCount, 1) << "users 0 and 1 (the first free slot) are sent";
    ASSERT_EQ(doc.working().users[1].index, 0) << "a slot byte the upload sets";
    upload({kUsersPage + 1});
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
    EXPECT_EQ(prompts.texts(PromptKind::Information), QStringList{QStringLiteral("Upload Complete")});
    EXPECT_EQ(setSelectors(unit), (std::vector<int>{kVersionSection, kUsersSection, kUsersSection}));

    EXPECT_EQ(doc.working().users[1].index, 1);
    // Compares the whole record byte for byte over sizeof(TConfigRecord), so the index byte the
    // upload wrote into the working record must also be in the baseline.
    EXPECT_EQ(std::memcmp(&doc.working(), &doc.baseline(), sizeof(TConfigRecord)), 0);
    // Opening the dialog again asks every page afresh: none is marked, and only the box ticked by hand is ticked.
    button("uploadBtn")->click();
    EXPECT_EQ(markedCaptions(), QStringList{});
    EXPECT_EQ(tickedBoxes(), std::vector<int>{kUsersPage + 1});
}

TEST_F(SetupUploadTest, ARefreshThatFallsDueDuringAnUploadWaitsForItsEnd)
{
    SimulatedUnit& unit = listedUnit();
    bool refreshedDuringRun = false;
    // Runs on every request the unit logs: the login (Version set) starts a 1 ms refresh so that
    // it falls due during the run, and any 'C' request seen while the dialog is still running
    // counts as a refresh that did not wait.
    QObject::connect(&unit, &SimulatedUnit::requestLogged, [&](const SimLogEntry& e) {
        if (e.command == 'S' && e.selector == kVersionSection)
            refreshTimer()->start(1);
        if (e.command == 'C' && uploadDialog()->isRunning())
            refreshedDuringRun = true;
    });
    // Box 2 is Outlets; one section is enough to keep the run going past the login.
    upload({2});
    EXPECT_TRUE(waitFor([&] { return !controlRequests(unit).empty(); })) << "the missed refresh follows the run";
    EXPECT_FALSE(refreshedDuringRun);
    EXPECT_TRUE(waitIdle());
}

// A configuration whose values the pages could not give (a damaged file, a unit's nonsense) is named before anything
// is sent: Cancel sends nothing and keeps the dialog, "Upload anyway" sends it as it is. Sections without such a
// value go without a question.
TEST_F(SetupUploadTest, ValuesThePagesCouldNotGiveAreNamedAndSentOnlyWhenTheUserSaysSo)
{
    SimulatedUnit& unit = listedUnit();
    TConfigRecord& working = window->document().working();
    // 136 is outside the list of 1 to 3 named in the expected message, and a failCount of 0 is
    // below the range 1 to 99.
    working.outlets[0].initialState = 136;
    working.autoPing[3].failCount = 0;

    // Box 1 (Device) holds neither bad value, so no question is asked and the section goes out
    // right after the login.
    upload({1});
    EXPECT_EQ(prompts.count(PromptKind::WarningChoice), 0) << "the Device section holds nothing wrong";
    EXPECT_EQ(setSelectors(unit), (std::vector<int>{kVersionSection, kDeviceSection}));
    unit.clearLog();
    prompts.clearLog();

    // false answers the question with its reject button, Cancel.
    prompts.answerNext(false);
    // Boxes 2 and 13 are Outlets and Autoping, the two sections that hold the bad values.
    upload({2, 13});
    const std::vector<PromptCall> asked = prompts.calls(PromptKind::WarningChoice);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Relvo Setup"));
    EXPECT_EQ(asked[0].buttons, (QStringList{QStringLiteral("Upload anyway"), QStringLiteral("Cancel")}));
    EXPECT_TRUE(asked[0].text.contains(
        QStringLiteral("\noutlets[0].initialState: 136 is not a value of the list: Last = 1, On = 2, Off = 3\n")))
        << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("autoPing[3].failCount: Fail Count must be between 1 and 99, "
                                                      "not 0\n")))
        << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].text.endsWith(QStringLiteral("Upload anyway?")));
    EXPECT_TRUE(unit.log().empty()) << "Cancel sends nothing, not even the login";
    EXPECT_TRUE(uploadDialog()->isVisible());
    EXPECT_FALSE(window->gate().isBusy());
    EXPECT_EQ(prompts.count(PromptKind::BusyOn), 0);

    prompts.answerNext(true);
    upload({2, 13});
    // Two, because the prompt log was not cleared after the cancelled run: one question from that
    // run plus one from this run.
    EXPECT_EQ(prompts.count(PromptKind::WarningChoice), 2);
    EXPECT_EQ(setSelectors(unit), (std::vector<int>{kVersionSection, kOutletsSection, kAutoPingSection}));
    EXPECT_EQ(unit.configuration().outlets[0].initialState, 136) << "sent as it is";
    EXPECT_EQ(prompts.texts(PromptKind::Information), QStringList{QStringLiteral("Upload Complete")});
}

TEST_F(SetupUploadTest, TheQuestionListsAFewValuesAndSaysHowManyMore)
{
    listedUnit();
    TConfigRecord& working = window->document().working();
    // Zeroing every rule gives one failCount line per rule: the text names 12 of them and counts
    // the other 4, so the loop covers 16 rules.
    for (TAutoPingEntry& rule : working.autoPing)
        rule.failCount = 0;
    prompts.answerNext(false);
    upload({13});
    const QStringList texts = prompts.texts(PromptKind::WarningChoice);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].count(QStringLiteral("failCount")), 12);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("\n... and 4 more\n"))) << texts[0].toStdString();
}

TEST_F(SetupUploadTest, ResultsShownNeverWidenTheDialog)
{
    listedUnit();
    button("uploadBtn")->click();
    UploadDialog* dialog = uploadDialog();
    ASSERT_TRUE(dialog->isVisible());
    // Flushing pending layout requests settles the dialog's size before anything is measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The result column has room for the longer result in bold before any result is shown, in the dialog's font of
    // the moment.
    const auto boldFailedWidth = [&] {
        QFont bold = dialog->font();
        bold.setBold(true);
        return QFontMetrics(bold).horizontalAdvance(QStringLiteral("Failed"));
    };
    for (int n = 1; n <= UploadDialog::kSectionBoxes; ++n)
        EXPECT_GE(dialog->resultLabel(n)->minimumWidth(), boldFailedWidth()) << n;
    const QFont font = dialog->font();
    QFont larger = font;
    // Doubling the point size checks that the minimum widths follow a font change and not only the
    // font the dialog was built with.
    larger.setPointSizeF(font.pointSizeF() * 2);
    dialog->setFont(larger);
    EXPECT_GE(dialog->resultLabel(13)->minimumWidth(), boldFailedWidth());
    dialog->setFont(font);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QSize before = dialog->size();
    // Every result at once, the longer one ("Failed") in every other row, bold as results are.
    for (int n = 1; n <= UploadDialog::kSectionBoxes; ++n)
        dialog->ShowSectionResult(n, n % 2 == 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The size is unchanged because the minimum widths already left room for bold "Failed".
    EXPECT_EQ(dialog->size(), before);
    QLabel* failed = dialog->resultLabel(1);
    ASSERT_TRUE(failed->font().bold());
    EXPECT_GE(failed->width(), failed->fontMetrics().horizontalAdvance(failed->text()));
}

TEST_F(SetupUploadTest, ASilentSectionFailsAloneAndTheLaterSectionsAreStillSent)
{
    SimulatedUnit& unit = listedUnit();
    // Only the Email section gets no reply; every other section is answered as usual.
    unit.faults().mute = SelectorFilter::only(kEmailSection);
    bool cancelDisabledDuringRun = false;
    // Checked on every request the unit logs, that is while the run is still in progress.
    QObject::connect(&unit, &SimulatedUnit::requestLogged, [&] {
        if (!uploadDialog()->Button2()->isEnabled())
            cancelDisabledDuringRun = true;
    });
    // Boxes 1, 9, 10 and 11 are Device, Email, Time and Syslog; the Syslog section goes out as
    // selector 12.
    upload({1, 9, 10, 11});

    EXPECT_TRUE(cancelDisabledDuringRun);
    EXPECT_TRUE(uploadDialog()->Button2()->isEnabled());
    EXPECT_EQ(setSelectors(unit), (std::vector<int>{kVersionSection, kDeviceSection, kEmailSection, kTimeSection, 12}));
    // Box 2 was not ticked, so its label stays empty; its invalid colour skips the colour and bold
    // checks.
    const struct {
        int box;
        const char* text;
        QColor colour;
    } results[] = {
        {1, "Ok", QColor(0, 128, 0)},
        {9, "Failed", QColor(255, 0, 0)},
        {10, "Ok", QColor(0, 128, 0)},
        {11, "Ok", QColor(0, 128, 0)},
        {2, "", QColor()},
    };
    for (const auto& r : results) {
        SCOPED_TRACE(r.box);
        QLabel* label = uploadDialog()->resultLabel(r.box);
        EXPECT_EQ(label->text(), QString::fromLatin1(r.text));
        if (r.colour.isValid()) {
            EXPECT_EQ(label->palette().color(QPalette::WindowText), r.colour);
            EXPECT_TRUE(label->font().bold());
        }
    }
    EXPECT_EQ(uploadDialog()->resultLabel(9)->accessibleName(), QStringLiteral("Email: Failed"));
    // Only the muted section produces an error, and the run still ends with "Upload Complete".
    EXPECT_EQ(errors(), QStringList{QStringLiteral("No Response from Strandix 127.0.13.2")});
    EXPECT_EQ(prompts.texts(PromptKind::Information), QStringList{QStringLiteral("Upload Complete")});
    EXPECT_TRUE(uploadDialog()->windowTitle().startsWith(QStringLiteral("Time Out ")));
    // Shown again, the dialog starts with empty results.
    button("uploadBtn")->click();
    EXPECT_EQ(uploadDialog()->resultLabel(9)->text(), QString());
}

TEST_F(SetupUploadTest, AFailedLoginEndsTheRunWithItsMessageAndTheDialogStaysOpen)
{
    SimulatedUnit& unit = listedUnit();
    button("uploadBtn")->click();
    uploadDialog()->uPass()->setText(QStringLiteral("wrong"));
    // A wrong password stops the run at the login, so Device is never sent and its result label
    // stays empty.
    upload({1}, false);
    EXPECT_EQ(setSelectors(unit), std::vector<int>{kVersionSection});
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Username or Password is incorrect")});
    EXPECT_EQ(prompts.count(PromptKind::Information), 0);
    EXPECT_TRUE(uploadDialog()->isVisible());
    EXPECT_EQ(uploadDialog()->resultLabel(1)->text(), QString());
}

TEST_F(SetupUploadTest, AnIpAddressUploadMarksTheSelectedEntryAndRebootClearsItAndMovesTheEntry)
{
    SimulatedUnit& unit = listedUnit();
    // The Reboot button stays disabled until an IP Address upload marks the entry.
    EXPECT_FALSE(button("rbButton")->isEnabled());

    upload({5});

    EXPECT_EQ(setSelectors(unit), (std::vector<int>{kVersionSection, kIpSection}));
    EXPECT_EQ(fileEntries().at(0).rebootMark, 1) << "written at once";
    // Selected and marked paints the row maroon; after the window is rebuilt the row is unselected
    // and paints red.
    EXPECT_EQ(rowColour(QStringLiteral("Rack")), QColor(128, 0, 0)) << "selected and marked: maroon at once";
    EXPECT_TRUE(button("rbButton")->isEnabled());

    // Made again from the list file, the window still shows the mark.
    window.reset();
    openSetupWindow();
    EXPECT_EQ(rowColour(QStringLiteral("Rack")), QColor(255, 0, 0));
    clickRow(QStringLiteral("Rack"));
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(button("rbButton")->isEnabled());

    // Reboot with a configuration whose IP Address page holds a fixed address: the entry is listed under it.
    newConfiguration(0);
    TConfigRecord& working = window->document().working();
    // A static mode with an address makes the reboot move the entry to that address.
    working.ip.ipMode = kIpModeStatic;
    setText(working.ip.ipAddress, "127.0.13.3");
    unit.clearLog();
    prompts.clearLog();
    button("rbButton")->click();
    ASSERT_TRUE(waitIdle());
    // The reboot request is the only set request sent.
    EXPECT_EQ(setSelectors(unit), std::vector<int>{kRebootSelector});
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
    EXPECT_EQ(fileEntries().at(0).rebootMark, 0);
    EXPECT_EQ(fieldText(fileEntries().at(0).addressText), QStringLiteral("127.0.13.3"));
    EXPECT_FALSE(button("rbButton")->isEnabled());
    EXPECT_EQ(window->session().host(), QStringLiteral("127.0.13.3"));
    EXPECT_EQ(row(QStringLiteral("Rack")).data(kEntryAddressRole).toString(), QStringLiteral("127.0.13.3"));
    EXPECT_EQ(row(QStringLiteral("Rack")).data(kRebootMarkRole).toBool(), false);
}

TEST_F(SetupUploadTest, RebootBeforeAnyConfigurationIsLoadedSendsTheVersionBlockTheUnitReports)
{
    SimulatedUnit& unit = startSetupUnit(41, named(QStringLiteral("Rack")));
    writeList({withAdmin(EntrySpec(QStringLiteral("Rack"), setupAddress(41), 41, {}, {}, false, true))});
    openSetupWindow();
    clickRow(QStringLiteral("Rack"));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(button("rbButton")->isEnabled());
    ASSERT_FALSE(window->document().hasConfiguration());
    unit.clearLog();
    prompts.clearLog();

    button("rbButton")->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
    // With no configuration loaded, the unit's version block is read first ('G') and then sent
    // back with the reboot ('S').
    ASSERT_EQ(unit.log().size(), 2u);
    EXPECT_EQ(unit.log()[0].command, 'G');
    EXPECT_EQ(unit.log()[0].selector, kVersionSection);
    EXPECT_EQ(unit.log()[1].command, 'S');
    EXPECT_EQ(unit.log()[1].selector, kRebootSelector);
    const TVersionBlock own = unit.configuration().version;
    // The bytes that follow the request head must equal the unit's own version block exactly.
    EXPECT_EQ(unit.log()[1].plain.mid(kRequestHeadSize, sizeof own),
              QByteArray(reinterpret_cast<const char*>(&own), sizeof own));
    EXPECT_EQ(unit.state().reboots, 1);
    EXPECT_EQ(fileEntries().at(0).rebootMark, 0);
    EXPECT_FALSE(button("rbButton")->isEnabled());
    EXPECT_FALSE(window->document().hasConfiguration()) << "the block read is not a configuration";
}

TEST_F(SetupUploadTest, AfterAnAcceptedRebootTheUploadDialogStillTakesTheUnitsAddressAndLogin)
{
    // The configuration keeps the unit where it is (DHCP) or moves it to another address.
    for (const bool moves : {false, true}) {
        SCOPED_TRACE(moves ? "moved" : "kept");
        SimulatedUnit& unit = listedUnit(named(QStringLiteral("Rack")));
        upload({5});
        ASSERT_TRUE(button("rbButton")->isEnabled());
        TConfigRecord& working = window->document().working();
        // DHCP keeps the unit where it is even though an address was written; the static mode
        // moves it there.
        working.ip.ipMode = moves ? kIpModeStatic : kIpModeDhcp;
        setText(working.ip.ipAddress, "127.0.13.42");
        button("rbButton")->click();
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(unit.state().reboots, 1);
        const QString address = moves ? QStringLiteral("127.0.13.42") : setupAddress(2);
        EXPECT_TRUE(isSelected(row(QStringLiteral("Rack")))) << "the unit stays selected";
        button("uploadBtn")->click();
        EXPECT_EQ(uploadDialog()->ipAddress()->Text(), address);
        EXPECT_EQ(uploadDialog()->uName()->text(), QString::fromLatin1(kFactoryAdminName));
        EXPECT_EQ(uploadDialog()->uPass()->text(), QString::fromLatin1(kFactoryPassword));
        // Cancel, destroying the window, dropping the simulated units and removing the list file
        // let the next pass start from a fresh list.
        uploadDialog()->Button2()->click();
        window.reset();
        units.clear();
        QFile::remove(listPath());
    }
}

TEST_F(SetupUploadTest, ARefusedRebootChangesNothing)
{
    SimulatedUnit& unit = listedUnit();
    upload({5});
    ASSERT_TRUE(button("rbButton")->isEnabled());
    // A login refused for lack of rights leaves the mark in the file and the Reboot button
    // enabled.
    unit.faults().loginStatus = kStatusBadRights;
    prompts.clearLog();
    button("rbButton")->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Invalid user rights")});
    EXPECT_EQ(fileEntries().at(0).rebootMark, 1);
    EXPECT_TRUE(button("rbButton")->isEnabled());
}

TEST_F(SetupUploadTest, AnUploadThatChangesTheLoginPasswordCarriesTheNewOneWhereverTheLoginIsKept)
{
    // The entry saves the factory login, or the login was typed into the Connect panel and kept for this run.
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "saved login" : "login of this run");
        // Each pass gets its own unit number because units is not cleared between passes;
        // units.back() is then this pass's unit.
        const int n = saved ? 180 : 181;
        startSetupUnit(n, named(QStringLiteral("Rack")));
        EntrySpec rack(QStringLiteral("Rack"), setupAddress(n), n);
        QFile::remove(listPath());
        // Only Rack gets the saved factory login in the saved pass; Other never has a saved
        // password, so its entry must stay empty.
        writeList({saved ? withAdmin(rack) : rack, EntrySpec(QStringLiteral("Other"), setupAddress(189), 189)});
        openSetupWindow();
        clickRow(QStringLiteral("Rack"));
        ASSERT_TRUE(waitIdle());
        // In the unsaved pass the login is typed into the Connect panel and sent with Login, so it
        // is kept only for this run.
        if (!saved) {
            field("controlUSER")->setText(QString::fromLatin1(kFactoryAdminName));
            field("controlPASS")->setText(QString::fromLatin1(kFactoryPassword));
            button("loginBtn")->click();
            ASSERT_TRUE(waitIdle());
        }
        newConfiguration(0);
        TConfigRecord& working = window->document().working();
        // users[0] is the account the unit is logged in with, so changing its password changes the
        // login itself.
        ASSERT_EQ(textOf(working.users[0].name), kFactoryAdminName);
        setText(working.users[0].password, "fresh");
        prompts.clearLog();

        upload({3, 4, 5}); // Users, Groups, and IP Address for a reboot to follow
        EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
        EXPECT_EQ(prompts.texts(PromptKind::Information), QStringList{QStringLiteral("Upload Complete")});
        EXPECT_EQ(field("controlPASS")->text(), QStringLiteral("fresh"));
        EXPECT_EQ(uploadDialog()->uPass()->text(), QStringLiteral("fresh"));
        // The new password reaches the list file only when the entry saves the login; otherwise
        // the field stays empty.
        EXPECT_EQ(fieldText(fileEntries().at(0).loginPassword), saved ? QStringLiteral("fresh") : QString());
        EXPECT_EQ(fieldText(fileEntries().at(1).loginPassword), QString()) << "another unit's entry";

        // The reboot request logs in with the new password.
        ASSERT_TRUE(button("rbButton")->isEnabled());
        button("rbButton")->click();
        ASSERT_TRUE(waitIdle());
        EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
        EXPECT_EQ(units.back()->state().reboots, 1);

        // Clicked again, the entry fills the Connect panel with the new password, saved or kept for this run.
        clickRow(QStringLiteral("Other"));
        ASSERT_TRUE(waitIdle());
        EXPECT_NE(field("controlPASS")->text(), QStringLiteral("fresh"));
        clickRow(QStringLiteral("Rack"));
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(field("controlUSER")->text(), QString::fromLatin1(kFactoryAdminName));
        EXPECT_EQ(field("controlPASS")->text(), QStringLiteral("fresh"));
        window.reset();
    }
}

} // namespace
} // namespace relvo::test
