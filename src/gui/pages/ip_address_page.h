#pragma once
// IpAddressPage: the "IP Address" page: how the unit takes its address (TIPSettings). The mode list greys the
// three addresses and their labels while DHCP is chosen; greyed, they keep their values in the record.

#include "gui/pages/settings_page.h"

class QComboBox;

namespace relvo {

class IpAddressPage : public SettingsPage {
    Q_OBJECT
public:
    explicit IpAddressPage(const PageContext& context, QWidget* parent = nullptr);

private:
    QComboBox* ipMode_;
    CEditIPAddr* ipAddress_;
    CEditIPAddr* subnetMask_;
    CEditIPAddr* gateway_;
};

} // namespace relvo
