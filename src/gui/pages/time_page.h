#pragma once
// TimePage: the "Time" page: the time server, the zone and the unit's clock (TTimeSettings). Its editor is not built
// yet: the page shows its title.

#include "gui/pages/settings_page.h"

namespace relvo {

class TimePage : public SettingsPage {
    Q_OBJECT
public:
    explicit TimePage(const PageContext& context, QWidget* parent = nullptr);
};

} // namespace relvo
