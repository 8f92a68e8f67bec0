/*
 * Builds the AutoPing page: a rule selector above five fields, each bound to its kAutoPingFields
 * entry through one ElementOf that returns currentRule_. Choosing a rule sets currentRule_ from
 * the selector's position and redisplays the working record, so every bound field then reads and
 * stores that rule. A load clears both the selection and currentRule_, so the fields show no rule.
 */
#include "gui/pages/autoping_page.h"

#include "gui/form_helpers.h"
#include "gui/guarded.h"
#include "gui/pages/page_forms.h"
#include "gui/widgets/edit_ip_addr.h"
#include "workflow/autoping_page_rules.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace relvo {

namespace {

constexpr int kRuleChars = 3;
constexpr int kActionChars = 10; // "Off-Follow", "Cycle Once"
constexpr int kNumberChars = 4;
constexpr int kTargetChars = 24; // "G - " and a name of 20

} // namespace

AutoPingPage::AutoPingPage(const PageContext& context, QWidget* parent) : SettingsPage(kAutoPingPage, context, parent)
{
    autopingSelect_ = makePageList("autopingSelect", kRuleChars, this);
    autopingSelect_->addItems(autoPingSelectItems());
    // Position -1: no rule is selected when the page is first built.
    autopingSelect_->setCurrentIndex(-1);
    autopingIPAddress_ = makePageAddress("autopingIPAddress", this);
    autopingActionSelect_ = makePageList("autopingActionSelect", kActionChars, this);
    autopingFrequency_ = makePageField("autopingFrequency", kNumberChars, this);
    autopingFailCount_ = makePageField("autopingFailCount", kNumberChars, this);
    autopingControl_ = makePageList("autopingControl", kTargetChars, this);

    QFormLayout* form = makeForm();
    addLabelledRow(form, "Select AutoPing:", autopingSelect_);
    addLabelledRow(form, "IP Address:", autopingIPAddress_);
    addLabelledRow(form, "Action:", autopingActionSelect_);
    addLabelledRow(form, "Frequency:", autopingFrequency_);
    addLabelledRow(form, "Fail Count:", autopingFailCount_);
    addLabelledRow(form, "Apply To:", autopingControl_);
    body()->addLayout(form);

    // Captures this rather than the value, so each bound read or store uses the rule chosen at
    // that moment.
    const ElementOf rule = [this] { return currentRule_; };
    bindAddress(autopingIPAddress_, kAutoPingFields.address, rule);
    bindChoice(autopingActionSelect_, kAutoPingFields.action, rule);
    bindText(autopingFrequency_, kAutoPingFields.frequency, rule);
    bindText(autopingFailCount_, kAutoPingFields.failCount, rule);
    bindChoice(autopingControl_, kAutoPingFields.applyTo, rule);
    guardControl(autopingSelect_);
    connect(autopingSelect_, &QComboBox::currentIndexChanged, this,
            guarded(prompts(), this, &AutoPingPage::autopingSelectChange));
}

void AutoPingPage::loadPage(const TConfigRecord& rec)
{
    // Cleared before currentRule_ is reset, so whatever a handler run by this change sets,
    // showBound below reads no rule.
    autopingSelect_->setCurrentIndex(-1);
    currentRule_ = -1;
    showBound(rec);
}

void AutoPingPage::autopingSelectChange(int position)
{
    // When chosenAutoPing yields no rule for the position, currentRule_ becomes -1 and the fields
    // show none.
    currentRule_ = chosenAutoPing(position).value_or(-1);
    showBound(working());
}

} // namespace relvo
