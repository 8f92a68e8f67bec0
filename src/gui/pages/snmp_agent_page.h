#pragma once
// SnmpAgentPage: the "SNMP Agent" page (TSNMPSettings): the two communities, and the four managers shown one at a
// time through the manager selector. Until a manager is chosen (after every load) its address field and enable box
// are empty and store nothing; the address is stored into the chosen manager when the focus leaves it.

#include "gui/pages/settings_page.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace relvo {

class SnmpAgentPage : public SettingsPage {
    Q_OBJECT
public:
    explicit SnmpAgentPage(const PageContext& context, QWidget* parent = nullptr);

    // The manager (0..3) the address and enable box show; -1: none.
    int currentManager() const { return currentManager_; }

protected:
    // LoadSNMPPage: the communities, and no manager chosen.
    void loadPage(const TConfigRecord& rec) override;

private:
    void selectManagerChange(int position);

    QLineEdit* readCommunity_;
    QLineEdit* writeCommunity_;
    QComboBox* selectManager_;
    CEditIPAddr* snmpIPAddress_;
    QCheckBox* snmpEnable_;
    int currentManager_ = -1;
};

} // namespace relvo
