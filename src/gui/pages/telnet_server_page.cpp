#include "gui/pages/telnet_server_page.h"

namespace relvo {

TelnetServerPage::TelnetServerPage(const PageContext& context, QWidget* parent)
    : SettingsPage(kTelnetServerPage, context, parent)
{}

} // namespace relvo
