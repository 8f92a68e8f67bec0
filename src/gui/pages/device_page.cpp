#include "gui/pages/device_page.h"

namespace relvo {

DevicePage::DevicePage(const PageContext& context, QWidget* parent) : SettingsPage(kDevicePage, context, parent) {}

} // namespace relvo
