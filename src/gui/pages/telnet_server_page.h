#pragma once
// TelnetServerPage: the "Telnet Server" page (TTelnetSettings). Its editor is not built yet: the page shows
// its title.

#include "gui/pages/settings_page.h"

namespace relvo {

class TelnetServerPage : public SettingsPage {
    Q_OBJECT
public:
    explicit TelnetServerPage(const PageContext& context, QWidget* parent = nullptr);
};

} // namespace relvo
