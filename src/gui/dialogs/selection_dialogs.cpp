/*
 * Builds the eight-box selection dialogs in their constructors, not lazily, and carries
 * selectedMask between the caller and the boxes. showEvent runs FormShow before the base handler,
 * which spreads the mask onto the boxes through checksOfMask. Ok's accepted signal runs
 * Button1Click, which folds the boxes back into the mask with the free function selectedMask and
 * then accepts. The two subclasses differ only in their window flags and in how they caption or
 * hide boxes.
 */
#include "gui/dialogs/selection_dialogs.h"

#include "workflow/users_page_rules.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace relvo {

namespace {

constexpr char kOkCaption[] = "Ok";
constexpr char kCancelCaption[] = "Cancel";
constexpr char kOutletsTitle[] = "Select Outlets";
constexpr char kGroupsTitle[] = "Select Groups";
constexpr std::array<const char*, SelectionDialog::kBoxes> kOutletFormCaptions{
    "1. Outlet One",  "2. Outlet Two", "3. Outlet three", "4. Outlet Four",
    "5. Outlet Five", "6. Outlet Six", "7. Outlet Seven", "8. Outlet Eight"};

// Reads the boxes in order, slot i from box i, hidden boxes included, so a hidden box returns the
// state FormShow gave it.
BoxChecks checksOf(const std::array<QCheckBox*, SelectionDialog::kBoxes>& boxes)
{
    BoxChecks checks{};
    for (std::size_t i = 0; i < boxes.size(); ++i)
        checks[i] = boxes[i]->isChecked();
    return checks;
}

} // namespace

SelectionDialog::SelectionDialog(const char* objectName, const char* title, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(QString::fromLatin1(title));
    auto* column = new QVBoxLayout(this);
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        auto* box = new QCheckBox(this);
        // i + 1 so the names count from 1 and match CheckBox(n): the first box is CheckBox1.
        box->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        column->addWidget(box);
        boxes_[i] = box;
    }
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QString::fromLatin1(kOkCaption), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("Button1"));
    cancel_ = buttons->addButton(QString::fromLatin1(kCancelCaption), QDialogButtonBox::RejectRole);
    cancel_->setObjectName(QStringLiteral("Button2"));
    ok_->setDefault(true);
    // accepted goes to Button1Click rather than straight to accept, so the mask is rebuilt before
    // the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &SelectionDialog::Button1Click);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // An extra gap, as wide as the layout's own spacing, sets the buttons apart from the boxes.
    column->addSpacing(column->spacing());
    column->addWidget(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
}

QCheckBox* SelectionDialog::CheckBox(int n) const
{
    // n counts from 1: CheckBox(3) is boxes_[2], while 0 or 9 give nullptr.
    return n >= 1 && n <= kBoxes ? boxes_[static_cast<std::size_t>(n - 1)] : nullptr;
}

void SelectionDialog::showEvent(QShowEvent* event)
{
    // The boxes take the mask before the base handler runs, so the dialog opens already showing
    // it.
    FormShow();
    QDialog::showEvent(event);
}

void SelectionDialog::FormShow()
{
    // Every box, shown or not, takes its bit: a hidden box then gives back the bit it was shown with.
    const BoxChecks checks = checksOfMask(selectedMask);
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        boxes_[i]->setChecked(checks[i]);
}

void SelectionDialog::Button1Click()
{
    // Qualified with relvo:: to reach the free function, since the member selectedMask hides that
    // name inside the class.
    selectedMask = relvo::selectedMask(checksOf(boxes_));
    accept();
}

void SelectionDialog::setBoxCaption(int n, const QString& caption, const QString& spokenWhenEmpty)
{
    QCheckBox* box = CheckBox(n);
    // The box is used without a null check, so n must lie in 1..kBoxes.
    box->setText(caption);
    // An empty caption gets the spoken name; a caption with text clears it, so a screen reader
    // reads the text itself.
    box->setAccessibleName(caption.isEmpty() ? spokenWhenEmpty : QString());
}

OutletsDialog::OutletsDialog(QWidget* parent) : SelectionDialog("TOutletsDLG", kOutletsTitle, parent)
{
    // Qt::Tool gives the window the tool-window frame over its owner.
    setWindowFlag(Qt::Tool);
    for (int n = 1; n <= kBoxes; ++n)
        CheckBox(n)->setText(QString::fromLatin1(kOutletFormCaptions[static_cast<std::size_t>(n - 1)]));
}

void OutletsDialog::setCaptions(const std::array<QString, kBoxes>& names)
{
    for (int n = 1; n <= kBoxes; ++n)
        setBoxCaption(n, names[static_cast<std::size_t>(n - 1)], QStringLiteral("Outlet %1").arg(n));
}

SelectGroupDialog::SelectGroupDialog(QWidget* parent) : SelectionDialog("TSelectGroupDLG", kGroupsTitle, parent)
{
    // Until the first showing names them.
    for (int n = 1; n <= kBoxes; ++n)
        CheckBox(n)->setText(QStringLiteral("Group %1").arg(n));
}

void SelectGroupDialog::setGroups(const std::array<QString, kBoxes>& names)
{
    for (int n = 1; n <= kBoxes; ++n) {
        const QString& name = names[static_cast<std::size_t>(n - 1)];
        // The text is set even when it is empty; only visibility changes, and checksOf still reads
        // the hidden box's state.
        CheckBox(n)->setText(name);
        CheckBox(n)->setVisible(!name.isEmpty());
    }
}

} // namespace relvo
