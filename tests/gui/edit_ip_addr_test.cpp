/*
 * Drives the four-octet address widget CEditIPAddr inside a real, shown window with QTest keyboard
 * and mouse events. It checks how keys fill, cross and cap the octets, how text is read and
 * written, and how focus, tab order and selection behave. It also covers what screen readers and
 * drops see. The fixture puts a line edit before and after the field so focus can enter and leave
 * it, and every key goes to whichever widget has the focus, as a user's would. Messages the widget
 * raises land in a RecordingPrompts log that tests read and clear.
 */
#include "gui/widgets/edit_ip_addr.h"

#include "components/ipedit/ip_addr_utils.h"
#include "gui/support/qt_printers.h"
#include "gui/support/recording_prompts.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDropEvent>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace relvo::test {
namespace {

using Octets = std::array<QString, 4>;

// QTest sends key events given no widget to the one with the focus.
QWidget* const kFocusWidget = nullptr;

// The exact what() text expected from the assertion that setText throws on a rejected address; the
// test also checks its message, source and line parts one by one.
constexpr char kBadAddressText[] =
    "Bad IP address string given to component (Components\\ipEdit\\UEditIPAddr, line 192)";

// A small form: a line edit before the address field, the field with its label, a line edit after it.
class EditIPAddrTest : public ::testing::Test {
protected:
    // Waits for the window to become active because QApplication::focusWidget is null without an
    // active window, so keys sent to the focus widget would go nowhere; ASSERT_TRUE here aborts
    // the test if activation fails.
    void SetUp() override
    {
        // The layout is parented to the window, so the window owns it and every widget added to
        // it; the raw pointers kept below never own anything.
        auto* form = new QFormLayout(&window);
        before = new QLineEdit;
        before->setObjectName("before");
        form->addRow("Before:", before);
        ip = new CEditIPAddr;
        ip->setObjectName("ControlIP");
        ip->setPrompts(&prompts);
        // The ampersand makes Alt+T the label's shortcut, which focuses its buddy; later tests use
        // both the shortcut and the label's text.
        form->addRow("&Target address:", ip); // the label made here has the field as its buddy
        // labelForField returns a QWidget, so the cast gives back the QLabel the form created for
        // this row.
        label = qobject_cast<QLabel*>(form->labelForField(ip));
        after = new QLineEdit;
        after->setObjectName("after");
        form->addRow("After:", after);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Looks the octet up by object name rather than through ip->octet, so the first test can check
    // that the two agree; returns null if no child has that name.
    QLineEdit* octet(int n) const { return window.findChild<QLineEdit*>(QStringLiteral("octet%1").arg(n)); }
    // Dereferences all four octets, so it needs every one of them to exist.
    Octets octets() const { return {octet(1)->text(), octet(2)->text(), octet(3)->text(), octet(4)->text()}; }
    // 1..4 for the octet that has the focus, 0 for anything else.
    int focusedOctet() const
    {
        for (int n = 1; n <= 4; ++n)
            if (QApplication::focusWidget() == octet(n))
                return n;
        return 0;
    }
    // The keys go wherever the focus is, as a user's do.
    static void type(const QString& keys) { QTest::keyClicks(kFocusWidget, keys); }
    // Sends a single key with optional modifiers to the focused widget, so the result depends on
    // where focus is at that moment.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(kFocusWidget, key, modifiers);
    }
    // Clicks into octet n and puts the caret at position caret.
    void placeCaret(int n, int caret)
    {
        // A real mouse click gives the octet focus the way a user would; the caret is then set
        // explicitly because the click's position would otherwise decide it.
        QTest::mouseClick(octet(n), Qt::LeftButton);
        octet(n)->setCursorPosition(caret);
    }

