/*
 * Builds the Add dialog's address field, user name and password fields, save-login box and Ok and
 * Cancel buttons. Each accessor calls makeControls before returning its widget, so callers may
 * read or fill a field before the dialog has ever been shown. Ok is connected only to okClicked:
 * the window runs the query, uses setQueryRunning to disable Ok while it runs, and closes the
 * dialog itself. runModally clears unitFound_ and raises runModally_ for as long as
 * prompts.runModal lasts. reject reports cancelRequested before it closes the dialog.
 */
#include "gui/dialogs/add_dialog.h"

#include "gui/form_helpers.h"
#include "gui/prompts.h"
#include "gui/widgets/edit_ip_addr.h"
#include "gui/window_texts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace relvo {

AddDialog::AddDialog(Prompts& prompts, QWidget* parent) : LazyDialog(parent), prompts_(prompts)
{
    setObjectName(QStringLiteral("AddDialog"));
    setWindowTitle(QString::fromLatin1(ui::kAddDialogTitle));
}

void AddDialog::buildControls()
{
    IPAddress_ = new CEditIPAddr(this);
    IPAddress_->setObjectName(QStringLiteral("IPAddress"));
    IPAddress_->setPrompts(&prompts_);
    userName_ = makeCredentialField("userName", Echo::Plain, this);
    // The user name and password start with preset texts. The controls are built once, so after
    // that the fields keep whatever was typed into them.
    userName_->setText(QString::fromLatin1(ui::kAddUserNameStart));
    password_ = makeCredentialField("password", Echo::Masked, this);
    password_->setText(QString::fromLatin1(ui::kAddPasswordStart));
    CheckBox1_ = new QCheckBox(QString::fromLatin1(ui::kSaveLoginBox), this);
    CheckBox1_->setObjectName(QStringLiteral("CheckBox1"));

    QFormLayout* form = makeForm();
    addLabelledRow(form, ui::kIpAddressLabel, IPAddress_);
    addLabelledRow(form, ui::kUserNameLabel, userName_);
    addLabelledRow(form, ui::kPasswordLabel, password_);
    form->addRow(QString(), CheckBox1_);

    auto* buttons = new QDialogButtonBox(this);
    okBTN_ = buttons->addButton(QString::fromLatin1(ui::kAddOk), QDialogButtonBox::AcceptRole);
    okBTN_->setObjectName(QStringLiteral("okBTN"));
    cancelBTN_ = buttons->addButton(QString::fromLatin1(ui::kCancel), QDialogButtonBox::RejectRole);
    cancelBTN_->setObjectName(QStringLiteral("cancelBTN"));
    // Ok is the default button, so Enter in a field presses it and only reports okClicked.
    okBTN_->setDefault(true);
    // Ok does not close the dialog by itself: the window closes it once the status query has ended.
    connect(okBTN_, &QPushButton::clicked, this, &AddDialog::okClicked);
    // Cancel goes through the overridden reject, so it also emits cancelRequested.
    connect(cancelBTN_, &QPushButton::clicked, this, &AddDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
}

CEditIPAddr* AddDialog::IPAddress() const
{
    makeControls();
    return IPAddress_;
}

QLineEdit* AddDialog::userName() const
{
    makeControls();
    return userName_;
}

QLineEdit* AddDialog::password() const
{
    makeControls();
    return password_;
}

QCheckBox* AddDialog::CheckBox1() const
{
    makeControls();
    return CheckBox1_;
}

QPushButton* AddDialog::okBTN() const
{
    makeControls();
    return okBTN_;
}

QPushButton* AddDialog::cancelBTN() const
{
    makeControls();
    return cancelBTN_;
}

void AddDialog::setQueryRunning(bool running)
{
    // This goes through okBTN(), so it also works before the controls have been built.
    okBTN()->setEnabled(!running);
}

int AddDialog::runModally(Prompts& prompts)
{
    unitFound_ = false;
    runModally_ = true;
    // The guard lowers runModally_ however runModal returns, so isRunModally is false once the
    // modal loop has ended.
    const auto ended = qScopeGuard([this] { runModally_ = false; });
    return prompts.runModal(*this);
}

void AddDialog::reject()
{
    // This is emitted before the dialog closes, so the window can give up a running query first.
    // Escape and closing the window also reach QDialog::reject, and so they reach this too.
    emit cancelRequested();
    QDialog::reject();
}

} // namespace relvo
