// The setting pages' shared machinery: the page interface's edit cycle (a page made of Device fields here: the
// loader stores and marks nothing, key filters, lengths, changes stored with edited(), conversion errors, leave
// checks with beep, box and focus back, the focus cue), the tab rows (every caption with its mark at once, in page
// order, clicks and keys), the marks and upload boxes following the document, the Users page-leaving rule and the
// Syslog check after every page change.
#include "gui/pages/users_page.h"
#include "gui/support/setup_fixture.h"
#include "storage/field_text.h"
#include "workflow/device_page_rules.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace relvo::test {
namespace {

// A page made of five Device fields, one of each kind, bound as an editor binds them.
class FieldsPage : public SettingsPage {
public:
    // Passing kDevicePage gives the page that page's names and index, as the DevicePage and
    // DeviceTitle object names checked below show.
    explicit FieldsPage(const PageContext& context) : SettingsPage(kDevicePage, context)
    {
        auto* form = new QFormLayout;
        body()->addLayout(form);
        // The member initialisers create the controls without a parent; setParent makes the page
        // own them and delete them with itself.
        for (QWidget* w : std::initializer_list<QWidget*>{cycleTime, deviceName, mainAHI, uploadEnable, baudRate})
            w->setParent(this);
        form->addRow(QStringLiteral("Cycle Time:"), cycleTime);
        form->addRow(QStringLiteral("Name:"), deviceName);
        form->addRow(QStringLiteral("High:"), mainAHI);
        form->addRow(QStringLiteral("Upload Enable:"), uploadEnable);
        form->addRow(QStringLiteral("Baud Rate:"), baudRate);
        // Line edits are bound as text, the check box as a flag and the combo box as a choice.
        // Each binding takes the field's limits, such as a maximum length of 2 for the cycle time
        // and 20 for the name.
        bindText(cycleTime, kDeviceFields.cycleTime);
        bindText(deviceName, kDeviceFields.deviceName);
        bindText(mainAHI, kDeviceFields.mainAHighAlarm);
        bindFlag(uploadEnable, kDeviceFields.uploadEnable);
        bindChoice(baudRate, kDeviceFields.serialBaudRate);
    }
    QLineEdit* cycleTime = new QLineEdit;
    QLineEdit* deviceName = new QLineEdit;
    QLineEdit* mainAHI = new QLineEdit;
    QCheckBox* uploadEnable = new QCheckBox;
    QComboBox* baudRate = new QComboBox;
};

class PageInterfaceTest : public ::testing::Test {
protected:
    // The members are declared in dependency order: the prompts, then the scope that installs
    // them, the document, the page and the spy. They are destroyed in reverse, so nothing outlives
    // what it uses.
    void SetUp() override
    {
        document.adopt(relvo::newConfiguration(2, localClockNow()), QString());
        // The window must be shown and active so that focus, Tab keys and leave checks behave as
        // they do for a user; otherwise setup fails.
        page.show();
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        page.load(document.working());
    }
    const TConfigRecord& working() const { return document.working(); }
    // Tab to the next control and let the leave check run.
    static void tabAway(QWidget* from)
    {
        QTest::keyClick(from, Qt::Key_Tab);
        // Processing events lets the leave check that the Tab starts run before the test looks at
        // the result.
        QCoreApplication::processEvents();
    }
    static void retype(QLineEdit* field, const QString& text)
    {
        // Clearing and typing through key events passes each character through the field's filter
        // and edit handling, as user typing would.
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    RecordingPrompts prompts;
    ScopedApplicationPrompts scoped{prompts};
    ConfigDocument document;
    FieldsPage page{PageContext{prompts, document}};
    QSignalSpy edited{&page, &SettingsPage::edited};
};

TEST_F(PageInterfaceTest, TheLoaderShowsTheRecordAndStoresMarksAndChecksNothing)
{
    EXPECT_EQ(page.cycleTime->text(), QStringLiteral("10"));
    EXPECT_EQ(page.deviceName->text(), QStringLiteral("KM-PR20"));
    EXPECT_EQ(page.mainAHI->text(), QStringLiteral("20.0"));
    EXPECT_TRUE(page.uploadEnable->isChecked());
    EXPECT_EQ(page.baudRate->currentText(), QStringLiteral("115200"));
    EXPECT_EQ(page.deviceName->maxLength(), 20);
    EXPECT_EQ(page.cycleTime->maxLength(), 2);
    // A value no check accepts is shown as it is, and loading again changes nothing.
    document.working().device.cycleTime = 0;
    const QByteArray before = wholeRecord(working());
    page.load(working());
    EXPECT_EQ(page.cycleTime->text(), QStringLiteral("0"));
    EXPECT_EQ(wholeRecord(working()), before);
    EXPECT_EQ(edited.count(), 0);
    EXPECT_TRUE(prompts.calls().empty());
    EXPECT_EQ(page.objectName(), QStringLiteral("DevicePage"));
    EXPECT_EQ(page.titleLabel()->objectName(), QStringLiteral("DeviceTitle"));
    EXPECT_EQ(page.accessibleName(), QStringLiteral("Device"));
}

TEST_F(PageInterfaceTest, AChangeIsStoredAtOnceAndReportedOnce)
{
    // The x is dropped with a beep and "42" remains; each accepted keystroke is stored in the
    // record at once.
    retype(page.cycleTime, QStringLiteral("4x2"));
    EXPECT_EQ(page.cycleTime->text(), QStringLiteral("42"));
    EXPECT_EQ(prompts.count(PromptKind::Beep), 1) << "the digit filter drops the letter";
    EXPECT_EQ(working().device.cycleTime, 42);
    retype(page.mainAHI, QStringLiteral("12.5"));
    EXPECT_EQ(float{working().device.mainAHighAlarm}, 12.5f);
    page.uploadEnable->click();
    EXPECT_EQ(working().device.uploadEnable, 0);
    page.baudRate->setCurrentIndex(page.baudRate->findText(QStringLiteral("9600")));
    EXPECT_EQ(std::uint32_t{working().device.serialBaudRate}, 9600u);
    // Changing the baud rate also raises the document's baud-rate flag.
    EXPECT_TRUE(document.baudRateChanged());
    ASSERT_GT(edited.count(), 0);
    // edited carries the index of the page that changed.
    EXPECT_EQ(edited.back(), QVariantList{kDevicePage});
}

TEST_F(PageInterfaceTest, TextThatIsNoNumberIsRefusedAndStoresNothing)
{
    const float before = working().device.mainAHighAlarm;
    page.mainAHI->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("1..2"));
    page.mainAHI->selectAll();
    // Pasting inserts the whole text at once. It gets no beep but a conversion error box instead,
    // and the stored value stays unchanged.
    page.mainAHI->paste();
    EXPECT_EQ(prompts.texts(PromptKind::Error),
              QStringList{QStringLiteral("'1..2' is not a valid floating point value")});
    EXPECT_EQ(prompts.count(PromptKind::Beep), 0);
    EXPECT_EQ(float{working().device.mainAHighAlarm}, before);
    EXPECT_EQ(edited.count(), 0);
}

TEST_F(PageInterfaceTest, ARefusedValueOnLeavingBeepsSaysWhyAndTakesTheFocusBack)
{
    // The name is empty too: the refusal of the cycle time must not set off its check on the way back.
    page.deviceName->setText(QString());
    retype(page.cycleTime, QStringLiteral("0"));
    prompts.clearLog();
    // Leaving the field runs its range check, which refuses 0 and pulls the focus back.
    tabAway(page.cycleTime);
    EXPECT_EQ(prompts.texts(PromptKind::Error), QStringList{QStringLiteral("Cycle Time must be beteen 1 and 99")});
    EXPECT_EQ(prompts.count(PromptKind::Beep), 1);
    EXPECT_EQ(QApplication::focusWidget(), page.cycleTime);
    EXPECT_EQ(page.cycleTime->text(), QStringLiteral("0")) << "the text stays as typed";
    EXPECT_EQ(working().device.cycleTime, 0) << "and the record keeps it";

    // Corrected, the field may be left; the empty name is checked when it is left.
    retype(page.cycleTime, QStringLiteral("5"));
    prompts.clearLog();
    tabAway(page.cycleTime);
    // Once corrected, the Tab moves on to the next control, the name field.
    EXPECT_EQ(QApplication::focusWidget(), page.deviceName);
    EXPECT_TRUE(prompts.calls().empty());
    tabAway(page.deviceName);
    EXPECT_EQ(prompts.texts(PromptKind::Error), QStringList{QStringLiteral("Device Name requires a value")});
    // A missing value shows only the error box; unlike the range refusal above, it does not beep.
    EXPECT_EQ(prompts.count(PromptKind::Beep), 0);
    EXPECT_EQ(QApplication::focusWidget(), page.deviceName);
}

TEST_F(PageInterfaceTest, ACheckBoxShowsWhenItHasTheFocus)
{
    const QColor plain = page.uploadEnable->palette().color(QPalette::Window);
    // Gaining focus switches the box to an auto-filled highlight palette; losing it restores the
    // plain palette, as checked below.
    page.uploadEnable->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(page.uploadEnable->autoFillBackground());
    EXPECT_EQ(page.uploadEnable->palette().color(QPalette::Window), page.palette().color(QPalette::Highlight));
    EXPECT_EQ(page.uploadEnable->palette().color(QPalette::WindowText),
              page.palette().color(QPalette::HighlightedText));
    // And it is drawn so: the box's ground beside its indicator has the highlight colour the text stands out on.
    const QImage drawn = page.uploadEnable->grab().toImage();
    // The rightmost pixel at mid-height lies in the box's filled background, not on its indicator.
    EXPECT_EQ(QColor(drawn.pixel(drawn.width() - 1, drawn.height() / 2)), page.palette().color(QPalette::Highlight));
    page.baudRate->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(page.uploadEnable->autoFillBackground());
    EXPECT_EQ(page.uploadEnable->palette().color(QPalette::Window), plain);
}

class SettingPagesTest : public SetupTest {
protected:
    // The row and tab a page's caption is in.
    std::pair<TabRow*, int> tabOf(int page) const
    {
        for (TabRow* row : pages()->rows())
            for (int t = 0; t < row->count(); ++t)
                if (row->pageAt(t) == page)
                    return {row, t};
        return {nullptr, -1};
    }
    void clickTab(int page)
    {
        const auto [row, tab] = tabOf(page);
        ASSERT_NE(row, nullptr);
        // The click lands on the centre of the page's tab, as a user's click would.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->tabRect(tab).center());
    }
    UsersPage* usersPage() const { return widget<UsersPage>("UsersPage"); }
};

TEST_F(SettingPagesTest, EveryCaptionShowsAtOnceInPageOrderMarkedOrNot)
{
    openSetupWindow();
    newConfiguration(0);
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "every page marked" : "no page marked");
        for (int p = 0; p < kPageCount; ++p)
            marked ? window->MarkPageEdited(p) : window->UnmarkPageEdited(p);
        // findChildren counts every TabRow under the pages, stale ones included, so equality with
        // rows() shows that the old rows were removed.
        EXPECT_EQ(pages()->findChildren<TabRow*>().size(), static_cast<qsizetype>(pages()->rows().size()))
            << "no row of an earlier layout is left";
        QStringList read;
        int top = -1;
        for (TabRow* row : pages()->rows()) {
            EXPECT_GT(row->y(), top) << "rows from top to bottom";
            top = row->y();
            EXPECT_TRUE(row->isVisible());
            for (int t = 0; t < row->count(); ++t) {
                read << row->tabText(t);
                const QRect rect = row->tabRect(t);
                EXPECT_TRUE(row->rect().contains(rect)) << row->tabText(t).toStdString() << " is not cut off";
                EXPECT_GE(rect.width(), row->tabWidth(t)) << row->tabText(t).toStdString() << " is not squeezed";
                const QString caption =
                    QString::fromLatin1(kPageInfo[static_cast<std::size_t>(row->pageAt(t))].caption);
                // A marked tab's accessible name adds ", edited" to its plain caption.
                EXPECT_EQ(row->accessibleTabName(t), marked ? caption + QStringLiteral(", edited") : caption);
            }
        }
        QStringList expected;
        for (const PageInfo& info : kPageInfo)
            expected << (marked ? QStringLiteral("* ") : QString()) + QString::fromLatin1(info.caption);
        EXPECT_EQ(read, expected);
        // The pages' rectangle is mapped into window coordinates before it is checked against the
        // window.
        const QRect inWindow(pages()->mapTo(window.get(), QPoint(0, 0)), pages()->size());
        EXPECT_TRUE(window->rect().contains(inWindow)) << "inside the fixed window";
    }
}

