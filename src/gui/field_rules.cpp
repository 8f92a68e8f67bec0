#include "gui/field_rules.h"

#include "gui/prompts.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace relvo {

bool keyEventAccepted(KeyFilter filter, const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Backspace)
        return keyAccepted(filter, kBackspace);
    const QString text = event.text();
    // Keys that type nothing, and control characters (Return, Tab, Escape, Ctrl+C), are not characters.
    if (text.isEmpty() || !text.at(0).isPrint())
        return true;
    return textAccepted(filter, text);
}

KeyPressFilter::KeyPressFilter(Prompts& prompts, KeyFilter filter, QObject* parent)
    : QObject(parent), prompts_(prompts), filter_(filter)
{}

void KeyPressFilter::attach(QWidget* field)
{
    field->installEventFilter(this);
}

bool KeyPressFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && !keyEventAccepted(filter_, *static_cast<QKeyEvent*>(event))) {
        prompts_.beep();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void FocusCue::attach(QWidget* box)
{
    box->installEventFilter(this);
}

bool FocusCue::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        auto* box = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::FocusIn) {
            QPalette cue = box->palette();
            const QColor ground = cue.color(QPalette::Active, QPalette::Highlight);
            const QColor text = cue.color(QPalette::Active, QPalette::HighlightedText);
            cue.setColor(QPalette::Window, ground);
            cue.setColor(QPalette::WindowText, text);
            // A button fills its ground with its own role (Button): the cue is drawn only when that role has it too.
            cue.setColor(box->backgroundRole(), ground);
            cue.setColor(box->foregroundRole(), text);
            box->setPalette(cue);
            box->setAutoFillBackground(true);
        } else {
            box->setAutoFillBackground(false);
            box->setPalette(QPalette());
        }
    }
    return QObject::eventFilter(watched, event);
}

void showRefusal(Prompts& prompts, const Refusal& refusal, QWidget* field)
{
    if (refusal.beep)
        prompts.beep();
    if (refusal.kind == MessageKind::Information)
        prompts.information(refusal.message);
    else
        prompts.error(refusal.message);
    if (refusal.keepFocus && field)
        field->setFocus(Qt::OtherFocusReason);
}

bool RequireValue(Prompts& prompts, const QString& labelText, QLineEdit* field)
{
    const Check refusal = requireValue(labelText, field->text());
    if (refusal)
        showRefusal(prompts, *refusal, field);
    return !refusal;
}

} // namespace relvo
