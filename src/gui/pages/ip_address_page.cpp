#include "gui/pages/ip_address_page.h"

namespace relvo {

IpAddressPage::IpAddressPage(const PageContext& context, QWidget* parent)
    : SettingsPage(kIpAddressPage, context, parent)
{}

} // namespace relvo
