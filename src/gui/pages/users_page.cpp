/*
 * Builds and drives the Users page. users_, a SlotSelector over userSelect, holds the selector's
 * items and the shown slot; every bound field reads that slot through its element function.
 * Selection changes go through userSelectChange, which adds, deletes or shows a user. Adding and
 * deleting change the working record through addUser and deleteUser, then refill the list or load
 * the page again. The Outlets and Groups buttons run the page's two dialogs on the shown user's
 * masks and store the result through the mask field specs.
 */
#include "gui/pages/users_page.h"

#include "gui/dialogs/selection_dialogs.h"
#include "gui/form_helpers.h"
#include "gui/guarded.h"
#include "gui/pages/page_forms.h"
#include "gui/prompts.h"
#include "gui/window_style.h"
#include "workflow/users_page_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace relvo {

namespace {

constexpr char kSelectUserLabel[] = "Select User:";
constexpr char kNameLabel[] = "Name:";
constexpr char kRoleLabel[] = "Role:";
constexpr char kPasswordLabel[] = "Password:";
constexpr char kEmailLabel[] = "Email Address:";
constexpr char kSendMailLabel[] = "Send Email:";
constexpr char kPinLabel[] = "DTMF PIN:";
constexpr char kOutletsLabel[] = "Outlets:";
constexpr char kGroupsLabel[] = "Groups:";
constexpr char kSelectOutletsCaption[] = "Select Outlets ...";
constexpr char kSelectGroupsCaption[] = "Select Groups ...";
constexpr int kNameChars = 20;
constexpr int kEmailChars = 32;
constexpr int kPinChars = 10;
constexpr int kRoleChars = 6;

} // namespace

// userSelect_ is built in the initialiser list because users_ is constructed on it. Members
// initialise in declaration order, and userSelect_ is declared before users_.
UsersPage::UsersPage(const PageContext& context, QWidget* parent)
    : SettingsPage(kUsersPage, context, parent), userSelect_(makePageList("userSelect", kNameChars, this)),
      users_(userSelect_)
{
    UserName_ = makePageField("UserName", kNameChars, this);
    userRole_ = makePageList("userRole", kRoleChars, this);
    userPassword_ = makeCredentialField("userPassword", Echo::Plain, this);
    userEmail_ = makePageField("userEmail", kEmailChars, this);
    userSendMail_ = makePageFlag("userSendMail", kSendMailLabel, this);
    userPin_ = makePageField("userPin", kPinChars, this);
    Button5_ = makeButton("Button5", kSelectOutletsCaption, this);
    selectGroupBTN_ = makeButton("selectGroupBTN", kSelectGroupsCaption, this);

    QFormLayout* form = makeForm();
    addLabelledRow(form, kSelectUserLabel, userSelect_);
    addLabelledRow(form, kNameLabel, UserName_);
    addLabelledRow(form, kRoleLabel, userRole_);
    addLabelledRow(form, kPasswordLabel, userPassword_);
    addLabelledRow(form, kEmailLabel, userEmail_);
    addLabelledRow(form, kSendMailLabel, userSendMail_);
    addLabelledRow(form, kPinLabel, userPin_);
    addLabelledRow(form, kOutletsLabel, Button5_);
    addLabelledRow(form, kGroupsLabel, selectGroupBTN_);
    body()->addLayout(form);

    // Dialogs of the window, beside its others (centred on it), made once and kept.
    outletsDialog_ = new OutletsDialog(window());
    groupsDialog_ = new SelectGroupDialog(window());
    // The dialogs are parented on the window, not on the page, and are given windowFont() here.
    outletsDialog_->setFont(windowFont());
    groupsDialog_->setFont(windowFont());

    guardControl(userSelect_);
    connect(userSelect_, &QComboBox::currentIndexChanged, this, guarded(prompts(), this, &UsersPage::userSelectChange));
    // The lambda reads users_.slot() on each call, so the bound fields follow whichever user is
    // chosen later.
    const ElementOf user = [this] { return users_.slot(); };
    bindText(UserName_, kUserFields.name, user);
    // After the bound store: the list shows the name just stored.
    connect(UserName_, &QLineEdit::textChanged, this, guarded(prompts(), this, &UsersPage::UserNameChange));
    bindChoice(userRole_, kUserFields.role, user);
    bindText(userPassword_, kUserFields.password, user);
    bindText(userEmail_, kUserFields.email, user);
    bindFlag(userSendMail_, kUserFields.sendMail, user);
    bindText(userPin_, kUserFields.pin, user);
    connect(Button5_, &QPushButton::clicked, this, guarded(prompts(), this, &UsersPage::Button5Click));
    connect(selectGroupBTN_, &QPushButton::clicked, this, guarded(prompts(), this, &UsersPage::selectGroupBTNClick));
}

