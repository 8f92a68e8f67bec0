#include "gui/pages/email_page.h"

#include "gui/form_helpers.h"
#include "gui/guarded.h"
#include "gui/pages/page_forms.h"
#include "gui/widgets/edit_ip_addr.h"
#include "workflow/network_page_rules.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace relvo {

EmailPage::EmailPage(const PageContext& context, QWidget* parent) : SettingsPage(kEmailPage, context, parent)
{
    serverAddress_ = makePageAddress("serverAddress", this);
    emailUserName_ = makePageField("emailUserName", kEmailFields.userName.maxLength, this);
    emailPassword_ = makePageField("emailPassword", kEmailFields.password.maxLength, this);
    // As wide as the account fields: the page has no room for 64 characters; a longer address scrolls.
    emailAddress_ = makePageField("emailAddress", kEmailFields.userName.maxLength, this);
    retryDelay_ = makePageField("retryDelay", kEmailFields.retryDelay.maxLength, this);
    emailEnabled_ = makePageBox("emailEnabled", "", this);

    QFormLayout* form = makeForm();
    addLabelledRow(form, "Server IP Address:", serverAddress_);
    addLabelledRow(form, "User Name:", emailUserName_);
    addLabelledRow(form, "Password:", emailPassword_);
    addLabelledRow(form, "EmailAddress:", emailAddress_);
    addLabelledRow(form, "Retry Delay:", retryDelay_);
    addBoxRow(form, "Enabled:", emailEnabled_);
    body()->addLayout(form);

    bindAddress(serverAddress_, kEmailFields.serverAddress);
    bindText(emailUserName_, kEmailFields.userName);
    bindText(emailPassword_, kEmailFields.password);
    bindText(emailAddress_, kEmailFields.emailAddress);
    bindText(retryDelay_, kEmailFields.retryDelay);
    // The enable box stores the retry delay too, so it is not bound alone; it has no focus cue.
    guardControl(emailEnabled_);
    connect(emailEnabled_, &QCheckBox::toggled, this, guarded(prompts(), this, &EmailPage::emailEnabledClick));
}

void EmailPage::loadPage(const TConfigRecord& rec)
{
    showBound(rec);
    emailEnabled_->setChecked(kEmailFields.emailEnabled.show(rec, 0) == QLatin1String("1"));
}

void EmailPage::emailEnabledClick(bool checked)
{
    // The flag is stored even when the retry text is refused, so the page is re-marked in either case.
    refuse(relvo::emailEnabledClick(working(), checked, retryDelay_->text()), retryDelay_);
    markEdited();
}

} // namespace relvo