    // Members are destroyed in reverse order of declaration, so placing this before window keeps
    // it alive for as long as the widget can still raise a message.
    RecordingPrompts prompts; // outlives the window that uses it
    QWidget window;
    QLineEdit* before = nullptr;
    QLabel* label = nullptr;
    CEditIPAddr* ip = nullptr;
    QLineEdit* after = nullptr;
};

// Each octet takes at most three characters and is centred. Only octet 1 takes Tab focus, so the
// control is one stop in the tab chain. The widget also starts out at its size hint.
TEST_F(EditIPAddrTest, OctetsAreNamedSizedAndOnlyTheFirstIsATabStop)
{
    for (int n = 1; n <= 4; ++n) {
        ASSERT_NE(octet(n), nullptr) << n;
        EXPECT_EQ(octet(n), ip->octet(n));
        EXPECT_EQ(octet(n)->maxLength(), 3);
        EXPECT_EQ(octet(n)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        EXPECT_EQ(bool(octet(n)->focusPolicy() & Qt::TabFocus), n == 1) << n;
    }
    EXPECT_GE(ip->sizeHint().width(), 110);
    EXPECT_GE(ip->sizeHint().height(), 21);
    EXPECT_EQ(ip->size(), ip->sizeHint());
}

// keys are typed into an emptied control, octets are the four expected texts, and focused is the
// octet expected to hold focus afterwards.
struct TypingCase {
    const char* keys; // typed into octet 1
    Octets octets;
    int focused;
};

TEST_F(EditIPAddrTest, TypingFillsTheOctetsAndMovesOn)
{
    // Three digits move on to the next octet, and so does a full stop or space, but only from an
    // octet that already has a digit. Letters are dropped. For example, "192168" fills octet 1
    // with 192, moves on, fills octet 2 with 168 and leaves focus in octet 3. In "1231001001234"
    // the final 4 finds octet 4 already full and is dropped.
    const std::vector<TypingCase> cases = {
        {"192", {"192", "", "", ""}, 2},
        {"19", {"19", "", "", ""}, 1},
        {"1.", {"1", "", "", ""}, 2},
        {"1 ", {"1", "", "", ""}, 2},
        {".", {"", "", "", ""}, 1},
        {" ", {"", "", "", ""}, 1},
        {"1..", {"1", "", "", ""}, 2},
        {"192168", {"192", "168", "", ""}, 3},
        {"192.168.0.7", {"192", "168", "0", "7"}, 4},
        {"10.0.0.1.", {"10", "0", "0", "1"}, 4},
        {"1231001001234", {"123", "100", "100", "123"}, 4},
        {"1a2", {"12", "", "", ""}, 1},
        {"a-b,/", {"", "", "", ""}, 1},
        {"255255255255", {"255", "255", "255", "255"}, 4},
    };
    // Each case starts from empty text, and focusing the control puts the caret in octet 1.
    for (const TypingCase& c : cases) {
        ip->setText("");
        ip->setFocus();
        type(c.keys);
        EXPECT_EQ(octets(), c.octets) << c.keys;
        EXPECT_EQ(focusedOctet(), c.focused) << c.keys;
    }
    // None of these values exceeds 255, so no message should have been raised.
    EXPECT_TRUE(prompts.calls().empty());
}

TEST_F(EditIPAddrTest, AfterThreeDigitsTheCaretWaitsAtTheStartOfTheNextOctet)
{
    ip->setText("1.22.3.4");
    // Caret after the 1 of "1": typing 00 makes "100" with the caret at the end, which moves on to
    // an unselected octet 2 with its caret at 0.
    placeCaret(1, 1);
    type("00"); // 1 -> 100 with the caret at 3
    EXPECT_EQ(focusedOctet(), 2);
    EXPECT_EQ(octet(2)->cursorPosition(), 0);
    EXPECT_FALSE(octet(2)->hasSelectedText());

    // Three characters with the caret elsewhere do not move on.
    placeCaret(3, 0);
    // With the caret at 0, "3" becomes "123" but the caret sits at 2 rather than at the end, so
    // focus stays in octet 3.
    type("12"); // 3 -> 123, caret at 2
    EXPECT_EQ(octet(3)->text(), "123");
    EXPECT_EQ(focusedOctet(), 3);
}

TEST_F(EditIPAddrTest, FullStopOrSpaceMovesOnAndSelectsTheNextOctet)
{
    // Each key is tried in turn, including the keypad's decimal key on both full-stop and comma
    // layouts.
    const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
        {Qt::Key_Period, Qt::NoModifier},
        {Qt::Key_Space, Qt::NoModifier},
        {Qt::Key_Period, Qt::KeypadModifier},
        {Qt::Key_Comma, Qt::KeypadModifier}, // the keypad's decimal key on a comma layout
    };
    for (const auto& [key, modifiers] : keys) {
        ip->setText("10.20.30.40");
        // The caret is in the middle of "20"; the key still moves on, selects all of "30" and
        // changes no text.
        placeCaret(2, 1);
        press(key, modifiers);
        EXPECT_EQ(focusedOctet(), 3) << key;
        EXPECT_EQ(octet(3)->selectedText(), "30") << key;
        EXPECT_EQ(octets(), (Octets{"10", "20", "30", "40"})) << key;
    }
}

// what labels the case in failure output.
struct NoInsertCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* what;
};

