#include "gui/pages/settings_page.h"

#include "gui/field_rules.h"
#include "gui/guarded.h"
#include "gui/prompts.h"
#include "gui/widgets/edit_ip_addr.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>

namespace relvo {

namespace {

// The control a refused leave took the focus from on its way back: it was only passed through, so leaving it is
// not checked (otherwise the refusal of one field would set off the check of the next).
QPointer<QWidget> gPassedThrough;

// A check box's text in the page rules: "1" checked, "0" not.
QString flagText(bool checked)
{
    const std::string_view text = kFlagChoices[checked ? 1 : 0].text;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

bool contains(const QWidget* control, const QWidget* widget)
{
    return widget && (widget == control || control->isAncestorOf(widget));
}

// The address an address field holds while it is being typed: what its Text will read (empty octets as 0, no
// leading zeros), without writing that back into the octets. Reading Text at every key would fill the empty octets
// with 0 under the user's hands, and a '.' typed after a full octet would then skip the filled one.
QString typedAddress(const CEditIPAddr& field)
{
    QStringList parts;
    bool empty = true;
    for (int n = 1; n <= CEditIPAddr::kOctets; ++n) {
        const QString text = field.octet(n)->text();
        empty = empty && text.isEmpty();
        parts << (text.isEmpty() ? QStringLiteral("0") : QString::number(text.toInt()));
    }
    return empty ? QString() : parts.join(u'.');
}

// An address field holding a stored address it could not show stands for that address: until the user types,
// there is nothing to store (its empty Text would write "" over the stored text) and nothing to check.
bool holdsUnshown(const QWidget* control)
{
    const auto* address = qobject_cast<const CEditIPAddr*>(control);
    return address && address->holdsUnshownAddress();
}

} // namespace

// Watches the focus of the controls a page asked about and runs their leave handlers.
class LeaveWatcher : public QObject {
public:
    using QObject::QObject;

    void watch(QWidget* control, std::function<void()> onLeave)
    {
        control->installEventFilter(this);
        parts_[control] = control;
        for (QWidget* part : control->findChildren<QWidget*>()) {
            part->installEventFilter(this);
            parts_[part] = control;
        }
        handlers_[control] = std::move(onLeave);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusOut)
            return false;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The window losing the focus, a box or pop-up opening and the menu bar are not a move to another control.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason)
            return false;
        const auto part = parts_.find(static_cast<QWidget*>(watched));
        if (part == parts_.end())
            return false;
        QWidget* control = part->second;
        if (gPassedThrough && contains(control, gPassedThrough)) {
            gPassedThrough = nullptr;
            return false;
        }
        // After the move: the focus may only have gone to another part of the same control.
        QTimer::singleShot(0, control, [this, control] {
            if (contains(control, QApplication::focusWidget()))
                return;
            if (const auto handler = handlers_.find(control); handler != handlers_.end())
                handler->second();
        });
        return false;
    }

private:
    std::map<QWidget*, QWidget*> parts_;
    std::map<QWidget*, std::function<void()>> handlers_;
};

SettingsPage::SettingsPage(int page, const PageContext& context, QWidget* parent)
    : QWidget(parent), page_(page), context_(context)
{
    const PageInfo& info = kPageInfo[static_cast<std::size_t>(page)];
    setObjectName(QString::fromLatin1(info.pageName));
    setAccessibleName(QString::fromLatin1(info.caption));
    title_ = new QLabel(this);
    title_->setObjectName(QString::fromLatin1(info.titleName));
    title_->setTextFormat(Qt::PlainText);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    body_ = new QVBoxLayout;
    layout->addLayout(body_);
    layout->addStretch(1);
}

SettingsPage::~SettingsPage()
{
    // Deleting the controls moves the focus out of the page: nothing is stored from a page being taken down.
    stopWatchingFocus();
}

void SettingsPage::stopWatchingFocus()
{
    disconnect(pageLeaveWatch_);
}

QString SettingsPage::caption() const
{
    return QString::fromLatin1(kPageInfo[static_cast<std::size_t>(page_)].caption);
}

void SettingsPage::load(const TConfigRecord& rec)
{
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (const Binding& b : bindings_)
        blockers.push_back(std::make_unique<QSignalBlocker>(b.control));
    for (QWidget* control : guarded_)
        blockers.push_back(std::make_unique<QSignalBlocker>(control));
    loadPage(rec);
}

void SettingsPage::loadPage(const TConfigRecord& rec)
{
    showBound(rec);
}

// ---- binding

SettingsPage::Binding SettingsPage::bind(QWidget* control, const FieldSpec& spec, ElementOf element)
{
    bindings_.push_back({control, &spec, std::move(element)});
    return bindings_.back();
}

