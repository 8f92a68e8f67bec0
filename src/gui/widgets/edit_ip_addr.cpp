#include "gui/widgets/edit_ip_addr.h"

#include "components/ipedit/ip_addr_utils.h"
#include "gui/field_rules.h"
#include "gui/prompts.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QtMath>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyleOptionFrame>

#include <algorithm>

namespace relvo {

namespace {

// An invalid address written to Text is reported as this assertion, with the source and line that users and
// support staff have always seen.
constexpr char kBadAddressMessage[] = "Bad IP address string given to component";
constexpr char kAssertSource[] = "Components\\ipEdit\\UEditIPAddr";
constexpr int kBadAddressLine = 192;

constexpr char kOutOfRangeText[] = " is not a valid entry. Please specify a value between 0 and 255 for this field.";
constexpr int kMaxOctetValue = 255;
constexpr int kOctetDigits = 3;

// What each octet is called for a screen reader, after the control's own name when it has one.
constexpr char kOctetName[] = "octet %1 of %2";

// A field holding an address it cannot show: what its octets show, and what its tooltip says.
constexpr char kUnshownOctet[] = "?";
constexpr char kUnshownNote[] = "The stored address \"%1\" cannot be shown here. It is kept as it is until you type "
                                "another address.";

// The size the control has always had at an 8 pt font, and the narrowest octet and dot; larger fonts widen them
// so that "255.255.255.255" always shows whole.
constexpr int kDefaultWidth = 110;
constexpr int kDefaultHeight = 21;
constexpr int kMinOctetWidth = 24;
constexpr int kMinDotWidth = 3;
// A frameless QLineEdit keeps 2 pixels free inside each side and one for the caret.
constexpr int kLineEditTextMargin = 2;
constexpr int kCaretWidth = 1;

QString withoutMnemonic(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

} // namespace

// One octet field: a QLineEdit whose keys, focus changes and backward tabbing the control handles first.
class CEditIPAddr::Octet : public QLineEdit {
public:
    Octet(CEditIPAddr* owner, int index) : QLineEdit(owner), owner_(owner), index_(index) { showSelection(false); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (owner_->octetKeyPress(index_, *event)) {
        case KeyOutcome::Consumed:
            event->accept();
            return;
        case KeyOutcome::NoInsert:
            // Read-only for this one keystroke: nothing is inserted or deleted, but the caret keys still move
            // the caret and copying still works.
            setReadOnly(true);
            QLineEdit::keyPressEvent(event);
            setReadOnly(false);
            return;
        case KeyOutcome::Edit:
            QLineEdit::keyPressEvent(event);
            return;
        }
    }

    void keyReleaseEvent(QKeyEvent* event) override
    {
        QLineEdit::keyReleaseEvent(event);
        owner_->octetKeyReleased();
    }

    void focusInEvent(QFocusEvent* event) override
    {
        showSelection(true);
        QLineEdit::focusInEvent(event);
        owner_->octetFocusIn(index_, event->reason());
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason)
            showSelection(false);
        owner_->octetFocusOut(event->reason());
    }

    // Shift+Tab leaves the whole control, from whichever octet, as Tab does.
    bool focusNextPrevChild(bool next) override
    {
        return next ? QLineEdit::focusNextPrevChild(true) : owner_->focusBeforeControl();
    }

private:
    // Like the platform's edit fields, an octet shows its selection only while it has the focus: the selection
    // the rules leave in octet 1 must not look like a second caret in a form full of address fields.
    void showSelection(bool show)
    {
        if (show) {
            setPalette(QPalette()); // inherit every colour again
            return;
        }
        const QPalette inherited = owner_->palette();
        QPalette plain;
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            plain.setBrush(group, QPalette::Highlight, inherited.brush(group, QPalette::Base));
            plain.setBrush(group, QPalette::HighlightedText, inherited.brush(group, QPalette::Text));
        }
        setPalette(plain);
    }

    CEditIPAddr* owner_;
    int index_;
};

