#include "gui/pages/groups_page.h"

#include "gui/dialogs/selection_dialogs.h"
#include "gui/form_helpers.h"
#include "gui/guarded.h"
#include "gui/pages/page_forms.h"
#include "gui/prompts.h"
#include "gui/window_style.h"
#include "workflow/users_page_rules.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace relvo {

namespace {

constexpr char kSelectGroupLabel[] = "Select Group:";
constexpr char kNameLabel[] = "Name:";
constexpr char kOutletsLabel[] = "Outlets:";
constexpr char kSelectOutletsCaption[] = "Select Outlets...";
constexpr int kNameChars = 20;

} // namespace

GroupsPage::GroupsPage(const PageContext& context, QWidget* parent)
    : SettingsPage(kGroupsPage, context, parent), groupSelect_(makePageList("groupSelect", kNameChars, this)),
      groups_(groupSelect_)
{
    groupName_ = makePageField("groupName", kNameChars, this);
    groupSelectOutletBTN_ = makeButton("groupSelectOutletBTN", kSelectOutletsCaption, this);

    QFormLayout* form = makeForm();
    addLabelledRow(form, kSelectGroupLabel, groupSelect_);
    addLabelledRow(form, kNameLabel, groupName_);
    addLabelledRow(form, kOutletsLabel, groupSelectOutletBTN_);
    body()->addLayout(form);

    // Dialogs of the window, beside its others (centred on it), made once and kept.
    outletsDialog_ = new OutletsDialog(window());
    outletsDialog_->setFont(windowFont());

    guardControl(groupSelect_);
    connect(groupSelect_, &QComboBox::currentIndexChanged, this,
            guarded(prompts(), this, &GroupsPage::groupSelectChange));
    bindText(groupName_, kGroupFields.name, [this] { return groups_.slot(); });
    // After the bound store: the list shows the name just stored.
    connect(groupName_, &QLineEdit::textChanged, this, guarded(prompts(), this, &GroupsPage::groupNameChange));
    connect(groupSelectOutletBTN_, &QPushButton::clicked, this,
            guarded(prompts(), this, &GroupsPage::groupSelectOutletBTNClick));
}

void GroupsPage::loadPage(const TConfigRecord& rec)
{
    groups_.reset(groupSelectItems(rec));
    showBound(rec);
}

void GroupsPage::groupSelectChange(int position)
{
    const SelectorEntry entry = groups_.entryAt(position);
    switch (entry.kind) {
    case EntryKind::Add:
        addGroupChosen();
        return;
    case EntryKind::Delete:
        deleteGroupChosen();
        return;
    case EntryKind::Separator:
        // No group designated, and the list leaves "--" for no selection, as the Users selector leaves "-": the wheel
        // or an arrow key moving on from a group stops there and never reaches "Add Group" or "Delete Group".
        showGroup(-1, -1);
        return;
    case EntryKind::Name:
        showGroup(entry.slot, position);
        return;
    case EntryKind::None:
        showGroup(-1, -1);
        return;
    }
}

void GroupsPage::addGroupChosen()
{
    const AddResult added = addGroup(working());
    if (refuse(added.refusal, nullptr)) {
        groups_.keepShown();
        return;
    }
    load(working());
    showGroup(added.slot, groups_.positionOf(added.slot));
    markEdited();
}

void GroupsPage::deleteGroupChosen()
{
    const int slot = groups_.slot();
    // A group that a timed event acts on stays (refused before any question); the question names the AutoPing
    // rules that will act on nothing.
    if (slot < 0 || refuse(deleteGroupRefusal(working(), slot), nullptr) ||
        !prompts().question(deleteGroupQuestion(working(), slot))) {
        groups_.keepShown();
        return;
    }
    refuse(deleteGroup(working(), slot), nullptr);
    load(working());
    markEdited();
    for (const int page : {kUsersPage, kTimedEventsPage, kAutoPingPage})
        markEdited(page);
}

void GroupsPage::showGroup(int slot, int position)
{
    groups_.choose(slot, position);
    showBound(working());
}

void GroupsPage::groupNameChange()
{
    if (groups_.slot() >= 0)
        groups_.refresh(groupSelectItems(working()));
}

void GroupsPage::groupSelectOutletBTNClick()
{
    if (refuse(groupOutletsRefusal(groups_.current()), groupSelectOutletBTN_))
        return;
    const int slot = groups_.slot();
    outletsDialog_->setCaptions(outletBoxCaptions(working()));
    outletsDialog_->selectedMask = working().groups[slot].outletMask;
    if (prompts().runModal(*outletsDialog_) != QDialog::Accepted)
        return;
    refuse(kGroupFields.outletMask.change(working(), slot, decimalText(outletsDialog_->selectedMask)),
           groupSelectOutletBTN_);
    markEdited();
}

} // namespace relvo