TEST_F(EditIPAddrTest, KeysOtherThanDigitsAndModifiedKeysInsertNothing)
{
    // The clipboard holds "77", so a Ctrl+V that got through would visibly change the octet.
    QApplication::clipboard()->setText("77");
    const std::vector<NoInsertCase> cases = {
        {Qt::Key_A, Qt::NoModifier, "a letter"},
        {Qt::Key_Minus, Qt::NoModifier, "a sign"},
        {Qt::Key_Comma, Qt::NoModifier, "a comma outside the keypad"},
        {Qt::Key_5, Qt::ControlModifier, "Ctrl+digit"},
        {Qt::Key_5, Qt::AltModifier, "Alt+digit"},
        {Qt::Key_5, Qt::ShiftModifier, "Shift+digit"},
        {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
        {Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+Backspace"},
        {Qt::Key_Delete, Qt::ShiftModifier, "Shift+Delete"},
        {Qt::Key_Control, Qt::ControlModifier, "Ctrl alone"},
        {Qt::Key_Shift, Qt::ShiftModifier, "Shift alone"},
        {Qt::Key_Alt, Qt::AltModifier, "Alt alone"},
    };
    // After each key, the text, focus and caret must be unchanged and the octet still editable.
    for (const NoInsertCase& c : cases) {
        ip->setText("12.3.4.5");
        placeCaret(1, 1);
        press(c.key, c.modifiers);
        EXPECT_EQ(octets(), (Octets{"12", "3", "4", "5"})) << c.what;
        EXPECT_EQ(focusedOctet(), 1) << c.what;
        EXPECT_EQ(octet(1)->cursorPosition(), 1) << c.what;
        EXPECT_FALSE(octet(1)->isReadOnly()) << c.what;
    }
    // The octet stays editable afterwards.
    type("9");
    // "12" with the caret at 1 plus a typed 9 gives "192".
    EXPECT_EQ(octet(1)->text(), "192");

    // Nor does a digit typed while the left mouse button is held down.
    ip->setText("12.3.4.5");
    placeCaret(1, 1);
    // Holds the left button at the octet's right edge; a digit typed while it is down must insert
    // nothing.
    QTest::mousePress(octet(1), Qt::LeftButton, {}, QPoint(octet(1)->width() - 1, octet(1)->height() / 2));
    // The press moved the caret to where it landed, so it is put back at 1 before typing.
    octet(1)->setCursorPosition(1);
    type("7");
    QTest::mouseRelease(octet(1), Qt::LeftButton, {}, QPoint(octet(1)->width() - 1, octet(1)->height() / 2));
    EXPECT_EQ(octet(1)->text(), "12");
    // Once the button is released, the caret is still at 1 and "12" becomes "172".
    type("7");
    EXPECT_EQ(octet(1)->text(), "172");
}

TEST_F(EditIPAddrTest, DigitsBackspaceAndDeleteEditAndKeypadDigitsCountAsDigits)
{
    ip->setText("12.3.4.5");
    placeCaret(1, 1);
    // Backspace at caret 1 removes the 1, leaving "2" with the caret at 0, so the following Delete
    // removes the 2.
    press(Qt::Key_Backspace);
    EXPECT_EQ(octet(1)->text(), "2");
    press(Qt::Key_Delete);
    EXPECT_EQ(octet(1)->text(), "");
    press(Qt::Key_4, Qt::KeypadModifier);
    press(Qt::Key_2, Qt::KeypadModifier);
    EXPECT_EQ(octet(1)->text(), "42");
}

TEST_F(EditIPAddrTest, CaretKeysStillMoveTheCaretInsideAnOctet)
{
    ip->setText("123.4.5.6");
    placeCaret(1, 2);
    press(Qt::Key_Left);
    EXPECT_EQ(octet(1)->cursorPosition(), 1);
    press(Qt::Key_Right);
    EXPECT_EQ(octet(1)->cursorPosition(), 2);
    press(Qt::Key_Home);
    EXPECT_EQ(octet(1)->cursorPosition(), 0);
    // Shift+End selects from the caret, which Home left at 0, to the end, so the whole "123" is
    // selected.
    press(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(octet(1)->selectedText(), "123");
    EXPECT_EQ(focusedOctet(), 1);
}

// The arrow key is pressed in octet from with its caret at caret; to and caretAfter are where
// focus and the caret should end up.
struct ArrowCase {
    int from;
    int caret;
    Qt::Key key;
    int to;
    int caretAfter;
};

TEST_F(EditIPAddrTest, ArrowsCrossOctetsAtTheEndsOfTheText)
{
    const std::vector<ArrowCase> cases = {
        {1, 2, Qt::Key_Right, 2, 0}, // end of octet 1 -> start of octet 2
        {2, 3, Qt::Key_Right, 3, 0}, {3, 1, Qt::Key_Right, 4, 0},
        {1, 1, Qt::Key_Right, 1, 2}, // inside: the caret moves within the octet
        {4, 2, Qt::Key_Right, 4, 2}, // end of the last octet: nowhere to go
        {2, 0, Qt::Key_Left, 1, 2},  // start of octet 2 -> end of octet 1
        {4, 0, Qt::Key_Left, 3, 1},  {2, 2, Qt::Key_Left, 2, 1},
        {1, 0, Qt::Key_Left, 1, 0}, // start of the first octet: nowhere to go
    };
    for (const ArrowCase& c : cases) {
        ip->setText("10.200.3.44");
        placeCaret(c.from, c.caret);
        press(c.key);
        const std::string what =
            std::to_string(c.from) + "/" + std::to_string(c.caret) + " key " + std::to_string(c.key);
        EXPECT_EQ(focusedOctet(), c.to) << what;
        // Reads -1 when the expected octet lacks focus, so a wrong focus shows up as a caret
        // mismatch instead of reading the wrong octet's caret.
        EXPECT_EQ(QApplication::focusWidget() == octet(c.to) ? octet(c.to)->cursorPosition() : -1, c.caretAfter)
            << what;
        EXPECT_EQ(octets(), (Octets{"10", "200", "3", "44"})) << what;
    }
}

// After the full stop octet 2 is wholly selected; Left then only clears the selection rather than
// crossing back into octet 1.
TEST_F(EditIPAddrTest, ArrowsWithTheWholeOctetSelectedStayInIt)
{
    ip->setText("10.200.3.44");
    placeCaret(1, 2);
    type(".");
    ASSERT_EQ(octet(2)->selectedText(), "200");
    press(Qt::Key_Left);
    EXPECT_EQ(focusedOctet(), 2);
    EXPECT_FALSE(octet(2)->hasSelectedText());
}

TEST_F(EditIPAddrTest, BackspaceAtTheStartOfAnOctetRemovesTheLastDigitOfThePreviousOne)
{
    ip->setText("1.23.45.6");
    placeCaret(3, 0);
    // At the start of octet 3, Backspace moves to octet 2 and removes its last digit: "23" becomes
    // "2", with the caret at 1.
    press(Qt::Key_Backspace);
    EXPECT_EQ(focusedOctet(), 2);
    EXPECT_EQ(octets(), (Octets{"1", "2", "45", "6"}));
    EXPECT_EQ(octet(2)->cursorPosition(), 1);

    press(Qt::Key_Backspace);
    // The first press empties octet 2; the second finds its caret at 0 and crosses into octet 1,
    // removing the "1".
    press(Qt::Key_Backspace); // octet 2 is empty now, the caret at its start: on into octet 1
    EXPECT_EQ(focusedOctet(), 1);
    EXPECT_EQ(octets(), (Octets{"", "", "45", "6"}));

    press(Qt::Key_Backspace); // start of octet 1: nothing before it
    EXPECT_EQ(focusedOctet(), 1);
    EXPECT_EQ(octets(), (Octets{"", "", "45", "6"}));
}

// keys are typed into an emptied control, octet is the one that must be capped, and typed is the
// text the message quotes.
struct CapCase {
    const char* keys; // typed into octet 1
    int octet;
    const char* typed;
};

TEST_F(EditIPAddrTest, AValueAbove255IsCappedWithAMessage)
{
    // Any value above 255 is replaced by 255, left selected and focused, and one error message
    // quotes the typed value. In "1.999", the full stop moves on to octet 2, where 999 is capped.
    // 256 is the smallest value that is capped.
    const std::vector<CapCase> cases = {
        {"300", 1, "300"},
        {"256", 1, "256"},
        {"1.999", 2, "999"},
        {"1.2.3.260", 4, "260"},
    };
    for (const CapCase& c : cases) {
        ip->setText("");
        // Each case clears the log so exactly one message can be counted.
        prompts.clearLog();
        ip->setFocus();
        type(c.keys);
        EXPECT_EQ(octet(c.octet)->text(), "255") << c.keys;
        EXPECT_EQ(octet(c.octet)->selectedText(), "255") << c.keys;
        EXPECT_EQ(focusedOctet(), c.octet) << c.keys;
        ASSERT_EQ(prompts.calls().size(), 1u) << c.keys;
        EXPECT_EQ(prompts.calls()[0].kind, PromptKind::Error);
        EXPECT_EQ(prompts.calls()[0].title, "Relvo Setup");
        EXPECT_EQ(prompts.calls()[0].text,
                  QString(c.typed) + " is not a valid entry. Please specify a value between 0 and 255 for this field.");
    }
    // The octet stays usable: typing replaces the selected 255.
    type("7");
    // The last case left octet 4 holding a selected 255, so typing replaces it.
    EXPECT_EQ(octet(4)->text(), "7");
}

TEST_F(EditIPAddrTest, TheMessageAboutAValueAbove255BeginsWithTheTypedText)
{
    ip->setFocus();
    type("300");
    ASSERT_EQ(prompts.texts(PromptKind::Error).size(), 1);
    EXPECT_TRUE(prompts.texts(PromptKind::Error)[0].startsWith("300 is not a valid entry."));
    EXPECT_EQ(octets(), (Octets{"255", "", "", ""}));
}

// acceptOctal decides whether Text() keeps leading zeros; text is what Text() returns.
struct ReadCase {
    const char* keys; // typed into octet 1
    bool acceptOctal;
    const char* text;
    Octets shown; // what the octets show after the reading
};

TEST_F(EditIPAddrTest, ReadingTextFillsEmptyOctetsAndDropsLeadingZeros)
{
    const std::vector<ReadCase> cases = {
        {"10", false, "10.0.0.0", {"10", "0", "0", "0"}},
        {"", false, "", {"", "", "", ""}},
        {"", true, "", {"", "", "", ""}},
        {"007", false, "7.0.0.0", {"7", "0", "0", "0"}},
        {"007", true, "007.0.0.0", {"007", "0", "0", "0"}},
        {"1.020.3.00", false, "1.20.3.0", {"1", "20", "3", "0"}},
        {"1.020.3.00", true, "1.020.3.00", {"1", "020", "3", "00"}},
        {"192.168.0.7", false, "192.168.0.7", {"192", "168", "0", "7"}},
        {"..5", false, "5.0.0.0", {"5", "0", "0", "0"}},
    };
    for (const ReadCase& c : cases) {
        ip->setText("");
        ip->setAcceptOctal(c.acceptOctal);
        ip->setFocus();
        type(c.keys);
        EXPECT_EQ(ip->Text(), c.text) << c.keys << " octal " << c.acceptOctal;
        EXPECT_EQ(octets(), c.shown) << c.keys << " octal " << c.acceptOctal;
    }
}

TEST_F(EditIPAddrTest, ReadingTextWithOnlyTheLastOctetTyped)
{
    // A click on the control's blank right edge puts focus in octet 4.
    QTest::mouseClick(ip, Qt::LeftButton, {}, QPoint(ip->width() - 1, ip->height() / 2));
    ASSERT_EQ(focusedOctet(), 4);
    type("5");
    EXPECT_EQ(ip->Text(), "0.0.0.5");
    EXPECT_EQ(octets(), (Octets{"0", "0", "0", "5"}));
}

// setText splits the address into the octets and selects octet 1. The Text property reads back the
// same string, and writing an empty string clears all four octets.
TEST_F(EditIPAddrTest, WritingTextSetsTheOctetsAndSelectsTheFirst)
{
    const std::vector<std::pair<const char*, Octets>> cases = {
        {"192.168.0.7", {"192", "168", "0", "7"}},
        {"0.0.0.0", {"0", "0", "0", "0"}},
        {"255.255.255.255", {"255", "255", "255", "255"}},
    };
    for (const auto& [text, shown] : cases) {
        ip->setText(text);
        EXPECT_EQ(octets(), shown) << text;
        EXPECT_EQ(octet(1)->selectedText(), shown[0]) << text;
        EXPECT_EQ(ip->Text(), text);
        EXPECT_EQ(ip->property("Text").toString(), text);
    }
    ip->setProperty("Text", "");
    EXPECT_EQ(octets(), (Octets{"", "", "", ""}));
}

TEST_F(EditIPAddrTest, WritingAnInvalidAddressRaisesTheAssertionAndKeepsTheOctets)
{
    // Leading zeros, the wrong number of parts, values above 255, letters, empty parts, a leading
    // space and over-long parts are all rejected.
    const std::vector<const char*> invalid = {
        "10.0.0.01", "1.2.3", "256.1.1.1", "1.2.3.a",    "1.2.3.",           "1..2.3",
        "1.2.3.4.5", "abc",   " 1.2.3.4",  "1234.2.3.4", "1.2.3.4444444444", "192.168.100.1000",
    };
    for (const char* text : invalid) {
        ip->setText("1.2.3.4");
        // The caret goes into octet 3 first, so the test can check that a rejected address also
        // leaves focus where it was.
        placeCaret(3, 1);
        try {
            ip->setText(text);
            ADD_FAILURE() << text << " was accepted";
        } catch (const IpAddressAssertion& e) {
            EXPECT_EQ(std::string(e.what()), kBadAddressText) << text;
            EXPECT_EQ(e.message(), "Bad IP address string given to component");
            EXPECT_EQ(e.source(), "Components\\ipEdit\\UEditIPAddr");
            EXPECT_EQ(e.line(), 192);
        }
        EXPECT_EQ(octets(), (Octets{"1", "2", "3", "4"})) << text;
        EXPECT_EQ(focusedOctet(), 3) << text;
    }
}

TEST_F(EditIPAddrTest, OnIPChangeFiresOnEveryKeyReleaseAndNotWhenTextIsWritten)
{
    // The signal carries the control itself as its only argument.
    QSignalSpy spy(ip, &CEditIPAddr::OnIPChange);
    ip->setText("10.1.2.3");
    ip->setText("");
    EXPECT_EQ(spy.count(), 0);

    ip->setFocus();
    QTest::keyPress(kFocusWidget, Qt::Key_4);
    EXPECT_EQ(spy.count(), 0);
    QTest::keyRelease(kFocusWidget, Qt::Key_4);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<CEditIPAddr*>(), ip);

    // The 2, the full stop and the a each emit on release even though a inserts nothing, so the
    // count reaches 1 + 3 = 4; pressing Control alone adds a fifth.
    type("2.a"); // three releases, one of them a key that inserts nothing
    EXPECT_EQ(spy.count(), 4);
    press(Qt::Key_Control);
    EXPECT_EQ(spy.count(), 5);
    // The octets now hold "42", "" and "", so Text() fills the last three with zeros.
    EXPECT_EQ(ip->Text(), "42.0.0.0");
    EXPECT_EQ(spy.count(), 5); // reading fills octets without a notification
}

// A click on dot label n focuses octet n, the one to the left of the dot, and leaves its caret at
// the end of its two digits with nothing selected.
TEST_F(EditIPAddrTest, ClicksOnTheDotsAndTheBoxPickAnOctet)
{
    ip->setText("11.22.33.44");
    for (int dot = 1; dot <= 3; ++dot) {
        after->setFocus();
        const QLabel* label = ip->findChild<QLabel*>(QStringLiteral("dot%1").arg(dot));
        ASSERT_NE(label, nullptr);
        QTest::mouseClick(const_cast<QLabel*>(label), Qt::LeftButton);
        EXPECT_EQ(focusedOctet(), dot);
        EXPECT_EQ(octet(dot)->cursorPosition(), 2) << dot;
        EXPECT_FALSE(octet(dot)->hasSelectedText()) << dot;
    }
    // (QTest takes the null point for the middle of the widget.)
    const std::vector<QPoint> outside = {
        {ip->width() - 1, ip->height() / 2}, {0, ip->height() - 1}, {ip->width() / 2, 0}};
    for (const QPoint& pos : outside) {
        // Checks that each point really is uncovered, so the click reaches the control itself and
        // not a child.
        ASSERT_EQ(ip->childAt(pos), nullptr);
        after->setFocus();
        QTest::mouseClick(ip, Qt::LeftButton, {}, pos);
        EXPECT_EQ(focusedOctet(), 4) << pos.x() << "," << pos.y();
        EXPECT_EQ(octet(4)->cursorPosition(), 2) << pos.x() << "," << pos.y();
    }
}

// Entering the control by setFocus, by Tab from the field before it or by the label's Alt+T
// shortcut always lands in octet 1 with its text selected.
TEST_F(EditIPAddrTest, FocusingTheControlSelectsOctetOne)
{
    ip->setText("11.22.33.44");
    after->setFocus();
    octet(1)->deselect();
    ip->setFocus();
    EXPECT_EQ(focusedOctet(), 1);
    EXPECT_EQ(octet(1)->selectedText(), "11");
    EXPECT_TRUE(ip->hasFocus());

    // Tab from the field before, and the label's shortcut, do the same.
    before->setFocus();
    octet(1)->deselect();
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedOctet(), 1);
    EXPECT_EQ(octet(1)->selectedText(), "11");
    after->setFocus();
    octet(1)->deselect();
    press(Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(focusedOctet(), 1);
    EXPECT_EQ(octet(1)->selectedText(), "11");
}

// While unfocused, an octet's highlight colours equal its base and text colours, so its selection
// is invisible; focusing it restores the window's highlight.
TEST_F(EditIPAddrTest, AnOctetShowsItsSelectionOnlyWhileFocused)
{
    ip->setText("11.22.33.44"); // selects octet 1's text
    after->setFocus();
    ASSERT_EQ(octet(1)->selectedText(), "11");
    const QPalette shown = octet(1)->palette();
    EXPECT_EQ(shown.color(QPalette::Highlight), shown.color(QPalette::Base));
    EXPECT_EQ(shown.color(QPalette::HighlightedText), shown.color(QPalette::Text));

    ip->setFocus();
    EXPECT_EQ(octet(1)->palette().color(QPalette::Highlight), window.palette().color(QPalette::Highlight));
    EXPECT_NE(octet(1)->palette().color(QPalette::Highlight), octet(1)->palette().color(QPalette::Base));
}

// Tab from any octet leaves for the field after the control, and Shift+Tab leaves for the field
// before it; Shift+Tab back into the control lands in octet 1, not octet 4.
TEST_F(EditIPAddrTest, TheControlTabsAsOneField)
{
    ip->setText("11.22.33.44");
    for (int n = 1; n <= 4; ++n) {
        placeCaret(n, 1);
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after) << "Tab from octet " << n;
        placeCaret(n, 1);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), before) << "Shift+Tab from octet " << n;
    }
    after->setFocus();
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedOctet(), 1);
}

