#pragma once
// WebServerPage: the "Web Server" page (TWebSettings). Its editor is not built yet: the page shows
// its title.

#include "gui/pages/settings_page.h"

namespace relvo {

class WebServerPage : public SettingsPage {
    Q_OBJECT
public:
    explicit WebServerPage(const PageContext& context, QWidget* parent = nullptr);
};

} // namespace relvo
