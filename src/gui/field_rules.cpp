#include "gui/field_rules.h"

#include "gui/prompts.h"
#include "gui/window_texts.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace relvo {

bool numericKeyAccepted(const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Backspace)
        return true;
    const QString text = event.text();
    // Keys that type nothing, and control characters (Return, Tab, Escape, Ctrl+C), are not characters.
    if (text.isEmpty() || !text.at(0).isPrint())
        return true;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

Num19KeyPress::Num19KeyPress(Prompts& prompts, QObject* parent) : QObject(parent), prompts_(prompts) {}

void Num19KeyPress::attach(QWidget* field)
{
    field->installEventFilter(this);
}

bool Num19KeyPress::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && !numericKeyAccepted(*static_cast<QKeyEvent*>(event))) {
        prompts_.beep();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool RequireValue(Prompts& prompts, const QString& labelText, QLineEdit* field)
{
    if (!field->text().isEmpty())
        return true;
    prompts.error(labelText + QString::fromLatin1(ui::kRequiresValue));
    field->setFocus(Qt::OtherFocusReason);
    return false;
}

} // namespace relvo