int SettingsPage::elementOf(const Binding& binding) const
{
    return binding.element ? binding.element() : 0;
}

void SettingsPage::storeChange(const Binding& binding, const QString& text)
{
    const int element = elementOf(binding);
    if (element < 0 || !binding.spec->editable() || holdsUnshown(binding.control))
        return;
    // A refused conversion stores nothing and marks nothing.
    if (refuse(binding.spec->change(working(), element, text), binding.control))
        return;
    showEnabling(working());
    switch (binding.spec->mark) {
    case MarkRule::Check:
        markEdited();
        break;
    case MarkRule::Later:
        break;
    case MarkRule::Always:
        markEdited();
        emit markedAnyway(page_);
        break;
    }
}

void SettingsPage::checkLeave(const Binding& binding, const QString& text)
{
    const int element = elementOf(binding);
    if (element >= 0 && !holdsUnshown(binding.control))
        refuse(binding.spec->leave(working(), element, text), binding.control);
}

void SettingsPage::bindText(QLineEdit* field, const FieldSpec& spec, ElementOf element)
{
    if (spec.maxLength > 0)
        field->setMaxLength(spec.maxLength);
    if (KeyPressFilter* filter = keyFilter(spec.filter))
        filter->attach(field);
    const Binding b = bind(field, spec, std::move(element));
    if (spec.storeWhen != StoreWhen::Leaving)
        connect(field, &QLineEdit::textChanged, this,
                guarded(prompts(), [this, b](const QString& text) { storeChange(b, text); }));
    watchLeave(field, [this, b, field] {
        if (b.spec->storeWhen == StoreWhen::Leaving)
            storeChange(b, field->text());
        checkLeave(b, field->text());
    });
    if (spec.storeWhen == StoreWhen::ChangingAndPageLeft)
        watchPageLeave();
}

void SettingsPage::bindAddress(CEditIPAddr* field, const FieldSpec& spec, ElementOf element)
{
    field->setPrompts(&prompts());
    const Binding b = bind(field, spec, std::move(element));
    if (spec.storeWhen != StoreWhen::Leaving)
        connect(field, &CEditIPAddr::OnIPChange, this,
                guarded(prompts(), [this, b, field] { storeChange(b, typedAddress(*field)); }));
    watchLeave(field, [this, b, field] {
        if (b.spec->storeWhen == StoreWhen::Leaving)
            storeChange(b, field->Text());
        checkLeave(b, field->Text());
    });
    if (spec.storeWhen == StoreWhen::ChangingAndPageLeft)
        watchPageLeave();
}

void SettingsPage::bindChoice(QComboBox* list, const FieldSpec& spec, ElementOf element)
{
    {
        const QSignalBlocker quiet(list);
        list->clear();
        if (!spec.itemsFn)
            list->addItems(spec.choiceTexts());
        list->setCurrentIndex(-1);
    }
    const Binding b = bind(list, spec, std::move(element));
    connect(list, &QComboBox::currentIndexChanged, this, guarded(prompts(), [this, b, list](int position) {
                if (position >= 0)
                    storeChange(b, list->itemText(position));
            }));
}

void SettingsPage::bindFlag(QCheckBox* box, const FieldSpec& spec, ElementOf element, Cue cue)
{
    if (cue == Cue::Shown)
        addFocusCue(box);
    const Binding b = bind(box, spec, std::move(element));
    connect(box, &QCheckBox::toggled, this,
            guarded(prompts(), [this, b](bool checked) { storeChange(b, flagText(checked)); }));
}

void SettingsPage::showBound(const TConfigRecord& rec)
{
    for (const Binding& b : bindings_)
        showBinding(b, rec);
}

void SettingsPage::showBoundControl(QWidget* control, const TConfigRecord& rec)
{
    for (const Binding& b : bindings_)
        if (b.control == control)
            showBinding(b, rec);
}

void SettingsPage::showBinding(const Binding& b, const TConfigRecord& rec)
{
    // Showing a value is not a change.
    const QSignalBlocker quiet(b.control);
    const int element = elementOf(b);
    const QString text = element >= 0 ? b.spec->show(rec, element) : QString();
    if (auto* field = qobject_cast<QLineEdit*>(b.control)) {
        if (b.spec->maxLength > 0)
            field->setMaxLength(std::max(b.spec->maxLength, static_cast<int>(text.size())));
        field->setText(text);
    } else if (auto* address = qobject_cast<CEditIPAddr*>(b.control)) {
        showAddress(*address, text);
    } else if (auto* list = qobject_cast<QComboBox*>(b.control)) {
        if (b.spec->itemsFn) {
            list->clear();
            list->addItems(b.spec->choiceTexts(rec));
        }
        list->setCurrentIndex(element >= 0 ? b.spec->choicePosition(rec, element) : -1);
    } else if (auto* box = qobject_cast<QCheckBox*>(b.control)) {
        box->setChecked(text == flagText(true));
    }
    setRowVisible(b.control, b.spec->shown(rec));
    setRowEnabled(b.control, b.spec->enabled(rec));
}

