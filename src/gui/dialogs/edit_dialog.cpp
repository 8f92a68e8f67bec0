/*
 * Builds the Edit dialog's address, user name and password fields and its Save and Cancel buttons
 * on first use, with every accessor going through makeControls so the window can fill the fields
 * before showing the dialog. Save and Cancel end the dialog through the button box's accepted and
 * rejected signals, without checks of their own.
 */
#include "gui/dialogs/edit_dialog.h"

#include "gui/form_helpers.h"
#include "gui/widgets/edit_ip_addr.h"
#include "gui/window_texts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace relvo {

// Only the name and title are set here; the fields are made by buildControls when first needed.
EditDialog::EditDialog(Prompts& prompts, QWidget* parent) : LazyDialog(parent), prompts_(prompts)
{
    setObjectName(QStringLiteral("EditDialog"));
    setWindowTitle(QString::fromLatin1(ui::kEditDialogTitle));
}

void EditDialog::buildControls()
{
    IPAddress_ = new CEditIPAddr(this);
    IPAddress_->setObjectName(QStringLiteral("IPAddress"));
    IPAddress_->setPrompts(&prompts_);
    // The entry holds 20 characters of each: longer text is refused as it is typed, not cut when saved.
    uName_ = makeCredentialField("uName", Echo::Plain, this);
    Password_ = makeCredentialField("Password", Echo::Masked, this);

    QFormLayout* form = makeForm();
    addLabelledRow(form, ui::kIpAddressLabel, IPAddress_);
    addLabelledRow(form, ui::kUserNameLabel, uName_);
    addLabelledRow(form, ui::kPasswordLabel, Password_);

    auto* buttons = new QDialogButtonBox(this);
    SaveBTN_ = buttons->addButton(QString::fromLatin1(ui::kEditSave), QDialogButtonBox::AcceptRole);
    SaveBTN_->setObjectName(QStringLiteral("SaveBTN"));
    CancelBTH_ = buttons->addButton(QString::fromLatin1(ui::kCancel), QDialogButtonBox::RejectRole);
    CancelBTH_->setObjectName(QStringLiteral("CancelBTH"));
    // Save is the default button, so Enter in any field saves.
    SaveBTN_->setDefault(true);
    // The roles decide the result: AcceptRole leads to accept, RejectRole to reject, and Escape
    // also ends in reject.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
    // SetFixedSize sizes the dialog to its layout and keeps the user from resizing it.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

// Each accessor makes the controls on its first call.
CEditIPAddr* EditDialog::IPAddress() const
{
    makeControls();
    return IPAddress_;
}

QLineEdit* EditDialog::uName() const
{
    makeControls();
    return uName_;
}

QLineEdit* EditDialog::Password() const
{
    makeControls();
    return Password_;
}

QPushButton* EditDialog::SaveBTN() const
{
    makeControls();
    return SaveBTN_;
}

QPushButton* EditDialog::CancelBTH() const
{
    makeControls();
    return CancelBTH_;
}

} // namespace relvo
