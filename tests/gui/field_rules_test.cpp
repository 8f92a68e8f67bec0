// The rules the window's fields share: the numeric key filter, the empty-field check, the cycle-time key check and
// the delay and cycle checks before a switching request, the page marks and the page titles.
#include "gui/field_rules.h"
#include "gui/support/window_fixture.h"
#include "gui/widgets/page_control.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>

namespace relvo::test {
namespace {

TEST(KeyPressFilters, TakeWhatTheirRuleTakesAndBeepAtAnyOtherCharacter)
{
    // Each row is a filter kind, the characters typed, the text left and the beeps. Digits keeps
    // "123" of "1a2 -3." and beeps at the letter, space, minus and dot: 4; Float keeps "12.5" of
    // "1a2.5-", beeping at the letter and minus: 2.
    const struct {
        KeyFilter filter;
        const char* typed;
        const char* kept;
        int beeps;
    } cases[] = {
        {KeyFilter::Digits, "1a2 -3.", "123", 4},
        {KeyFilter::Float, "1a2.5-", "12.5", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        RecordingPrompts prompts;
        KeyPressFilter filter(prompts, c.filter);
        QLineEdit field;
        filter.attach(&field);
        QTest::keyClicks(&field, QString::fromLatin1(c.typed));
        EXPECT_EQ(field.text(), QString::fromLatin1(c.kept));
        EXPECT_EQ(prompts.count(PromptKind::Beep), c.beeps);
        // Backspace drops the last character, Left steps before the new last one and Delete
        // removes it: "123" becomes "1", "12.5" becomes "12", the kept text less two characters.
        QTest::keyClick(&field, Qt::Key_Backspace);
        QTest::keyClick(&field, Qt::Key_Left);
        QTest::keyClick(&field, Qt::Key_Delete);
        EXPECT_EQ(field.text(), QString::fromLatin1(c.kept).chopped(2));
        EXPECT_EQ(prompts.count(PromptKind::Beep), c.beeps) << "Backspace and keys that type nothing pass";
    }
    // Num19KeyPress drops the dot of "4.2"; its beeps are not checked.
    RecordingPrompts prompts;
    Num19KeyPress digits(prompts);
    QLineEdit field;
    digits.attach(&field);
    QTest::keyClicks(&field, QStringLiteral("4.2"));
    EXPECT_EQ(field.text(), QStringLiteral("42"));
}

// The ways text is put into a line edit other than typing it.
enum class Insertion { CtrlV, ShiftInsert, MenuPaste, Drop };

// Puts text into the field as a user does by way: through the clipboard (keys, the context menu's Paste) or by
// dropping it.
void insertText(QLineEdit& field, const QString& text, Insertion way)
{
    QGuiApplication::clipboard()->setText(text);
    switch (way) {
    case Insertion::CtrlV:
        QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
        return;
    case Insertion::ShiftInsert:
        QTest::keyClick(&field, Qt::Key_Insert, Qt::ShiftModifier);
        return;
    case Insertion::MenuPaste: {
        // After the event the field's visible QMenu child is taken as its context menu; ASSERT_NE
        // leaves this function on failure without pasting.
        const QPoint at = field.rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, field.mapToGlobal(at));
        QApplication::sendEvent(&field, &event);
        QMenu* menu = nullptr;
        for (QMenu* m : field.findChildren<QMenu*>())
            if (m->isVisible())
                menu = m;
        ASSERT_NE(menu, nullptr) << "the context menu is shown";
        QAction* paste = nullptr;
        // Matched by prefix, so whatever follows "&Paste" in the action text does not matter.
        for (QAction* a : menu->actions())
            if (a->text().startsWith(QStringLiteral("&Paste")))
                paste = a;
        ASSERT_NE(paste, nullptr) << "the menu has Paste";
        paste->trigger();
        menu->close();
        return;
    }
    case Insertion::Drop: {
        QMimeData data;
        data.setText(text);
        const QPointF at = QRectF(field.rect()).center();
        // The drag-enter event goes first so the field accepts the drag before the drop; both
        // share the mime data, which lives until return.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&field, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&field, &drop);
        return;
    }
    }
}

TEST(KeyPressFilters, PastedOrDroppedTextTypingCouldNotGiveIsRefusedWholeWithTheBeep)
{
    // Refused means the text is unchanged and one beep. "12a" is not kept as "12", "443" is not
    // cut to max length 2 as "44", "-5" after "1" is refused, and "99" after "7" just fills max
    // length 3.
    const struct {
        KeyFilter filter;
        int maxLength;
        const char* before;
        const char* inserted;
        const char* after; // the field's text afterwards; the same as before: refused
    } cases[] = {
        {KeyFilter::Digits, 5, "", "8080", "8080"},
        {KeyFilter::Digits, 5, "", "12a", ""},  // not "12", not a conversion of it
        {KeyFilter::Digits, 2, "", "443", ""},  // not cut to "44"
        {KeyFilter::Digits, 5, "1", "-5", "1"}, // a sign typing could not give
        {KeyFilter::Digits, 3, "7", "99", "799"},
        {KeyFilter::Float, 5, "", "12.5", "12.5"},
        {KeyFilter::Float, 5, "", "1,5", ""},
    };
    // 4 ways × 7 rows make 28 runs, each with a fresh field and Prompts.
    for (const Insertion way : {Insertion::CtrlV, Insertion::ShiftInsert, Insertion::MenuPaste, Insertion::Drop}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "way " << static_cast<int>(way) << ", " << c.inserted);
            RecordingPrompts prompts;
            KeyPressFilter filter(prompts, c.filter);
            QLineEdit field;
            field.setMaxLength(c.maxLength);
            field.setText(QString::fromLatin1(c.before));
            filter.attach(&field);
            // Shown and focused so keys and the context menu reach the field; end(false) puts the
            // cursor after the old text, so "99" gives "799", not "997".
            field.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
            field.setFocus();
            field.end(false);
            insertText(field, QString::fromLatin1(c.inserted), way);
            const bool refused = QString::fromLatin1(c.after) == QString::fromLatin1(c.before);
            EXPECT_EQ(field.text(), QString::fromLatin1(c.after));
            EXPECT_EQ(prompts.count(PromptKind::Beep), refused ? 1 : 0);
        }
    }
}

