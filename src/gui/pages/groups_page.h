#pragma once
// GroupsPage: the "Groups" page: the eight named sets of outlets. Its editor is not built yet: the page shows
// its title.

#include "gui/pages/settings_page.h"

namespace relvo {

class GroupsPage : public SettingsPage {
    Q_OBJECT
public:
    explicit GroupsPage(const PageContext& context, QWidget* parent = nullptr);
};

} // namespace relvo