TEST_F(SettingPagesTest, TabsAndKeysChangeThePageAndThePageShownIsLoaded)
{
    openSetupWindow();
    newConfiguration(0);
    clickTab(kUsersPage);
    EXPECT_EQ(pages()->currentIndex(), kUsersPage);
    EXPECT_TRUE(usersPage()->isVisible());
    // Four entries mean the page was loaded on being shown.
    EXPECT_EQ(usersPage()->userSelect()->count(), 4) << "loaded: admin, -, Add User, Delete User";

    // Right from the last tab of a row goes on to the next page in the next row; Ctrl+Tab too.
    const int lastOfFirstRow = pages()->rows().front()->count() - 1;
    clickTab(lastOfFirstRow);
    const auto [row, tab] = tabOf(lastOfFirstRow);
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Right);
    EXPECT_EQ(pages()->currentIndex(), lastOfFirstRow + 1);
    // Ctrl+Tab is sent to the current page's widget, not to the tab row.
    QTest::keyClick(pages()->widget(pages()->currentIndex()), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages()->currentIndex(), lastOfFirstRow + 2);
    (void)tab;

    // The Setup button shows the pages as they were, without loading them again.
    button("ConnectButton")->click();
    button("SetupButton")->click();
    EXPECT_EQ(window->mode(), MainWindow::Mode::Setup);
    EXPECT_EQ(pages()->currentIndex(), lastOfFirstRow + 2);
}