CEditIPAddr::CEditIPAddr(QWidget* parent) : QWidget(parent)
{
    setBackgroundRole(QPalette::Base);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    layout_ = new QHBoxLayout(this);
    layout_->setSpacing(0);
    // Digits only, whatever way text arrives (typing, pasting, dropping).
    const QRegularExpression digits(QStringLiteral("[0-9]{0,%1}").arg(kOctetDigits));
    // Pasted or dropped text that typing could not give (a letter, a fourth digit) beeps and is refused whole.
    auto* pastes = new PasteFilter([this]() -> Prompts& { return prompts(); }, KeyFilter::Digits, this);
    for (int i = 0; i < kOctets; ++i) {
        auto* field = new Octet(this, i);
        field->setObjectName(QStringLiteral("octet%1").arg(i + 1));
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(kOctetDigits);
        field->setValidator(new QRegularExpressionValidator(digits, field));
        pastes->attach(field);
        // Only octet 1 is reached with Tab; the others by the arrow keys, '.', typing on or the mouse.
        field->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) {
            forgetUnshownAddress();
            octetEdited(i, text);
        });
        octets_[static_cast<std::size_t>(i)] = field;
        layout_->addWidget(field);
        if (i + 1 < kOctets) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setObjectName(QStringLiteral("dot%1").arg(i + 1));
            dot->setAlignment(Qt::AlignCenter);
            dot->setForegroundRole(QPalette::Text);
            dots_[static_cast<std::size_t>(i)] = dot;
            layout_->addWidget(dot);
        }
    }
    layout_->addStretch();

    // The control tabs as one field, and focusing it (by the program or a label's shortcut) focuses octet 1.
    setFocusPolicy(Qt::TabFocus);
    setFocusProxy(octets_[0]);
    fitToFont();
    nameOctetsForAccessibility();
}

CEditIPAddr::~CEditIPAddr() = default;

Prompts& CEditIPAddr::prompts() const
{
    return prompts_ ? *prompts_ : applicationPrompts();
}

QLineEdit* CEditIPAddr::octet(int n) const
{
    if (n < 1 || n > kOctets)
        return nullptr;
    return octets_[static_cast<std::size_t>(n - 1)];
}

QString CEditIPAddr::Text()
{
    if (std::all_of(octets_.begin(), octets_.end(), [](const Octet* o) { return o->text().isEmpty(); }))
        return {};
    QStringList parts;
    for (Octet* field : octets_) {
        QString text = field->text();
        if (text.isEmpty())
            text = QStringLiteral("0");
        else if (!acceptOctal_)
            text = QString::number(text.toInt());
        if (text != field->text())
            field->setText(text);
        parts << text;
    }
    return parts.join(u'.');
}

void CEditIPAddr::setText(const QString& address)
{
    if (address.isEmpty()) {
        forgetUnshownAddress();
        for (Octet* field : octets_)
            field->clear();
        return;
    }
    const std::string text = address.toStdString();
    try {
        ValidateIPString(text);
    } catch (const IpAddressError&) {
        throw IpAddressAssertion(kBadAddressMessage, kAssertSource, kBadAddressLine);
    }
    forgetUnshownAddress();
    for (int n = 1; n <= kOctets; ++n)
        octets_[static_cast<std::size_t>(n - 1)]->setText(QString::number(IPOctet(text, n)));
    octets_[0]->selectAll();
}

void CEditIPAddr::holdUnshownAddress(const QString& stored)
{
    unshown_ = stored;
    const QString note = QString::fromLatin1(kUnshownNote).arg(stored);
    setToolTip(note);
    setAccessibleDescription(note);
    for (Octet* field : octets_) {
        field->setPlaceholderText(QString::fromLatin1(kUnshownOctet));
        field->setToolTip(note);
        field->setAccessibleDescription(note);
    }
}

void CEditIPAddr::forgetUnshownAddress()
{
    if (unshown_.isEmpty())
        return;
    unshown_.clear();
    setToolTip(QString());
    setAccessibleDescription(QString());
    for (Octet* field : octets_) {
        field->setPlaceholderText(QString());
        field->setToolTip(QString());
        field->setAccessibleDescription(QString());
    }
}

