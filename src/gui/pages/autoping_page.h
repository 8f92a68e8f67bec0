#pragma once
// AutoPingPage: the "AutoPing" page: the sixteen ping-watchdog rules. Its editor is not built yet: the page shows
// its title.

#include "gui/pages/settings_page.h"

namespace relvo {

class AutoPingPage : public SettingsPage {
    Q_OBJECT
public:
    explicit AutoPingPage(const PageContext& context, QWidget* parent = nullptr);
};

} // namespace relvo
