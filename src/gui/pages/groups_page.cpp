#include "gui/pages/groups_page.h"

namespace relvo {

GroupsPage::GroupsPage(const PageContext& context, QWidget* parent) : SettingsPage(kGroupsPage, context, parent) {}

} // namespace relvo