void SettingsPage::showEnabling(const TConfigRecord& rec)
{
    for (const Binding& b : bindings_)
        setRowEnabled(b.control, b.spec->enabled(rec));
}

void SettingsPage::watchPageLeave()
{
    if (pageLeaveWatch_)
        return;
    pageLeaveWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (contains(this, old) && !contains(this, now))
            runGuarded(prompts(), [this] { focusLeftPage(); });
    });
}

void SettingsPage::focusLeftPage()
{
    for (const Binding& b : bindings_)
        if (b.spec->storeWhen == StoreWhen::ChangingAndPageLeft)
            storeChange(b, controlText(b.control));
}

bool SettingsPage::mayLeave()
{
    // A click on a tab takes no focus: the control holding it is left here, before the page changes, so that its
    // store comes before the window's checks after the change and a refusal keeps the page and the focus.
    QWidget* focus = QApplication::focusWidget();
    for (const Binding& b : bindings_) {
        // Lists and boxes store at once and are not checked on leaving.
        const bool typed = qobject_cast<QLineEdit*>(b.control) || qobject_cast<CEditIPAddr*>(b.control);
        if (!typed || !contains(b.control, focus))
            continue;
        const QString text = controlText(b.control);
        if (b.spec->storeWhen == StoreWhen::Leaving)
            storeChange(b, text);
        const int element = elementOf(b);
        const Check refused =
            element >= 0 && !holdsUnshown(b.control) ? b.spec->leave(working(), element, text) : Check{};
        if (refuse(refused, b.control) && refused->keepFocus)
            return false;
        // Left now: hiding the page takes the focus from it, which is no second leave.
        gPassedThrough = focus;
        return true;
    }
    return true;
}

void SettingsPage::storePendingEdit()
{
    QWidget* focus = QApplication::focusWidget();
    for (const Binding& b : bindings_) {
        const bool typed = qobject_cast<QLineEdit*>(b.control) || qobject_cast<CEditIPAddr*>(b.control);
        if (typed && b.spec->storeWhen != StoreWhen::Changing && contains(b.control, focus))
            storeChange(b, controlText(b.control));
    }
}

QString SettingsPage::controlText(QWidget* control)
{
    if (auto* address = qobject_cast<CEditIPAddr*>(control))
        return address->Text();
    if (auto* field = qobject_cast<QLineEdit*>(control))
        return field->text();
    return {};
}

void SettingsPage::guardControl(QWidget* control)
{
    guarded_.push_back(control);
}

void SettingsPage::watchLeave(QWidget* control, std::function<void()> onLeave)
{
    if (!leaveWatcher_)
        leaveWatcher_ = new LeaveWatcher(this);
    leaveWatcher_->watch(control, [this, onLeave = std::move(onLeave)] { runGuarded(prompts(), onLeave); });
}

bool SettingsPage::refuse(const Check& check, QWidget* field)
{
    if (!check)
        return false;
    if (check->keepFocus && field) {
        if (QWidget* now = QApplication::focusWidget(); now && !contains(field, now))
            gPassedThrough = now;
    }
    showRefusal(prompts(), *check, field);
    gPassedThrough = nullptr;
    return true;
}

void SettingsPage::setRowVisible(QWidget* field, bool visible)
{
    field->setVisible(visible);
    for (QLabel* label : findChildren<QLabel*>())
        if (label->buddy() == field)
            label->setVisible(visible);
}

void SettingsPage::setRowEnabled(QWidget* field, bool enabled)
{
    field->setEnabled(enabled);
    for (QLabel* label : findChildren<QLabel*>())
        if (label->buddy() == field)
            label->setEnabled(enabled);
}

void SettingsPage::addFocusCue(QCheckBox* box)
{
    if (!focusCue_)
        focusCue_ = new FocusCue(this);
    focusCue_->attach(box);
}

KeyPressFilter* SettingsPage::keyFilter(KeyFilter filter)
{
    switch (filter) {
    case KeyFilter::Digits:
        if (!digits_)
            digits_ = new Num19KeyPress(prompts(), this);
        return digits_;
    case KeyFilter::Float:
        if (!floats_)
            floats_ = new FloatKeyPress(prompts(), this);
        return floats_;
    case KeyFilter::None:
        break;
    }
    return nullptr;
}

} // namespace relvo
