/*
 * Builds the Connect view's widgets and layout once, in the constructor; the accessors hand them
 * to the window, which gives them their meaning. The address, credentials and save box sit in a
 * labelled form above a row of buttons.
 */
#include "gui/connect_panel.h"

#include "gui/form_helpers.h"
#include "gui/window_texts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace relvo {

ConnectPanel::ConnectPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConnectPanel"));

    ipDisplay_ = new QLineEdit(this);
    ipDisplay_->setObjectName(QStringLiteral("ipDisplay"));
    // The target is set by a list click or the Add dialog, never typed here.
    ipDisplay_->setReadOnly(true);
    // Sized to kAddressChars characters instead of being stretched by the form.
    ipDisplay_->setFixedWidth(fieldWidthFor(*ipDisplay_, kAddressChars));
    controlUSER_ = makeCredentialField("controlUSER", Echo::Plain, this);
    controlPASS_ = makeCredentialField("controlPASS", Echo::Masked, this);
    controlSavePass_ = new QCheckBox(QString::fromLatin1(ui::kSaveLoginBox), this);
    controlSavePass_->setObjectName(QStringLiteral("controlSavePass"));

    rbButton_ = makeButton("rbButton", ui::kRebootButton, this);
    uploadBtn_ = makeButton("uploadBtn", ui::kUploadButton, this);
    downloadBtn_ = makeButton("downloadBtn", ui::kDownloadButton, this);
    loginBtn_ = makeButton("loginBtn", ui::kLoginButton, this);
    rbButton_->setEnabled(false);

    QFormLayout* form = makeForm();
    addLabelledRow(form, ui::kIpAddressLabel, ipDisplay_);
    addLabelledRow(form, ui::kUserNameLabel, controlUSER_);
    addLabelledRow(form, ui::kPasswordLabel, controlPASS_);
    // An empty label places the check box in the form's field column, under the fields.
    form->addRow(QString(), controlSavePass_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(rbButton_);
    // The stretch keeps Reboot at the left, apart from Upload, Download and Login at the right.
    buttons->addStretch(1);
    buttons->addWidget(uploadBtn_);
    buttons->addWidget(downloadBtn_);
    buttons->addWidget(loginBtn_);

    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addSpacing(12);
    column->addLayout(buttons);
    // The last stretch holds the form and buttons at the top when the panel is taller than they
    // need.
    column->addStretch(1);
}

} // namespace relvo
