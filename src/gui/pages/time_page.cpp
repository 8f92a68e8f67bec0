#include "gui/pages/time_page.h"

namespace relvo {

TimePage::TimePage(const PageContext& context, QWidget* parent) : SettingsPage(kTimePage, context, parent) {}

} // namespace relvo