QString CEditIPAddr::address()
{
    return holdsUnshownAddress() ? unshown_ : Text();
}

CEditIPAddr::KeyOutcome CEditIPAddr::octetKeyPress(int index, const QKeyEvent& event)
{
    const int key = event.key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control)
        return KeyOutcome::Edit;

    // Keypad digits arrive as the digit keys already; the keypad's decimal key counts as the full stop, also on
    // layouts where it types a comma.
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    const bool fullStop = key == Qt::Key_Period || (keypad && key == Qt::Key_Comma);

    Octet* field = octets_[static_cast<std::size_t>(index)];
    const qsizetype length = field->text().size();
    // A selection is not a caret: with text selected, the keys edit or collapse the selection as usual.
    const bool caretOnly = !field->hasSelectedText();
    const bool atStart = caretOnly && field->cursorPosition() == 0;
    const bool atEnd = caretOnly && field->cursorPosition() == length;
    const bool first = index == 0;
    const bool last = index == kOctets - 1;

    if (key == Qt::Key_Right && !last && atEnd) {
        focusOctet(index + 1, Caret::Start);
        return KeyOutcome::Consumed;
    }
    if (key == Qt::Key_Left && !first && atStart) {
        focusOctet(index - 1, Caret::End);
        return KeyOutcome::Consumed;
    }
    if (key == Qt::Key_Backspace && !first && atStart) {
        Octet* previous = octets_[static_cast<std::size_t>(index - 1)];
        focusOctet(index - 1, Caret::End);
        previous->backspace();
        return KeyOutcome::Consumed;
    }
    if ((fullStop || key == Qt::Key_Space) && length > 0 && !last) {
        focusOctet(index + 1, Caret::SelectAll);
        return KeyOutcome::Consumed;
    }

    const bool modifierHeld =
        (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != Qt::NoModifier;
    const bool mouseHeld = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    const bool editingKey = (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Backspace || key == Qt::Key_Delete;
    if (modifierHeld || mouseHeld || !editingKey)
        return KeyOutcome::NoInsert;
    return KeyOutcome::Edit;
}

void CEditIPAddr::octetKeyReleased()
{
    emit OnIPChange(this);
}

void CEditIPAddr::octetEdited(int index, const QString& text)
{
    Octet* field = octets_[static_cast<std::size_t>(index)];
    if (!text.isEmpty() && text.toInt() > kMaxOctetValue) {
        field->setText(QString::number(kMaxOctetValue));
        field->selectAll();
        prompts().error(text + QString::fromLatin1(kOutOfRangeText));
        return;
    }
    // Typing moves on by itself after three digits.
    if (index < kOctets - 1 && text.size() == kOctetDigits && field->cursorPosition() == kOctetDigits)
        focusOctet(index + 1, Caret::Start);
}

void CEditIPAddr::octetFocusIn(int index, Qt::FocusReason reason)
{
    update();
    // Focus arriving from outside the control (Tab, a label's shortcut, the program) lands on octet 1 with its text
    // selected. A click places the caret where it was made; the window coming back keeps things as they were.
    const bool fromOutside = !movingInside_ && reason != Qt::MouseFocusReason &&
                             reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    if (index == 0 && fromOutside)
        octets_[0]->selectAll();
}

void CEditIPAddr::octetFocusOut(Qt::FocusReason reason)
{
    update();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (!ownsWidget(QApplication::focusWidget()))
        octets_[0]->selectAll();
}

bool CEditIPAddr::focusBeforeControl()
{
    QWidget* start = octets_[0];
    for (QWidget* w = start->previousInFocusChain(); w && w != start; w = w->previousInFocusChain()) {
        if (ownsWidget(w) || w->window() != window() || w->focusProxy())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window())) {
            w->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void CEditIPAddr::focusOctet(int index, Caret caret)
{
    Octet* field = octets_[static_cast<std::size_t>(index)];
    movingInside_ = true;
    field->setFocus(Qt::OtherFocusReason);
    movingInside_ = false;
    switch (caret) {
    case Caret::Start:
        field->setCursorPosition(0);
        break;
    case Caret::End:
        field->setCursorPosition(static_cast<int>(field->text().size()));
        break;
    case Caret::SelectAll:
        field->selectAll();
        break;
    }
}

bool CEditIPAddr::ownsWidget(const QWidget* widget) const
{
    return widget && (widget == this || isAncestorOf(widget));
}

void CEditIPAddr::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Clicks on the octets never get here; a dot gives the octet to its left, the rest of the box octet 4.
    const QPoint pos = event->position().toPoint();
    for (std::size_t i = 0; i < dots_.size(); ++i) {
        if (dots_[i]->geometry().contains(pos)) {
            focusOctet(static_cast<int>(i), Caret::End);
            return;
        }
    }
    focusOctet(kOctets - 1, Caret::End);
}

void CEditIPAddr::paintEvent(QPaintEvent*)
{
    // One box with the look of a line edit of the current style, highlighted while an octet has the focus.
    QPainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (isActiveWindow() && ownsWidget(QApplication::focusWidget()))
        option.state |= QStyle::State_HasFocus;
    else
        option.state &= ~QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
}

void CEditIPAddr::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitToFont();
}

