/*
 * Builds the Outlets page: an outlet selector above a name field and an initial-state list, both
 * bound with an ElementOf that asks currentOutlet. No index is stored; the outlet is derived each
 * time from the selector's position, so choosing an outlet only has to redisplay the working
 * record. Typing a name refreshes the selector's texts while keeping its position.
 */
#include "gui/pages/outlets_page.h"

#include "gui/form_helpers.h"
#include "gui/guarded.h"
#include "gui/pages/page_forms.h"
#include "workflow/device_page_rules.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace relvo {

namespace {

constexpr char kSelectOutletLabel[] = "Select Outlet:";
constexpr char kNameLabel[] = "Name:";
constexpr char kInitialStateLabel[] = "Initial State:";
constexpr int kNameChars = 20;
constexpr int kStateChars = 6;

} // namespace

OutletsPage::OutletsPage(const PageContext& context, QWidget* parent) : SettingsPage(kOutletsPage, context, parent)
{
    outletSelect_ = makePageList("outletSelect", kNameChars, this);
    outletName_ = makePageField("outletName", kNameChars, this);
    initialStateCB_ = makePageList("initialStateCB", kStateChars, this);

    QFormLayout* form = makeForm();
    addLabelledRow(form, kSelectOutletLabel, outletSelect_);
    addLabelledRow(form, kNameLabel, outletName_);
    addLabelledRow(form, kInitialStateLabel, initialStateCB_);
    body()->addLayout(form);

    guardControl(outletSelect_);
    connect(outletSelect_, &QComboBox::currentIndexChanged, this,
            guarded(prompts(), this, &OutletsPage::outletSelectChange));
    const ElementOf outlet = [this] { return currentOutlet(); };
    bindText(outletName_, kOutletFields.name, outlet);
    // After the bound store: the list shows the name just stored.
    connect(outletName_, &QLineEdit::textChanged, this, guarded(prompts(), this, &OutletsPage::outletNameChange));
    bindChoice(initialStateCB_, kOutletFields.initialState, outlet);
}

int OutletsPage::currentOutlet() const
{
    // Returns -1 when chosenElement, bounded by kOutletCount, yields no outlet for the position.
    return chosenElement(outletSelect_->currentIndex(), kOutletCount).value_or(-1);
}

void OutletsPage::loadPage(const TConfigRecord& rec)
{
    // Filled with signals blocked at position 0, so outletSelectChange does not run and showBound
    // is called here instead.
    refillList(outletSelect_, outletSelectItems(rec), 0);
    showBound(rec);
}

void OutletsPage::outletSelectChange()
{
    showBound(working());
}

void OutletsPage::outletNameChange()
{
    // The refill keeps the current position and blocks signals, so the name field is not
    // redisplayed while it is being typed in.
    if (currentOutlet() >= 0)
        refillList(outletSelect_, outletSelectItems(working()), outletSelect_->currentIndex());
}

} // namespace relvo
