// The main window as it starts: the list file missing, unreadable, filled or damaged; the first layout, the three
// modes and the toolbar; the menus, the two pop-up menus and the About box; labels and captions for screen readers.
#include "gui/dialogs/lazy_dialog.h"
#include "gui/support/window_fixture.h"
#include "gui/widgets/edit_ip_addr.h"
#include "gui/widgets/page_control.h"
#include "gui/window_style.h"

#include <QAccessible>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

namespace relvo::test {
namespace {

// The fixture gives each test a window it opens itself, plus the prompt log, the list path and the
// widget lookups these tests use.
class MainWindowStartTest : public WindowTest {};

// The test reads the display text of column 0 for each row, in view order. In the "filled" case
// the file holds beta, Alpha, gamma and an unnamed entry, and the rows come back as the unnamed
// one followed by Alpha, beta, gamma.
QStringList rowTexts(const DeviceListView& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.model()->index(i, 0).data().toString();
    return texts;
}

// Separators become "-", so a single list comparison checks a menu's whole item order, dividers
// included.
QStringList actionTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* a : menu.actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

TEST_F(MainWindowStartTest, TheListFileIsLoadedOrItsFailureShownOnce)
{
    // The sixth and seventh fields are the new and reboot marks, as the row-mark test below reads
    // them back through kNewMarkRole and kRebootMarkRole.
    const std::vector<EntrySpec> filled = {
        {QStringLiteral("beta"), QStringLiteral("10.0.0.2"), 2},
        {QStringLiteral("Alpha"), QStringLiteral("10.0.0.1"), 1},
        {QStringLiteral("gamma"), QStringLiteral("10.0.0.3"), 3, {}, {}, true, true},
        {QString(), QStringLiteral("10.0.0.9")},
    };
    // Each case prepares the file at listPath() and then opens a window. kinds is the expected
    // order of prompt kinds; texts[i] must appear inside the i-th prompt; rows is the list the
    // window ends up showing.
    const struct {
        const char* what;
        std::function<void()> prepare;
        std::vector<PromptKind> kinds;
        QStringList texts; // each prompt's text holds this
        QStringList rows;
    } cases[] = {
        {"missing", [] {}, {}, {}, {}},
        {"unreadable (a folder)",
         [this] { ASSERT_TRUE(QDir().mkpath(listPath() + QStringLiteral("/inside"))); },
         {PromptKind::Information, PromptKind::Error},
         {QStringLiteral("Could not open the file\n"), QStringLiteral("Could not open the Strandix list")},
         {}},
        {"filled", [&] { writeList(filled); }, {}, {}, {"", "Alpha", "beta", "gamma"}},
        {"damaged tail",
         [&] {
             // One whole entry followed by ten stray bytes: the entry still loads as "beta", and
             // the message reports the count of 10.
             writeList({filled[0]});
             QFile f(listPath());
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write(QByteArray(10, 'x'));
         },
         {PromptKind::Information},
         {QStringLiteral("ends in 10 stray bytes that are not a whole entry; they will be saved to ")},
         {"beta"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own subfolder, numbered from 1, so no case sees another's file. The
        // checks after the loop depend on this, since case1 is the missing file and case2 is the
        // folder.
        listName = QStringLiteral("case%1/zBXList.zbxData").arg(++n);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(listPath()).absolutePath()));
        c.prepare();
        openWindow();
        std::vector<PromptKind> kinds;
        for (const PromptCall& call : prompts.calls())
            kinds.push_back(call.kind);
        EXPECT_EQ(kinds, c.kinds);
        // Only as many texts are compared as prompts were actually made. A missing prompt
        // therefore shows up in the kinds check and never as a read past the end.
        for (int i = 0; i < std::min<int>(c.texts.size(), static_cast<int>(prompts.calls().size())); ++i)
            EXPECT_TRUE(prompts.calls()[static_cast<std::size_t>(i)].text.contains(c.texts[i]))
                << prompts.calls()[static_cast<std::size_t>(i)].text.toStdString();
        EXPECT_EQ(rowTexts(*list()), c.rows);
        EXPECT_EQ(window->mode(), MainWindow::Mode::Connect);
        // Dropping the window and clearing the log lets the next case start with a fresh window
        // and an empty prompt log.
        window.reset();
        prompts.clearLog();
    }
    // The failure names the file, and the folder in its place is left as it was.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("case2/zBXList.zbxData/inside"))).isDir());
    // A missing list is created empty.
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("case1/zBXList.zbxData"))).size(), 0);
}