void UsersPage::loadPage(const TConfigRecord& rec)
{
    // reset takes the new record's items before showBound reads the slot from users_.
    users_.reset(userSelectItems(rec));
    showBound(rec);
}

void UsersPage::userSelectChange(int position)
{
    const SelectorEntry entry = users_.entryAt(position);
    switch (entry.kind) {
    case EntryKind::Add:
        addUserChosen();
        return;
    case EntryKind::Delete:
        deleteUserChosen();
        return;
    // Unlike the Timed Events selector, picking the separator here first reports
    // invalidSelectionRefusal, then clears the shown user.
    case EntryKind::Separator:
        refuse(invalidSelectionRefusal(), nullptr);
        showUser(-1, -1);
        return;
    case EntryKind::Name:
        showUser(entry.slot, position);
        return;
    case EntryKind::None:
        showUser(-1, -1);
        return;
    }
}

void UsersPage::addUserChosen()
{
    const AddResult added = addUser(working());
    // A refused add stores nothing and marks nothing; users_.keepShown() handles the selector.
    if (refuse(added.refusal, nullptr)) {
        users_.keepShown();
        return;
    }
    // The list names the new user at once and stands on it.
    users_.reset(userSelectItems(working()));
    // The position is taken from the rebuilt list, because the new name may shift the entries
    // after it.
    showUser(added.slot, users_.positionOf(added.slot));
    markEdited();
}

void UsersPage::deleteUserChosen()
{
    // userSelectChange chooses nothing before calling this, so the slot is the user shown when
    // "Delete User" was picked.
    const int slot = users_.slot();
    // The conditions are checked in order: with no user shown, or with deleteUserRefusal refusing,
    // the question is never asked. Any of the three cases returns with keepShown.
    if (slot < 0 || refuse(deleteUserRefusal(working(), slot), nullptr) ||
        !prompts().question(deleteUserQuestion(working(), slot))) {
        users_.keepShown();
        return;
    }
    // A refusal from deleteUser is reported, but the page is loaded again and marked either way.
    refuse(deleteUser(working(), slot), nullptr);
    load(working());
    markEdited();
}

void UsersPage::showUser(int slot, int position)
{
    // choose runs before showBound because the bound fields read the slot through users_.
    users_.choose(slot, position);
    showBound(working());
}

void UsersPage::UserNameChange()
{
    // Only with a user shown. refresh is used rather than reset, so the shown user stays chosen
    // while the user's text in the list changes.
    if (users_.slot() >= 0)
        users_.refresh(userSelectItems(working()));
}

void UsersPage::Button5Click()
{
    const int slot = users_.slot();
    // The refusal is checked before the slot indexes working().users, so a slot the rule refuses
    // is never used as an index.
    if (refuse(userOutletsRefusal(slot), Button5_))
        return;
    outletsDialog_->setCaptions(outletBoxCaptions(working()));
    // The dialog starts from the stored mask. On Accepted, the chosen mask is stored as decimal
    // text through the outletMask spec, and any refusal points at the button.
    outletsDialog_->selectedMask = working().users[slot].outletMask;
    if (prompts().runModal(*outletsDialog_) == QDialog::Accepted)
        refuse(kUserFields.outletMask.change(working(), slot, decimalText(outletsDialog_->selectedMask)), Button5_);
    // The page is marked after the dialog whatever its result, Cancel included.
    markEdited();
}

void UsersPage::selectGroupBTNClick()
{
    const int slot = users_.slot();
    if (refuse(userGroupsRefusal(working(), slot), selectGroupBTN_))
        return;
    groupsDialog_->setGroups(groupBoxCaptions(working()));
    groupsDialog_->selectedMask = working().users[slot].groupMask;
    if (prompts().runModal(*groupsDialog_) == QDialog::Accepted)
        refuse(kUserFields.groupMask.change(working(), slot, decimalText(groupsDialog_->selectedMask)),
               selectGroupBTN_);
    // As with outlets, the page is marked whether or not the dialog was accepted.
    markEdited();
}

bool UsersPage::mayLeave()
{
    // The field being edited is left first (its own check), then the page's password rule.
    if (!SettingsPage::mayLeave())
        return false;
    // A current index of 0 or more means a user is selected. The refusal puts the focus in the
    // password field.
    return !refuse(usersPageLeaveRefusal(userSelect_->currentIndex() >= 0, userPassword_->text()), userPassword_);
}

} // namespace relvo
