/*
 * Keeps the numeric fields' key rules for typed keys and for text that arrives by paste or drop,
 * draws a focus cue on check boxes, and shows refusals from the page rules. KeyPressFilter judges
 * each key press through keyEventAccepted, while its PasteFilter, installed on the same field
 * after it and so asked first, checks the whole pasted or dropped text against the filter and the
 * field's maxLength before the field stores anything. Any refusal beeps through the Prompts.
 * showRefusal and RequireValue turn a Refusal into a beep, a message box and the focus.
 */
#include "gui/field_rules.h"

#include "gui/prompts.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QWidget>

#include <utility>

namespace relvo {

namespace {

// The Paste action of a line edit's standard context menu: newer Qt names it, and every Qt shows its shortcut after
// a tab in its text, as the platform writes the paste key ("&Paste\tCtrl+V").
bool isPasteAction(const QAction& action)
{
    // The object name is matched first; otherwise the text must end in a tab and the native paste
    // shortcut, as in "&Paste\tCtrl+V". An empty shortcut matches nothing, so no other action is
    // taken for Paste.
    if (action.objectName() == QLatin1String("edit-paste"))
        return true;
    const QString shortcut = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    return !shortcut.isEmpty() && action.text().endsWith(QLatin1Char('\t') + shortcut);
}

} // namespace

bool keyEventAccepted(KeyFilter filter, const QKeyEvent& event)
{
    // Backspace is judged before the modifiers, so Ctrl+Backspace is refused or let through
    // exactly as a plain Backspace would be.
    if (event.key() == Qt::Key_Backspace)
        return keyAccepted(filter, kBackspace);
    // A shortcut (Ctrl+V, Ctrl+A) types no character, whatever text the platform gives it.
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return true;
    const QString text = event.text();
    // Keys that type nothing, and control characters (Return, Tab, Escape, Ctrl+C), are not characters.
    if (text.isEmpty() || !text.at(0).isPrint())
        return true;
    // Only text whose first character is printable gets here, and textAccepted judges all of it.
    return textAccepted(filter, text);
}

PasteFilter::PasteFilter(Prompts& prompts, KeyFilter filter, QObject* parent)
    : PasteFilter([&prompts]() -> Prompts& { return prompts; }, filter, parent)
{}

PasteFilter::PasteFilter(std::function<Prompts&()> prompts, KeyFilter filter, QObject* parent)
    : QObject(parent), prompts_(std::move(prompts)), filter_(filter)
{}

void PasteFilter::attach(QWidget* field)
{
    if (qobject_cast<QLineEdit*>(field))
        field->installEventFilter(this);
}

bool PasteFilter::accepts(const QLineEdit& field, const QString& text, bool replacesSelection)
{
    // Counts the characters that stay in the field. With "123" and "2" selected, a replacing paste
    // keeps 2; a drop or middle-button paste passes false and counts all 3.
    const qsizetype kept = field.text().size() - (replacesSelection ? field.selectedText().size() : 0);
    if (insertionAccepted(filter_, field.maxLength(), kept, text))
        return true;
    // The prompts are fetched only at a refusal, so a control whose prompts are set after it is
    // made still beeps through them.
    prompts_().beep();
    return false;
}

void PasteFilter::showMenu(QLineEdit* field, const QPoint& globalPos)
{
    QMenu* menu = field->createStandardContextMenu();
    // popup() returns at once, so the menu frees itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : menu->actions()) {
        if (!isPasteAction(*action))
            continue;
        // Qt's own paste is cut off the action; without this, refused text would be pasted anyway
        // after the check.
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, field, [this, field] {
            if (accepts(*field, QGuiApplication::clipboard()->text(), true))
                field->paste();
        });
    }
    menu->popup(globalPos);
}

bool PasteFilter::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    // Read-only fields get no paste, so they are left to their normal handling.
    if (!field || field->isReadOnly())
        return QObject::eventFilter(watched, event);
    QClipboard* clipboard = QGuiApplication::clipboard();
    switch (event->type()) {
    case QEvent::KeyPress:
        // A refused paste key is swallowed. An accepted one goes on, and the key filter lets
        // Ctrl+V pass to the field.
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) && !accepts(*field, clipboard->text(), true))
            return true;
        break;
    case QEvent::ContextMenu:
        showMenu(field, static_cast<QContextMenuEvent*>(event)->globalPos());
        // Consumed, so the field does not open its own unchecked menu as well.
        return true;
    case QEvent::MouseButtonRelease:
        // The middle button pastes the selection where the platform has one (X11).
        if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton && clipboard->supportsSelection() &&
            !accepts(*field, clipboard->text(QClipboard::Selection), false))
            return true;
        break;
    case QEvent::Drop:
        if (const QMimeData* dropped = static_cast<QDropEvent*>(event)->mimeData();
            dropped && !accepts(*field, dropped->text(), false)) {
            // Marked as not accepted, so the drag source learns the drop was refused.
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

KeyPressFilter::KeyPressFilter(Prompts& prompts, KeyFilter filter, QObject* parent)
    : QObject(parent), prompts_(prompts), filter_(filter), pastes_(new PasteFilter(prompts, filter, this))
{}

void KeyPressFilter::attach(QWidget* field)
{
    // The paste filter sees a key first: Ctrl+V is no character, and the key filter lets it through.
    field->installEventFilter(this);
    pastes_->attach(field);
}

bool KeyPressFilter::eventFilter(QObject* watched, QEvent* event)
{
    // The refused key never reaches the field.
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
            // Without auto-fill, the Window colour set above is never painted.
            box->setAutoFillBackground(true);
        } else {
            box->setAutoFillBackground(false);
            // An empty palette sets no role of its own, so the box takes its parent's colours
            // again.
            box->setPalette(QPalette());
        }
    }
    return QObject::eventFilter(watched, event);
}

void showRefusal(Prompts& prompts, const Refusal& refusal, QWidget* field)
{
    if (refusal.beep)
        prompts.beep();
    // Every kind other than Information is shown as an error.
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
    // An empty Check means the field holds a value, and nothing is shown.
    if (refusal)
        showRefusal(prompts, *refusal, field);
    return !refusal;
}

} // namespace relvo