TEST_F(MainWindowStartTest, RowsReferToTheirEntriesAndCarryTheirMarks)
{
    writeList({{QStringLiteral("Rack"), QStringLiteral("10.0.0.1"), 1, {}, {}, true, false},
               {QString(), QStringLiteral("10.0.0.9"), 0, {}, {}, false, true}});
    openWindow();
    const QModelIndex rack = row(QStringLiteral("Rack"));
    ASSERT_TRUE(rack.isValid());
    // refOf maps a row back to the entry it stands for. The entry's third field, 1, gives the key
    // through testKey.
    const EntryRef ref = DeviceListView::refOf(rack);
    EXPECT_EQ(ref.key, testKey(1));
    EXPECT_EQ(ref.address, QStringLiteral("10.0.0.1"));
    EXPECT_TRUE(rack.data(kNewMarkRole).toBool());
    EXPECT_FALSE(rack.data(kRebootMarkRole).toBool());
    const QModelIndex unnamed = row(QString());
    ASSERT_TRUE(unnamed.isValid());
    EXPECT_TRUE(isZeroKey(DeviceListView::refOf(unnamed).key));
    EXPECT_TRUE(unnamed.data(kRebootMarkRole).toBool());
    // A row without a name yet is announced by its address.
    EXPECT_EQ(unnamed.data(Qt::AccessibleTextRole).toString(), QStringLiteral("10.0.0.9"));
}

TEST_F(MainWindowStartTest, TheWindowStartsWithItsClientAreaFontAndTitle)
{
    openWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Relvo Setup"));
    EXPECT_EQ(window->size(), window->minimumSize()) << "the first start is the smallest size";
    EXPECT_EQ(window->centralWidget()->width(), kClientWidth);
    // The client height counts the status bar as well as the central widget.
    EXPECT_EQ(window->centralWidget()->height() + window->statusBar()->height(), kClientHeight);
    EXPECT_EQ(window->font(), windowFont());
    const auto* status = widget<QStatusBar>("theStatusBar");
    // Both status panels have fixed widths, 150 and 50, and live in the status bar itself.
    EXPECT_EQ(widget<QLabel>("StatusPanel0")->width(), 150);
    EXPECT_EQ(widget<QLabel>("StatusPanel1")->width(), 50);
    EXPECT_EQ(widget<QLabel>("StatusPanel0")->parentWidget(), status);
}

TEST_F(MainWindowStartTest, ItStartsInConnectModeAndSwitchesModesFromTheToolbar)
{
    openWindow();
    auto* connectButton = widget<QToolButton>("ConnectButton");
    auto* controlButton = widget<QToolButton>("ControlButton");
    auto* setupButton = widget<QToolButton>("SetupButton");
    auto* connectPanel = widget("ConnectPanel");
    auto* controlPanel = widget("theControlPanel");
    auto* pages = widget<PageControl>("pagecontrol1");
    EXPECT_TRUE(connectButton->isChecked());
    EXPECT_FALSE(controlButton->isChecked());
    // The Setup button stays disabled until Setup mode has been shown once, as the next block
    // shows.
    EXPECT_FALSE(setupButton->isEnabled());
    EXPECT_TRUE(connectPanel->isVisible());
    EXPECT_FALSE(controlPanel->isVisible());
    EXPECT_FALSE(pages->isVisible());
    // isVisibleTo(controlPanel) checks the controls' own hidden state, so showing the panel alone
    // would not reveal them.
    EXPECT_FALSE(widget("theControls")->isVisibleTo(controlPanel));
    // In Connect mode the refresh timer is stopped, but its one-second interval is already set.
    EXPECT_FALSE(refreshTimer()->isActive());
    EXPECT_EQ(refreshTimer()->interval(), 1000);
    EXPECT_FALSE(button("rbButton")->isEnabled());

    // ShowSetupMode enables the Setup button, and after that both toolbar buttons can switch modes
    // with a click.
    window->ShowSetupMode();
    EXPECT_TRUE(setupButton->isEnabled());
    EXPECT_TRUE(setupButton->isChecked());
    EXPECT_FALSE(connectButton->isChecked());
    EXPECT_TRUE(pages->isVisible());
    EXPECT_FALSE(connectPanel->isVisible());

    QTest::mouseClick(connectButton, Qt::LeftButton);
    EXPECT_EQ(window->mode(), MainWindow::Mode::Connect);
    EXPECT_TRUE(connectButton->isChecked());
    EXPECT_FALSE(setupButton->isChecked());
    QTest::mouseClick(setupButton, Qt::LeftButton);
    EXPECT_EQ(window->mode(), MainWindow::Mode::Setup);
    window->ShowControlMode();
    EXPECT_TRUE(controlPanel->isVisible());
    EXPECT_TRUE(controlButton->isChecked());
    EXPECT_FALSE(setupButton->isChecked());

    // Control without a target asks nothing and keeps the mode (and the button) as they were.
    window->ShowConnectMode();
    QTest::mouseClick(controlButton, Qt::LeftButton);
    // waitIdle lets the queued handling of the click finish before the error log and the mode are
    // read.
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Invalid IP Address")});
    EXPECT_EQ(window->mode(), MainWindow::Mode::Connect);
    EXPECT_FALSE(controlButton->isChecked());
}

