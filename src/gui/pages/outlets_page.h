#pragma once
// OutletsPage: the "Outlets" page: the name and initial state of each of the eight outlets. Its editor is not built
// yet: the page shows its title.

#include "gui/pages/settings_page.h"

namespace relvo {

class OutletsPage : public SettingsPage {
    Q_OBJECT
public:
    explicit OutletsPage(const PageContext& context, QWidget* parent = nullptr);
};

} // namespace relvo