// Leaving the control selects octet 1's text, so the next entry starts there.
TEST_F(EditIPAddrTest, FocusLeavingTheControlSelectsOctetOne)
{
    ip->setText("11.22.33.44");
    placeCaret(1, 0);
    placeCaret(3, 1);
    ASSERT_FALSE(octet(1)->hasSelectedText());
    QTest::mouseClick(after, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), after);
    EXPECT_EQ(octet(1)->selectedText(), "11");

    // Moving between the octets is not leaving.
    placeCaret(1, 0);
    // Starting at caret 0 of "11", two Right presses reach the end and the third crosses into
    // octet 2, which must not count as leaving.
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    EXPECT_EQ(focusedOctet(), 2);
    EXPECT_FALSE(octet(1)->hasSelectedText());
}

TEST_F(EditIPAddrTest, ReturnAndEscapeReachTheDialog)
{
    QDialog dialog;
    auto* field = new CEditIPAddr(&dialog);
    field->setPrompts(&prompts);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(field);
    layout->addWidget(ok);

    // Return triggers the dialog's default OK button and so accepts it, while Escape rejects it;
    // neither key is swallowed by the field.
    for (const auto& [key, result] :
         {std::pair{Qt::Key_Return, QDialog::Accepted}, {Qt::Key_Escape, QDialog::Rejected}}) {
        // Resets the result so that a value left from an earlier loop cannot satisfy the check;
        // the dialog is shown again because the previous key closed it.
        dialog.setResult(-1);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        field->setFocus();
        type("1.2");
        press(key);
        EXPECT_EQ(dialog.result(), result) << key;
        EXPECT_FALSE(dialog.isVisible()) << key;
        EXPECT_EQ(field->Text(), "1.2.0.0");
        field->setText("");
    }
}