TEST_F(MainWindowStartTest, MenusAndPopUpsHoldTheirItems)
{
    openWindow();
    auto* file = widget<QMenu>("File1");
    EXPECT_EQ(actionTexts(*file),
              (QStringList{"&New", "&Discover", "-", "&Open", "&Save", "Save &As...", "-", "E&xit"}));
    EXPECT_EQ(actionTexts(*widget<QMenu>("New1")), (QStringList{"KM-PR15", "KM-PR15-M", "KM-PR20", "KM-PR20-M"}));
    // Each New item carries its own position, 0 to 3, as its data.
    for (int tag = 0; tag < 4; ++tag)
        EXPECT_EQ(action(QStringLiteral("NewItem%1").arg(tag).toLatin1().constData())->data().toInt(), tag);
    EXPECT_EQ(actionTexts(*widget<QMenu>("Help1")), (QStringList{"Save &Trace...", "-", "&About"}));
    EXPECT_EQ(actionTexts(*widget<QMenu>("itemPopup")), (QStringList{"&Download", "Upload", "-", "&Edit", "&Delete"}));
    EXPECT_EQ(actionTexts(*widget<QMenu>("noItemPopup")), (QStringList{"&Add Relvo", "D&iscover", "&Clear List"}));
    // The two Discover actions differ only by their accelerator letter.
    EXPECT_EQ(action("Discover1")->text(), QStringLiteral("&Discover"));
    EXPECT_EQ(action("NoItem1")->text(), QStringLiteral("D&iscover"));
}

TEST_F(MainWindowStartTest, TheRightButtonSelectsARowWithoutTheClickStepsAndOpensItsPopUp)
{
    writeList({withAdmin({QStringLiteral("Rack"), windowTestAddress(90), 90})});
    openWindow();
    // With no name given, rightClick clicks below the rows and returns the menu that opened.
    QMenu* below = rightClick();
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->objectName(), QStringLiteral("noItemPopup"));
    below->hide();

    // Over a row, the right button selects that row and opens the item menu.
    QMenu* over = rightClick(QStringLiteral("Rack"));
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->objectName(), QStringLiteral("itemPopup"));
    EXPECT_TRUE(isSelected(row(QStringLiteral("Rack"))));
    over->hide();
    // Nothing of a click: the Connect panel is untouched and nobody was asked.
    EXPECT_TRUE(field("ipDisplay")->text().isEmpty());
    EXPECT_FALSE(window->gate().isBusy());
    EXPECT_FALSE(window->session().clickedEntry().has_value());
    // The entry's new mark is still 0, so the right click took none of a click's steps on the
    // file's entry.
    EXPECT_EQ(fileEntries()[0].newMark, 0);
}

TEST_F(MainWindowStartTest, TheAboutBoxShowsWithoutWaitingAndOkClosesIt)
{
    openWindow();
    action("About1")->trigger();
    auto* about = widget<QDialog>("AboutBox");
    ASSERT_TRUE(about->isVisible());
    // The box is not modal, which is why it is visible right after trigger() returns instead of
    // blocking there.
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
    EXPECT_FALSE(widget<QLabel>("ProgramIcon")->pixmap().isNull());
    EXPECT_EQ(widget<QLabel>("ProductName")->text(), QStringLiteral("Relvo Setup and Control Utility"));
    EXPECT_EQ(widget<QLabel>("Version")->text(), QStringLiteral("vQ110630G.127"));
    EXPECT_EQ(widget<QLabel>("Comments")->text(), QStringLiteral("Comments"));
    // The OK button hides the box; it is not destroyed, so the next About shows the same dialog.
    QTest::mouseClick(button("OKButton"), Qt::LeftButton);
    EXPECT_FALSE(about->isVisible());
}

