#include "gui/pages/web_server_page.h"

namespace relvo {

WebServerPage::WebServerPage(const PageContext& context, QWidget* parent)
    : SettingsPage(kWebServerPage, context, parent)
{}

} // namespace relvo
