#include "gui/pages/snmp_agent_page.h"

namespace relvo {

SnmpAgentPage::SnmpAgentPage(const PageContext& context, QWidget* parent)
    : SettingsPage(kSnmpAgentPage, context, parent)
{}

} // namespace relvo
