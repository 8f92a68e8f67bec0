#include "gui/pages/autoping_page.h"

namespace relvo {

AutoPingPage::AutoPingPage(const PageContext& context, QWidget* parent) : SettingsPage(kAutoPingPage, context, parent)
{}

} // namespace relvo
