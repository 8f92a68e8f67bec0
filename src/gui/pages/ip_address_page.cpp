/*
 * Builds the IP Address page: a mode choice list and three address fields in one form, each bound
 * to its kIpFields entry. The page defines no loader of its own, so what it shows and stores comes
 * only through these bindings.
 */
#include "gui/pages/ip_address_page.h"

#include "gui/form_helpers.h"
#include "gui/pages/page_forms.h"
#include "gui/widgets/edit_ip_addr.h"
#include "workflow/network_page_rules.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace relvo {

namespace {
constexpr int kModeChars = 8; // "Arp Ping"
} // namespace

IpAddressPage::IpAddressPage(const PageContext& context, QWidget* parent)
    : SettingsPage(kIpAddressPage, context, parent)
{
    ipMode_ = makePageList("ipMode", kModeChars, this);
    ipAddress_ = makePageAddress("ipAddress", this);
    subnetMask_ = makePageAddress("subnetMask", this);
    gateway_ = makePageAddress("gateway", this);

    QFormLayout* form = makeForm();
    addLabelledRow(form, "Mode:", ipMode_);
    addLabelledRow(form, "IP Address:", ipAddress_);
    addLabelledRow(form, "Subnet Mask:", subnetMask_);
    addLabelledRow(form, "Gateway:", gateway_);
    body()->addLayout(form);

    bindChoice(ipMode_, kIpFields.ipMode);
    bindAddress(ipAddress_, kIpFields.ipAddress);
    bindAddress(subnetMask_, kIpFields.subnetMask);
    bindAddress(gateway_, kIpFields.gateway);
}

} // namespace relvo
