/*
 * Builds the Telnet Server page: an enable box and a port field in one form, each bound to its
 * field of kTelnetFields so that the base page shows them on load and stores edits.
 */
#include "gui/pages/telnet_server_page.h"

#include "gui/form_helpers.h"
#include "gui/pages/page_forms.h"
#include "workflow/network_page_rules.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace relvo {

TelnetServerPage::TelnetServerPage(const PageContext& context, QWidget* parent)
    : SettingsPage(kTelnetServerPage, context, parent)
{
    telnetEnable_ = makePageBox("telnetEnable", "Telnet Server", this);
    // The character count comes from the port's own field spec
    // (kTelnetFields.telnetPort.maxLength), not from a page constant, so the field and the spec
    // share one figure.
    telnetPort_ = makePageField("telnetPort", kTelnetFields.telnetPort.maxLength, this);

    QFormLayout* form = makeForm();
    addBoxRow(form, "Enable:", telnetEnable_);
    addLabelledRow(form, "Port:", telnetPort_);
    body()->addLayout(form);

    bindFlag(telnetEnable_, kTelnetFields.telnetEnable);
    bindText(telnetPort_, kTelnetFields.telnetPort);
}

} // namespace relvo
