#pragma once
// IpAddressPage: the "IP Address" page: how the unit takes its address (TIPSettings). Its editor is not built yet: the
// page shows its title.

#include "gui/pages/settings_page.h"

namespace relvo {

class IpAddressPage : public SettingsPage {
    Q_OBJECT
public:
    explicit IpAddressPage(const PageContext& context, QWidget* parent = nullptr);
};

} // namespace relvo
