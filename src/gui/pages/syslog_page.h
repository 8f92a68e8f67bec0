#pragma once
// SyslogPage: the "Syslog" page (TSyslogSettings). Its editor is not built yet: the page shows
// its title.

#include "gui/pages/settings_page.h"

namespace relvo {

class SyslogPage : public SettingsPage {
    Q_OBJECT
public:
    explicit SyslogPage(const PageContext& context, QWidget* parent = nullptr);
};

} // namespace relvo
