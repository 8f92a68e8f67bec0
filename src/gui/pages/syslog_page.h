#pragma once
// SyslogPage: the "Syslog" page (TSyslogSettings): the server's address, stored when the focus leaves it (the page
// is marked at the window's Syslog check after the next page change), and the enable box.

#include "gui/pages/settings_page.h"

class QCheckBox;

namespace relvo {

class SyslogPage : public SettingsPage {
    Q_OBJECT
public:
    explicit SyslogPage(const PageContext& context, QWidget* parent = nullptr);

private:
    CEditIPAddr* syslogAddress_;
    QCheckBox* SyslogEnable_;
};

} // namespace relvo
