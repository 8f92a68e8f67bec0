#pragma once
// DevicePage: the "Device" page: the unit-wide settings (TDeviceSettings). Its editor is not built yet: the page shows
// its title.

#include "gui/pages/settings_page.h"

namespace relvo {

class DevicePage : public SettingsPage {
    Q_OBJECT
public:
    explicit DevicePage(const PageContext& context, QWidget* parent = nullptr);
};

} // namespace relvo