TEST_F(SettingPagesTest, AChangeMarksItsPageAndTicksItsBoxAndTheOldValueRemovesBoth)
{
    openSetupWindow();
    newConfiguration(0);
    clickTab(kUsersPage);
    usersPage()->userSelect()->setCurrentIndex(0);
    QLineEdit* password = usersPage()->userPassword();
    EXPECT_EQ(password->text(), QString::fromLatin1(kFactoryPassword));

    type(password, QStringLiteral("n3w"));
    // The typed password is stored in the record with each keystroke.
    EXPECT_EQ(fieldText(window->document().working().users[0].password), QStringLiteral("n3w"));
    EXPECT_EQ(markedCaptions(), QStringList{QStringLiteral("* Users")});
    EXPECT_EQ(tickedBoxes(), std::vector<int>{3});

    // Typing the original value back removes both the mark and the tick, so marking is decided by
    // comparing with the loaded value, not by whether an edit happened.
    type(password, QString::fromLatin1(kFactoryPassword));
    EXPECT_TRUE(markedCaptions().isEmpty());
    EXPECT_TRUE(tickedBoxes().empty());
}

TEST_F(SettingPagesTest, TheUsersPageIsNotLeftWhileTheSelectedUserHasNoPassword)
{
    openSetupWindow();
    newConfiguration(0);
    // The window must be active so that focus can be checked below.
    activate();
    clickTab(kUsersPage);
    usersPage()->userSelect()->setCurrentIndex(0);
    type(usersPage()->userPassword(), QString());
    // The log is cleared so only errors raised by leaving the page are counted.
    prompts.clearLog();

    clickTab(kGroupsPage);
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Password requires a value")});
    EXPECT_EQ(pages()->currentIndex(), kUsersPage);
    EXPECT_TRUE(usersPage()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), usersPage()->userPassword());
    // The refused change keeps the Users tab selected as well as its page.
    EXPECT_EQ(tabOf(kUsersPage).first->currentIndex(), tabOf(kUsersPage).second) << "the tab stays selected";

    // With no user selected the page may be left.
    usersPage()->userSelect()->setCurrentIndex(-1);
    prompts.clearLog();
    clickTab(kGroupsPage);
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(pages()->currentIndex(), kGroupsPage);
}

TEST_F(SettingPagesTest, TheSyslogPageIsMarkedAfterEveryPageChange)
{
    openSetupWindow();
    newConfiguration(0);
    // The record is changed directly, bypassing every page, so nothing marks the Syslog page until
    // a page change runs its check.
    window->document().working().syslog.syslogEnable = 1;
    EXPECT_TRUE(markedCaptions().isEmpty()) << "nothing marks it yet";
    clickTab(kTimePage);
    EXPECT_EQ(markedCaptions(), QStringList{QStringLiteral("* Syslog")});
    EXPECT_EQ(tickedBoxes(), std::vector<int>{11});
    // Clearing the flag and changing page again removes both the mark and the tick.
    window->document().working().syslog.syslogEnable = 0;
    clickTab(kDevicePage);
    EXPECT_TRUE(markedCaptions().isEmpty());
    EXPECT_TRUE(tickedBoxes().empty());
}

} // namespace
} // namespace relvo::test
