/*
 * Builds the control panel view and copies a ControlPanel model into it. Inside theControls_ the
 * constructor builds three areas: outlet rows of state panels and check boxes placed by absolute
 * position, the delay and cycle fields with the Query, On, Off and Cycle buttons, and a grid of
 * meter readings. showModel is the one path from model to widgets: it sets readings, captions,
 * colours, outlet positions, and which outlets and whether the whole area are shown. The remaining
 * methods hide the area, clear or read the outlet ticks, and enable the four exchange buttons.
 */
#include "gui/control_panel_view.h"

#include "gui/form_helpers.h"
#include "gui/window_style.h"
#include "gui/window_texts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace relvo {

namespace {

// The delay and cycle fields take two digits.
constexpr int kSecondsDigits = 2;
// The widest reading a meter shows ("99999.999").
constexpr int kReadingCharacters = 9;

// Right-aligned so each caption sits against the reading or panel to its right in the meters grid.
QLabel* caption(const char* name, const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A reading: right-aligned in a sunken box, as wide as its longest value.
QLabel* reading(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // A run of kReadingCharacters '8's measures a full-width reading in the label's own font, and
    // 12 pixels are added on top of it.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QString(kReadingCharacters, u'8')) + 12);
    return label;
}

QLineEdit* secondsField(const char* name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setMaxLength(kSecondsDigits);
    field->setAlignment(Qt::AlignRight);
    // Holds at most two characters, but is sized for one character more.
    field->setFixedWidth(fieldWidthFor(*field, kSecondsDigits + 1));
    return field;
}

} // namespace

QString plainCaption(const QString& text)
{
    QString out = text;
    // Doubles every '&' so the check box does not take it as a shortcut marker: "A&B" becomes
    // "A&&B" and shows as A&B.
    return out.replace(u'&', QStringLiteral("&&"));
}

ControlPanelView::ControlPanelView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("theControlPanel"));
    // Every area lives in theControls_, so showing or hiding this one widget shows or hides the
    // whole panel content; it starts hidden.
    theControls_ = new QWidget(this);
    theControls_->setObjectName(QStringLiteral("theControls"));

    auto* top = new QHBoxLayout;
    top->addWidget(buildOutletRows(), 0, Qt::AlignTop);
    top->addWidget(buildSwitching(), 1, Qt::AlignTop);

    auto* inner = new QVBoxLayout(theControls_);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addLayout(top);
    inner->addWidget(buildMeters());
    inner->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(theControls_);
    theControls_->hide();

    // Tab moves through the outlet boxes in index order, then from the last box to the delay and
    // cycle fields, the four exchange buttons, Reset and History.
    for (int i = 1; i < kOutletCount; ++i)
        setTabOrder(outletCB_[static_cast<std::size_t>(i - 1)], outletCB_[static_cast<std::size_t>(i)]);
    QWidget* previous = outletCB_.back();
    for (QWidget* next : std::initializer_list<QWidget*>{controlDelay_, ControlCycle_, Button4_, Button1_, Button2_,
                                                         Button3_, Button8_, HistoryButton_}) {
        setTabOrder(previous, next);
        previous = next;
    }
    // Starting from a default ControlPanel gives every reading, outlet position and visibility
    // that model's values from the outset.
    showModel(ControlPanel());
}

QWidget* ControlPanelView::buildOutletRows()
{
    // The one place with fixed positions: each shown outlet takes the next row at the tops the panel model gives.
    auto* rows = new QWidget(theControls_);
    rows->setObjectName(QStringLiteral("outletRows"));
    int boxWidth = 0;
    // Every outlet gets its widgets whether or not it is shown; showModel moves them and sets
    // their visibility.
    for (int i = 0; i < kOutletCount; ++i) {
        auto* state = new QLabel(rows);
        state->setObjectName(QStringLiteral("status%1").arg(i));
        state->setTextFormat(Qt::PlainText);
        state->setAlignment(Qt::AlignCenter);
        state->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        state->setAutoFillBackground(true);
        state->setFixedSize(kStatePanelWidth, kStatePanelHeight);
        status_[static_cast<std::size_t>(i)] = state;

        auto* box = new QCheckBox(rows);
        box->setObjectName(QStringLiteral("outletCB%1").arg(i));
        outletCB_[static_cast<std::size_t>(i)] = box;
        // Room for a name of 20 characters beside the box.
        boxWidth = std::max(boxWidth, fieldWidthFor(*box, kCredentialChars) + 24);
    }
    // Every box takes the widest box's width.
    for (QCheckBox* box : outletCB_)
        box->resize(boxWidth, box->sizeHint().height());
    // No layout manages these widgets, so the area's size is set by hand: wide enough for the
    // boxes starting at kCheckBoxLeft, and tall enough for the last outlet's panel plus a
    // kStatePanelTop margin below it.
    rows->setFixedSize(kCheckBoxLeft + boxWidth, statePanelTop(kOutletCount - 1) + kStatePanelHeight + kStatePanelTop);
    return rows;
}