TEST(RequireValue, AnEmptyFieldGetsItsMessageAndTheFocus)
{
    RecordingPrompts prompts;
    QWidget form;
    auto* name = new QLineEdit(&form);
    auto* other = new QLineEdit(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Without an active window hasFocus stays false, hence the activation; the empty field then
    // fails with one error and takes the focus from other.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    other->setFocus();
    EXPECT_FALSE(RequireValue(prompts, QStringLiteral("Name"), name));
    EXPECT_EQ(prompts.texts(PromptKind::Error), QStringList{QStringLiteral("Name requires a value")});
    EXPECT_TRUE(name->hasFocus());
    name->setText(QStringLiteral("x"));
    other->setFocus();
    EXPECT_TRUE(RequireValue(prompts, QStringLiteral("Name"), name));
    EXPECT_EQ(prompts.count(PromptKind::Error), 1);
    EXPECT_TRUE(other->hasFocus());
}

class WindowFieldsTest : public WindowTest {};

TEST_F(WindowFieldsTest, ACycleTimeOfZeroIsReportedAsItIsTypedAndKeepsItsText)
{
    openWindow();
    QLineEdit* cycle = field("ControlCycle");
    cycle->clear();
    // A typed "0" beeps and reports the range at once, and the character stays.
    QTest::keyClicks(cycle, QStringLiteral("0"));
    EXPECT_EQ(prompts.count(PromptKind::Beep), 1);
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Value must be between 1 and 99")});
    EXPECT_EQ(cycle->text(), QStringLiteral("0"));
    // "5" makes "05", which is not reported, and the refused "x" is the second beep.
    QTest::keyClicks(cycle, QStringLiteral("5x"));
    EXPECT_EQ(cycle->text(), QStringLiteral("05"));
    EXPECT_EQ(errors().size(), 1) << "only the text \"0\" is reported";
    EXPECT_EQ(prompts.count(PromptKind::Beep), 2) << "the letter beeps";
}

TEST_F(WindowFieldsTest, SwitchingChecksTheDelayAndCycleFieldsBeforeAnythingIsSent)
{
    openWindow();
    // The cycle text "00" fails like an empty one, so the check reads the value, not only whether
    // the field has text.
    const struct {
        const char* delay;
        const char* cycle;
        const char* message;
        const char* focus;
    } cases[] = {
        {"", "5", "A delay time (0-99) must be entered!", "controlDelay"},
        {"3", "", "Value must be between 1 and 99", "ControlCycle"},
        {"3", "00", "Value must be between 1 and 99", "ControlCycle"},
    };
    // 3 buttons × 3 rows make 9 clicks, each after the log is cleared, so exactly one error is
    // expected.
    for (const char* button : {"Button1", "Button2", "Button3"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(button) + " delay \"" + c.delay + "\" cycle \"" + c.cycle + "\"");
            prompts.clearLog();
            field("controlDelay")->setText(QString::fromLatin1(c.delay));
            field("ControlCycle")->setText(QString::fromLatin1(c.cycle));
            this->button(button)->click();
            EXPECT_EQ(errors(), QStringList{QString::fromLatin1(c.message)});
            EXPECT_EQ(prompts.count(PromptKind::BusyOn), 0) << "nothing started";
            // QApplication::focusWidget() is null while no window of the application is active, so
            // the named field must hold the focus only when the main window is active.
            EXPECT_EQ(QApplication::focusWidget() == field(c.focus), window->isActiveWindow());
        }
    }
}

