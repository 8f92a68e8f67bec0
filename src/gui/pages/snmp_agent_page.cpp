/*
 * Builds the SNMP Agent page. The two community fields are bound to the section's own fields. The
 * address field and the enable box are bound to the fields of one manager, and the manager list
 * picks which one. The list itself is not bound: choosing a manager stores nothing and only
 * reshows the two manager controls for the chosen element.
 */
#include "gui/pages/snmp_agent_page.h"

#include "gui/form_helpers.h"
#include "gui/guarded.h"
#include "gui/pages/page_forms.h"
#include "gui/widgets/edit_ip_addr.h"
#include "workflow/network_page_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace relvo {

namespace {
constexpr int kManagerChars = 2;
} // namespace

SnmpAgentPage::SnmpAgentPage(const PageContext& context, QWidget* parent)
    : SettingsPage(kSnmpAgentPage, context, parent)
{
    readCommunity_ = makePageField("readCommunity", kSnmpFields.readCommunity.maxLength, this);
    writeCommunity_ = makePageField("writeCommunity", kSnmpFields.writeCommunity.maxLength, this);
    selectManager_ = makePageList("selectManager", kManagerChars, this);
    // The items are added once here; index -1 leaves no manager chosen until the user picks one.
    selectManager_->addItems(managerSelectItems());
    selectManager_->setCurrentIndex(-1);
    snmpIPAddress_ = makePageAddress("snmpIPAddress", this);
    snmpEnable_ = makePageBox("snmpEnable", "", this);

    QFormLayout* form = makeForm();
    addLabelledRow(form, "Read Comunity:", readCommunity_);
    addLabelledRow(form, "Write Comunity:", writeCommunity_);
    addLabelledRow(form, "Select Manager:", selectManager_);
    addLabelledRow(form, "IP Address:", snmpIPAddress_);
    addBoxRow(form, "Enable:", snmpEnable_);
    body()->addLayout(form);

    bindText(readCommunity_, kSnmpFields.readCommunity);
    bindText(writeCommunity_, kSnmpFields.writeCommunity);
    // While currentManager_ is -1, the address and box store and check nothing, and showBinding
    // shows them empty, with the box unchecked.
    const ElementOf manager = [this] { return currentManager_; };
    bindAddress(snmpIPAddress_, kSnmpManagerFields.address, manager);
    bindFlag(snmpEnable_, kSnmpManagerFields.enabled, manager);
    // The list is not bound, so guarding it lets load() block its signals as well.
    guardControl(selectManager_);
    connect(selectManager_, &QComboBox::currentIndexChanged, this,
            guarded(prompts(), this, &SnmpAgentPage::selectManagerChange));
}

void SnmpAgentPage::loadPage(const TConfigRecord& rec)
{
    // Runs with signals blocked, so clearing the list does not call selectManagerChange; both the
    // list and currentManager_ return to no manager.
    selectManager_->setCurrentIndex(-1);
    currentManager_ = -1;
    showBound(rec);
}

void SnmpAgentPage::selectManagerChange(int position)
{
    // A position that stands for no manager gives -1, which empties the manager controls.
    currentManager_ = chosenManager(position).value_or(-1);
    showBoundControl(snmpIPAddress_, working());
    showBoundControl(snmpEnable_, working());
    // Emits edited() although nothing was written to the working record.
    markEdited();
}

} // namespace relvo