void CEditIPAddr::showEvent(QShowEvent* event)
{
    // Labels are usually attached after the control is made; by the time it shows they are known.
    nameOctetsForAccessibility();
    QWidget::showEvent(event);
}

void CEditIPAddr::fitToFont()
{
    const QFontMetricsF metrics(font());
    QChar widestDigit = u'0';
    for (char16_t c = u'1'; c <= u'9'; ++c)
        if (metrics.horizontalAdvance(QChar(c)) > metrics.horizontalAdvance(widestDigit))
            widestDigit = QChar(c);
    // A line edit centres its text only while the text and the caret fit inside its margins; otherwise it
    // scrolls, and part of the number disappears.
    const int textWidth = qCeil(metrics.horizontalAdvance(QString(kOctetDigits, widestDigit)));
    const int octetWidth = std::max(kMinOctetWidth, textWidth + 2 * kLineEditTextMargin + kCaretWidth);
    const int dotWidth = std::max(kMinDotWidth, qCeil(metrics.horizontalAdvance(u'.')));
    for (Octet* field : octets_)
        field->setFixedWidth(octetWidth);
    for (QLabel* dot : dots_)
        dot->setFixedWidth(dotWidth);

    QStyleOptionFrame option;
    option.initFrom(this);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    layout_->setContentsMargins(frame + 1, frame + 1, frame + 1, frame + 1);
    updateGeometry();
}

QSize CEditIPAddr::sizeHint() const
{
    return layout_->sizeHint().expandedTo(QSize(kDefaultWidth, kDefaultHeight));
}

QSize CEditIPAddr::minimumSizeHint() const
{
    return layout_->minimumSize();
}

void CEditIPAddr::nameOctetsForAccessibility()
{
    QString name = accessibleName();
    if (name.isEmpty() && window()) {
        const auto labels = window()->findChildren<QLabel*>();
        for (const QLabel* label : labels) {
            if (label->buddy() == this) {
                name = withoutMnemonic(label->text()).trimmed();
                if (name.endsWith(u':'))
                    name.chop(1);
                break;
            }
        }
    }
    for (int i = 0; i < kOctets; ++i) {
        const QString octetName = QString::fromLatin1(kOctetName).arg(i + 1).arg(kOctets);
        octets_[static_cast<std::size_t>(i)]->setAccessibleName(
            name.isEmpty() ? octetName : name + QStringLiteral(", ") + octetName);
    }
}

void showAddress(CEditIPAddr& field, const QString& address)
{
    try {
        field.setText(address);
    } catch (const IpAddressAssertion&) {
        field.setText(QString());
        field.holdUnshownAddress(address);
    }
}

} // namespace relvo