QWidget* ControlPanelView::buildSwitching()
{
    auto* area = new QWidget(theControls_);
    controlDelay_ = secondsField("controlDelay", area);
    ControlCycle_ = secondsField("ControlCycle", area);

    QFormLayout* form = makeForm();
    form->setContentsMargins(0, 0, 0, 0);
    for (const auto& [field, text] :
         {std::pair{controlDelay_, ui::kDelayTimeLabel}, std::pair{ControlCycle_, ui::kCycleTimeLabel}}) {
        // Each field's label is its buddy, and the field is followed by a seconds label in a row
        // that a stretch holds to the left.
        auto* label = new QLabel(QString::fromLatin1(text), area);
        label->setBuddy(field);
        auto* withUnit = new QHBoxLayout;
        withUnit->addWidget(field);
        withUnit->addWidget(new QLabel(QString::fromLatin1(ui::kSeconds), area));
        withUnit->addStretch(1);
        form->addRow(label, withUnit);
    }

    Button4_ = makeButton("Button4", ui::kQueryButton, area);
    Button1_ = makeButton("Button1", ui::kOnButton, area);
    Button2_ = makeButton("Button2", ui::kOffButton, area);
    Button3_ = makeButton("Button3", ui::kCycleButton, area);
    // Two rows: Query and On, then Off and Cycle.
    auto* buttons = new QGridLayout;
    buttons->addWidget(Button4_, 0, 0);
    buttons->addWidget(Button1_, 0, 1);
    buttons->addWidget(Button2_, 1, 0);
    buttons->addWidget(Button3_, 1, 1);

    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, kStatePanelTop, 0, 0);
    column->addLayout(form);
    column->addSpacing(8);
    column->addLayout(buttons);
    column->addStretch(1);
    return area;
}

