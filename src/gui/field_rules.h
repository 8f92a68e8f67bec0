#pragma once
// Rules shared by the window's fields: Num19KeyPress, the key filter of every numeric field (digits and Backspace
// only), and RequireValue, the empty-field check with its message.

#include <QObject>
#include <QString>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace relvo {

class Prompts;

// True when a key pressed in a numeric field may go on: a digit, Backspace, or a key that types no character
// (arrows, Delete, Tab, Return, shortcuts with Ctrl). Any other character is refused.
bool numericKeyAccepted(const QKeyEvent& event);

// The key filter of the numeric fields: a refused key beeps and is discarded. One filter serves any number of
// fields: attach() installs it on each.
class Num19KeyPress : public QObject {
public:
    explicit Num19KeyPress(Prompts& prompts, QObject* parent = nullptr);
    void attach(QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Prompts& prompts_;
};

// When the field is empty: the error "<labelText> requires a value" and the focus back in the field; false. True
// when the field holds text.
bool RequireValue(Prompts& prompts, const QString& labelText, QLineEdit* field);

} // namespace relvo
