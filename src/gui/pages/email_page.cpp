#include "gui/pages/email_page.h"

namespace relvo {

EmailPage::EmailPage(const PageContext& context, QWidget* parent) : SettingsPage(kEmailPage, context, parent) {}

} // namespace relvo