TEST_F(MainWindowStartTest, TheDialogsMakeTheirControlsWhenFirstShownOrAskedFor)
{
    openWindow();
    const char* names[] = {"uploadDialog", "TdownloadDLG", "AboutBox", "EditDialog", "AddDialog", "TtheConvertForm"};
    for (const char* name : names) {
        auto* dialog = widget<LazyDialog>(name);
        EXPECT_FALSE(dialog->controlsMade()) << name;
        // Before its controls are made, a dialog has no child widgets at all.
        EXPECT_TRUE(dialog->findChildren<QWidget*>().isEmpty()) << name;
    }
    // The About box makes its controls as it first shows, and shows them; the others wait.
    action("About1")->trigger();
    EXPECT_TRUE(widget<LazyDialog>("AboutBox")->controlsMade());
    EXPECT_TRUE(widget<QLabel>("Version")->isVisible());
    EXPECT_FALSE(widget<LazyDialog>("AddDialog")->controlsMade());
    // A control asked for is made with the others, once: what is typed into it stays.
    addDialog()->userName()->setText(QStringLiteral("operator"));
    EXPECT_TRUE(addDialog()->controlsMade());
    EXPECT_EQ(addDialog()->findChildren<QLineEdit*>(QStringLiteral("userName")).size(), 1);
    // Showing the dialog through its button does not build again: the typed text survives and
    // there is still exactly one userName field.
    button("AddZBX")->click();
    EXPECT_TRUE(addDialog()->isVisible());
    EXPECT_EQ(addDialog()->userName()->text(), QStringLiteral("operator"));
    EXPECT_EQ(addDialog()->findChildren<QLineEdit*>(QStringLiteral("userName")).size(), 1);
}

TEST_F(MainWindowStartTest, EveryFieldHasItsLabelAndEveryButtonItsCaption)
{
    openWindow();
    // The dialogs make their controls when first shown: each is shown once, so its fields are looked at too.
    for (QDialog* dialog : window->findChildren<QDialog*>()) {
        // Showing each dialog once makes its lazy controls, so the searches below find fields
        // inside dialogs as well.
        dialog->show();
        dialog->hide();
    }
    // As a screen reader gets it: a label that names the field (a buddy beside it, or a box's title), or a name.
    const auto labelled = [](QWidget* field) {
        // A field counts as labelled if its accessible interface reports a Label relation, or if
        // it has an accessible name of its own.
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(field);
        return (spoken && !spoken->relations(QAccessible::Label).isEmpty()) || !field->accessibleName().isEmpty();
    };
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        // Octet edits are skipped here; their CEditIPAddr parent is checked in the next loop.
        if (qobject_cast<const CEditIPAddr*>(edit->parentWidget()))
            continue; // an octet: named by its control
        EXPECT_TRUE(labelled(edit)) << edit->objectName().toStdString();
    }
    for (CEditIPAddr* address : window->findChildren<CEditIPAddr*>())
        EXPECT_TRUE(labelled(address)) << address->parentWidget()->objectName().toStdString();
    EXPECT_TRUE(labelled(list()));
    // The meters' readings: a current reading sits in a panel of its own, which carries its caption.
    for (const char* name :
         {"measuredCurrent1", "MeasuredCurrent2", "MesauredVoltage", "measuredPower", "energyUsage"}) {
        auto* reading = widget<QLabel>(name);
        // A meter reading passes if it is labelled itself or if its parent panel carries a name.
        EXPECT_TRUE(labelled(reading) || !reading->parentWidget()->accessibleName().isEmpty()) << name;
    }
    // The status panel's accessible name is the text of its caption label, CurrentText1.
    EXPECT_EQ(widget("CurrentStatus1")->accessibleName(), widget<QLabel>("CurrentText1")->text());
    // Buttons named "outletCB…", buttons named "qt_…", unnamed buttons and buttons that already
    // have an accessible name are all skipped; every other button must show text.
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        // Outlet boxes take the outlet names from the unit; the others without a name of ours are Qt's own.
        if (b->objectName().startsWith(QStringLiteral("outletCB")) ||
            b->objectName().startsWith(QStringLiteral("qt_")) || b->objectName().isEmpty() ||
            !b->accessibleName().isEmpty())
            continue;
        EXPECT_FALSE(b->text().isEmpty()) << b->objectName().toStdString();
    }
}

} // namespace
} // namespace relvo::test
