#include "gui/pages/outlets_page.h"

namespace relvo {

OutletsPage::OutletsPage(const PageContext& context, QWidget* parent) : SettingsPage(kOutletsPage, context, parent) {}

} // namespace relvo