QWidget* ControlPanelView::buildMeters()
{
    auto* meters = new QFrame(theControls_);
    meters->setObjectName(QStringLiteral("meters"));
    meters->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    // A current reading sits in a panel of its own (CurrentStatus1/2), which hides with its caption.
    const auto currentPanel = [meters](const char* name, QLabel*& value, const char* valueName) {
        auto* panel = new QFrame(meters);
        panel->setObjectName(QString::fromLatin1(name));
        auto* layout = new QHBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        // value is a reference to the member, so this call also sets measuredCurrent1_ or
        // MeasuredCurrent2_.
        value = reading(valueName, panel);
        layout->addWidget(value);
        return panel;
    };
    CurrentStatus1_ = currentPanel("CurrentStatus1", measuredCurrent1_, "measuredCurrent1");
    CurrentStatus2_ = currentPanel("CurrentStatus2", MeasuredCurrent2_, "MeasuredCurrent2");
    CurrentText1_ = caption("CurrentText1", kFirstCurrentCaption, meters);
    CurrentText2_ = caption("CurrentText2", kSecondCurrentCaption, meters);
    MesauredVoltage_ = reading("MesauredVoltage", meters);
    measuredPower_ = reading("measuredPower", meters);
    energyUsage_ = reading("energyUsage", meters);
    QLabel* voltageText = caption("VoltageText", kVoltageCaption, meters);
    QLabel* powerText = caption("PowerText", kPowerCaption, meters);
    QLabel* energyText = caption("EnergyText", kEnergyCaption, meters);
    CurrentText1_->setBuddy(measuredCurrent1_);
    CurrentText2_->setBuddy(MeasuredCurrent2_);
    // A buddy labels its field for a screen reader only beside it: a current reading, inside its panel, is
    // labelled by the panel, which carries its caption's words.
    CurrentStatus1_->setAccessibleName(CurrentText1_->text());
    CurrentStatus2_->setAccessibleName(CurrentText2_->text());
    voltageText->setBuddy(MesauredVoltage_);
    powerText->setBuddy(measuredPower_);
    energyText->setBuddy(energyUsage_);
    since_ = new QLabel(meters);
    since_->setObjectName(QStringLiteral("since"));
    since_->setTextFormat(Qt::PlainText);
    Button8_ = makeButton("Button8", ui::kResetButton, meters);
    HistoryButton_ = makeButton("HistoryButton", ui::kHistoryButton, meters);

    // Four columns, with captions in 0 and 2 and readings in 1 and 3, which alone stretch; Reset
    // sits under the power reading, and since_ spans the first three columns of the last row.
    auto* grid = new QGridLayout(meters);
    grid->addWidget(CurrentText1_, 0, 0);
    grid->addWidget(CurrentStatus1_, 0, 1);
    grid->addWidget(CurrentText2_, 0, 2);
    grid->addWidget(CurrentStatus2_, 0, 3);
    grid->addWidget(voltageText, 1, 0);
    grid->addWidget(MesauredVoltage_, 1, 1);
    grid->addWidget(powerText, 1, 2);
    grid->addWidget(measuredPower_, 1, 3);
    grid->addWidget(energyText, 2, 0);
    grid->addWidget(energyUsage_, 2, 1);
    grid->addWidget(Button8_, 2, 3);
    grid->addWidget(since_, 3, 0, 1, 3);
    grid->addWidget(HistoryButton_, 3, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return meters;
}

void ControlPanelView::showModel(const ControlPanel& model)
{
    const StatusReadings& r = model.readings;
    measuredCurrent1_->setText(r.current1);
    MeasuredCurrent2_->setText(r.current2);
    MesauredVoltage_->setText(r.voltage);
    measuredPower_->setText(r.power);
    energyUsage_->setText(r.energy);
    since_->setText(r.since);
    // An empty caption leaves the caption already shown in place, along with its panel's
    // accessible name.
    if (!r.current1Caption.isEmpty()) {
        CurrentText1_->setText(r.current1Caption);
        CurrentStatus1_->setAccessibleName(r.current1Caption);
    }
    // The second current's panel and its caption are hidden and shown together.
    CurrentStatus2_->setVisible(r.showCurrent2);
    CurrentText2_->setVisible(r.showCurrent2);
    controlDelay_->setText(r.delayTime);
    ControlCycle_->setText(r.cycleTime);

    for (int i = 0; i < kOutletCount; ++i) {
        const OutletPanel& o = model.outlets[static_cast<std::size_t>(i)];
        QLabel* state = status_[static_cast<std::size_t>(i)];
        QCheckBox* box = outletCB_[static_cast<std::size_t>(i)];
        // Positions come from the model on every call, since no layout places the outlet rows.
        state->move(kStatePanelLeft, o.panelTop);
        box->move(kCheckBoxLeft, o.checkBoxTop);
        state->setText(o.caption);
        QPalette palette = state->palette();
        palette.setColor(QPalette::Window, colourOf(o.colour));
        // Both panel colours are light: dark text reads on either.
        palette.setColor(QPalette::WindowText, Qt::black);
        state->setPalette(palette);
        // The box text goes through plainCaption so an '&' in an outlet name is shown; the
        // accessible name on the next line uses the caption unchanged.
        box->setText(plainCaption(o.checkBoxCaption));
        state->setAccessibleName(QString::fromLatin1(ui::kOutletStateName).arg(o.checkBoxCaption, o.caption));
        state->setVisible(o.shown);
        box->setVisible(o.shown);
    }
    // The whole area follows model.visible last, after every widget has its new value.
    theControls_->setVisible(model.visible);
}

void ControlPanelView::hideControls()
{
    // Hides the area without changing any reading or tick; the next showModel sets visibility from
    // its model again.
    theControls_->hide();
}

void ControlPanelView::untickOutlets()
{
    // Clears every tick, whether the outlet is shown or not.
    for (QCheckBox* box : outletCB_)
        box->setChecked(false);
}

std::array<bool, kOutletCount> ControlPanelView::tickedOutlets() const
{
    // Entry i is the tick of outlet i, the same index showModel uses for model.outlets.
    std::array<bool, kOutletCount> ticked{};
    for (std::size_t i = 0; i < ticked.size(); ++i)
        ticked[i] = outletCB_[i]->isChecked();
    return ticked;
}

void ControlPanelView::setExchangeButtonsEnabled(bool enabled)
{
    // Only Query, On, Off and Cycle change; Reset, History and the outlet boxes keep their state.
    for (QPushButton* b : {Button4_, Button1_, Button2_, Button3_})
        b->setEnabled(enabled);
}

} // namespace relvo
