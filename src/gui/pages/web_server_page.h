#pragma once
// WebServerPage: the "Web Server" page (TWebSettings): enable box, port, and the SSL box, which also sets the port
// to 443 (checked) or 80 (cleared) whatever was typed.

#include "gui/pages/settings_page.h"

class QCheckBox;
class QLineEdit;

namespace relvo {

class WebServerPage : public SettingsPage {
    Q_OBJECT
public:
    explicit WebServerPage(const PageContext& context, QWidget* parent = nullptr);

private:
    QCheckBox* webEnable_;
    QLineEdit* webPort_;
    QCheckBox* webSSL_;
};

} // namespace relvo
