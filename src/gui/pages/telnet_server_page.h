#pragma once
// TelnetServerPage: the "Telnet Server" page (TTelnetSettings): the enable box and the port.

#include "gui/pages/settings_page.h"

class QCheckBox;
class QLineEdit;

namespace relvo {

class TelnetServerPage : public SettingsPage {
    Q_OBJECT
public:
    explicit TelnetServerPage(const PageContext& context, QWidget* parent = nullptr);

private:
    QCheckBox* telnetEnable_;
    QLineEdit* telnetPort_;
};

} // namespace relvo