TEST_F(WindowFieldsTest, PagesAreMarkedUnmarkedAndTitledWithTheFileName)
{
    openWindow();
    // The pages are made when they are first needed, with the titles of the file at that moment.
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("DeviceTitle")), nullptr);
    // Calling settingPages() makes the pages: after it there are kPageCount of them and the titles
    // read "File: ", as no file name is set yet.
    PageControl* pages = window->settingPages();
    ASSERT_EQ(pages->count(), kPageCount);
    auto* deviceTitle = widget<QLabel>("DeviceTitle");
    auto* outletsTitle = widget<QLabel>("outletsTitle");
    EXPECT_EQ(deviceTitle->text(), QStringLiteral("File: "));
    // ShowFileTitle puts only the path's last part after "File: ", and the Outlets page's title
    // follows too.
    window->document().setFileName(QStringLiteral("/srv/configs/Lab-10.0.0.5.zbxcfg"));
    window->ShowFileTitle();
    EXPECT_EQ(outletsTitle->text(), QStringLiteral("File: Lab-10.0.0.5.zbxcfg"));

    QSignalSpy marks(window.get(), &MainWindow::pageMarkChanged);
    // A second mark still leaves one "* " before the name; of the 3 signals the first marks page 1
    // and the last unmarks it.
    window->MarkPageEdited(1);
    window->MarkPageEdited(1);
    EXPECT_EQ(pages->tabText(1), QStringLiteral("* Outlets"));
    window->UnmarkPageEdited(0); // not marked: nothing
    window->UnmarkPageEdited(1);
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Outlets"));
    ASSERT_EQ(marks.size(), 3);
    EXPECT_EQ(marks[0], (QVariantList{1, true}));
    EXPECT_EQ(marks[2], (QVariantList{1, false}));
    // The two marks, the clearing and a mark of index kPageCount, one past the last page, add only
    // 2 signals in all, for 5.
    window->MarkPageEdited(0);
    window->MarkPageEdited(1);
    window->ClearPageMarks();
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Device"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Outlets"));
    window->MarkPageEdited(kPageCount); // no such page
    EXPECT_EQ(marks.size(), 5);
}

} // namespace
} // namespace relvo::test
