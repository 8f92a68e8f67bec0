#include "gui/pages/syslog_page.h"

namespace relvo {

SyslogPage::SyslogPage(const PageContext& context, QWidget* parent) : SettingsPage(kSyslogPage, context, parent) {}

} // namespace relvo
