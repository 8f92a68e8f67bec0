#pragma once
// The window's side of the field rules (src/workflow/page_rules.h): the key filters of the numeric fields
// (Num19KeyPress: digits and Backspace; FloatKeyPress: also '.'), the focus cue of check boxes, the empty-field check
// RequireValue, and how a Refusal is shown.

#include "workflow/page_rules.h"

#include <QObject>
#include <QString>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QPoint;
class QWidget;

namespace relvo {

class Prompts;

// True when a key pressed in a field with this filter may go on: a key that types no character (arrows, Delete,
// Tab, Return, shortcuts with Ctrl) always does; a character only when the filter takes it.
bool keyEventAccepted(KeyFilter filter, const QKeyEvent& event);

// Text pasted into a line edit (Ctrl+V or Shift+Insert, the context menu's Paste, the middle button) or dropped on
// it obeys the field's key rules: text that typing could not produce (a character the filter drops, or more than
// the field's maxLength) beeps and is refused whole, never stored cut or half-converted (insertionAccepted).
class PasteFilter : public QObject {
public:
    PasteFilter(Prompts& prompts, KeyFilter filter, QObject* parent = nullptr);
    // The prompts asked for at each refusal (a control whose prompts are set after it is made).
    PasteFilter(std::function<Prompts&()> prompts, KeyFilter filter, QObject* parent = nullptr);
    // For line edits; other widgets are left alone.
    void attach(QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether inserting text in place of the field's selection is allowed; beeps when it is not.
    bool accepts(const QLineEdit& field, const QString& text, bool replacesSelection);
    // The context menu of the field, its Paste checked first.
    void showMenu(QLineEdit* field, const QPoint& globalPos);

    std::function<Prompts&()> prompts_;
    KeyFilter filter_;
};

// A key filter for any number of fields (attach() installs it on each): a refused key beeps and is discarded, and
// so is refused pasted text (PasteFilter).
class KeyPressFilter : public QObject {
public:
    KeyPressFilter(Prompts& prompts, KeyFilter filter, QObject* parent = nullptr);
    void attach(QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Prompts& prompts_;
    KeyFilter filter_;
    PasteFilter* pastes_;
};

// The filter shared by the numeric fields: digits and Backspace.
class Num19KeyPress : public KeyPressFilter {
public:
    explicit Num19KeyPress(Prompts& prompts, QObject* parent = nullptr)
        : KeyPressFilter(prompts, KeyFilter::Digits, parent)
    {}
};

// The filter of the current and voltage alarm fields: digits, '.' and Backspace.
class FloatKeyPress : public KeyPressFilter {
public:
    explicit FloatKeyPress(Prompts& prompts, QObject* parent = nullptr)
        : KeyPressFilter(prompts, KeyFilter::Float, parent)
    {}
};

// The focus cue of check boxes: while a box attached to it has the focus, its background takes the highlight
// colour (with the highlighted text colour on it); when the focus leaves, the box looks as before.
class FocusCue : public QObject {
public:
    using QObject::QObject;
    void attach(QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Shows a refusal: the beep when it asks for one, its box, and the focus back in field when it says so.
void showRefusal(Prompts& prompts, const Refusal& refusal, QWidget* field);

// When the field is empty: "<labelText> requires a value" and the focus back in the field; false. True when the
// field holds text.
bool RequireValue(Prompts& prompts, const QString& labelText, QLineEdit* field);

} // namespace relvo
