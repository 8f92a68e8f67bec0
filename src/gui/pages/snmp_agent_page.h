#pragma once
// SnmpAgentPage: the "SNMP Agent" page: the communities and the four managers (TSNMPSettings). Its editor is not built
// yet: the page shows its title.

#include "gui/pages/settings_page.h"

namespace relvo {

class SnmpAgentPage : public SettingsPage {
    Q_OBJECT
public:
    explicit SnmpAgentPage(const PageContext& context, QWidget* parent = nullptr);
};

} // namespace relvo