// The control's accessible name is its buddy label's text without the ampersand. Each octet's name
// adds "octet n of 4" after the label text without its colon. An unlabelled control uses the octet
// part alone.
TEST_F(EditIPAddrTest, AScreenReaderHearsTheLabelAndWhichOctet)
{
    EXPECT_EQ(label->buddy(), ip);
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(ip);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->text(QAccessible::Name), "Target address:");
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(octet(n)->accessibleName(), QStringLiteral("Target address, octet %1 of 4").arg(n));

    CEditIPAddr unlabelled;
    EXPECT_EQ(unlabelled.octet(2)->accessibleName(), "octet 2 of 4");
}

// The columns of image that differ from its background (the colour of its first pixel).
std::pair<int, int> inkColumns(const QImage& image)
{
    // Scans the columns left to right and stops each column at its first differing pixel; for ink
    // in columns 3 to 10 it returns {3, 10}, and {-1, -1} if there is none.
    const QRgb background = image.pixel(0, 0);
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// How wide text is drawn by a frameless line edit with room to spare.
int referenceInkWidth(const QFont& font, const QString& text)
{
    // A frameless edit 400 by 40 pixels wide in the same font leaves the text neither clipped nor
    // scrolled, which gives the width the octet's ink should have.
    QLineEdit wide(text);
    wide.setFrame(false);
    wide.setFont(font);
    wide.resize(400, 40);
    const auto [first, last] = inkColumns(wide.grab().toImage());
    return last - first + 1;
}

// For the application font and several point sizes, every octet of the widest address must be
// drawn whole. Its ink must start at least one pixel in from each edge and match the unclipped
// reference width.
TEST_F(EditIPAddrTest, TheWidestAddressShowsWholeAtEveryFontSize)
{
    const QFont applicationFont = QApplication::font();
    std::vector<QFont> fonts = {applicationFont};
    for (int points : {8, 9, 10, 12, 16}) {
        QFont font("DejaVu Sans");
        font.setPointSize(points);
        fonts.push_back(font);
    }
    for (const QFont& font : fonts) {
        CEditIPAddr field;
        field.setFont(font);
        field.setText("255.255.255.255");
        // Sizing to the hint, polishing and activating the layout give the octets their final
        // geometry before they are grabbed.
        field.resize(field.sizeHint());
        field.ensurePolished();
        field.layout()->activate();
        const QString what = font.toString();
        for (int n = 1; n <= 4; ++n) {
            QLineEdit* o = field.octet(n);
            // setText selected octet 1, and the highlight would change which pixels differ from
            // the background, so the selection is cleared before grabbing.
            o->deselect();
            const QImage image = o->grab().toImage();
            const auto [first, last] = inkColumns(image);
            const int inkWidth = referenceInkWidth(o->font(), o->text());
            // Whole digits, clear of both edges: nothing cut, nothing scrolled away.
            EXPECT_GE(first, 1) << what.toStdString() << " octet " << n;
            EXPECT_LE(last, image.width() - 2) << what.toStdString() << " octet " << n;
            EXPECT_EQ(last - first + 1, inkWidth) << what.toStdString() << " octet " << n;
        }
        EXPECT_GE(field.width(), 4 * field.octet(1)->width());
        EXPECT_EQ(field.Text(), "255.255.255.255");
    }
}

// A dropped "12" lands in the octet, while a letter, a fourth digit or a whole address leaves it
// empty and beeps once.
TEST_F(EditIPAddrTest, TextDroppedOnAnOctetMustBeWhatTypingCouldGive)
{
    // A drop (or the context menu's Paste) bypasses the keys: a letter or a fourth digit beeps and drops nothing.
    const struct {
        const char* dropped;
        const char* octet;
        int beeps;
    } cases[] = {{"12", "12", 0}, {"1a", "", 1}, {"1234", "", 1}, {"10.0.0.1", "", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropped);
        // Each case starts from an empty octet 2 and an empty log, so the beep count belongs to
        // this drop alone.
        octet(2)->clear();
        prompts.clearLog();
        QMimeData data;
        data.setText(QString::fromLatin1(c.dropped));
        const QPointF at = QRectF(octet(2)->rect()).center();
        // The drag-enter event is sent before the drop, as in a real drag.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(octet(2), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(octet(2), &drop);
        EXPECT_EQ(octet(2)->text(), QString::fromLatin1(c.octet));
        EXPECT_EQ(prompts.count(PromptKind::Beep), c.beeps);
    }
}

} // namespace
} // namespace relvo::test
