#pragma once
// The rules of the Users and Groups pages: one FieldSpec per field, the two selectors with their pseudo-entries,
// adding, deleting and naming users and groups, the uniqueness checks, the masks of the Select Outlets and Select
// Groups dialogs, and the password rule for leaving the Users page.

#include "workflow/page_rules.h"

#include <QList>
#include <QStringList>

#include <array>
#include <cstdint>
#include <span>

namespace relvo {

// The userRole list; the record keeps the position.
inline constexpr Choice kRoleChoices[] = {{"User", 0}, {"Admin", 1}};

// The slots in use are the first userCount (groupCount) ones; a count beyond the slots counts as all of them.
int usersInUse(const TConfigRecord& rec);
int groupsInUse(const TConfigRecord& rec);

// The Users page (section "users"); element is the user slot. index is the upload's, shown nowhere and read-only.
struct UsersPageFields {
    FieldSpec name;
    FieldSpec outletMask;
    FieldSpec groupMask;
    FieldSpec role;
    FieldSpec password;
    FieldSpec email;
    FieldSpec sendMail;
    FieldSpec pin;
    FieldSpec index;
};
extern const UsersPageFields kUserFields;

// The Groups page (section "groups"); element is the group slot.
struct GroupsPageFields {
    FieldSpec name;
    FieldSpec outletMask;
};
extern const GroupsPageFields kGroupFields;

std::span<const FieldSpec* const> usersPageFields();
std::span<const FieldSpec* const> groupsPageFields();

// The DTMF PIN and its label show only on a unit with a modem.
bool pinShown(const TConfigRecord& rec);

// ---- Selectors

// userSelect: the names, "-", "Add User" while fewer than 16 users, "Delete User".
SelectorItems userSelectItems(const TConfigRecord& rec);
// groupSelect: the names, "--", "Add Group" while fewer than 8 groups, "Delete Group" while there is one.
SelectorItems groupSelectItems(const TConfigRecord& rec);

// The separator of userSelect chosen: "Invalid selection" with a beep; the page then empties the fields.
Refusal invalidSelectionRefusal();

// ---- Adding and deleting

// "NewUser" and the user count after the add; with "(1)" appended when a user in use already has that name.
QString newUserName(const TConfigRecord& rec);
// Takes slot userCount with newUserName() (its other fields are the free slot's) and counts it; "Too many users"
// when all 16 are in use.
AddResult addUser(TConfigRecord& rec);
// "Delete user NAME ?"
QString deleteUserQuestion(const TConfigRecord& rec, int slot);
// Deleting the slot is refused: the only user stays, since the list and the upload need one.
Check deleteUserRefusal(const TConfigRecord& rec, int slot);
// Moves the later users down one slot, zeroes the last slot in use and counts one fewer; a refusal (above, or
// "No User Selected !" for a slot not in use) changes nothing. The page itself does nothing for "Delete User"
// while no user is shown.
Check deleteUser(TConfigRecord& rec, int slot);

// "NewGroup" and the group count before the add (the first is "NewGroup0"); no uniqueness test.
QString newGroupName(const TConfigRecord& rec);
// Takes slot groupCount with newGroupName() and an empty outlet mask; refused when all 8 are in use.
AddResult addGroup(TConfigRecord& rec);
// The rules that act on the group in slot: the AutoPing rules (all sixteen) and the timed events in use whose
// target is that group, as slots.
struct GroupTargets {
    QList<int> autoPingRules;
    QList<int> events;
};
GroupTargets groupTargets(const TConfigRecord& rec, int slot);
// What deleting the group does to the rules that act on it: "AutoPing rules 3 and 5 act on this group and will act
// on nothing." (numbered from 1, as the AutoPing page lists them); empty when none does.
QString deleteGroupNote(const TConfigRecord& rec, int slot);
// "Delete group NAME ?", and the note above on a line of its own when there is one.
QString deleteGroupQuestion(const TConfigRecord& rec, int slot);
// Deleting the group is refused while a timed event acts on it ("Group NAME cannot be deleted: the timed event
// Nightly acts on it", a line break, "Give it another target first"): an event has no value that means "no target"
// and survives a unit's numbering, so its target is changed by the user, not by the deletion. "No Group Selected !"
// for a slot not in use.
Check deleteGroupRefusal(const TConfigRecord& rec, int slot);
// Moves the later groups down one slot, zeroes the last slot in use and counts one fewer; what pointed at a group
// follows it: each user's group bits move down with the slots (the deleted group's bit is dropped; 255, all groups,
// stays all), and each AutoPing rule and timed event whose target is a later named group keeps that group. An
// AutoPing rule whose target was the deleted group acts on nothing afterwards (applyTo -1). A refusal (above)
// changes nothing.
Check deleteGroup(TConfigRecord& rec, int slot);

// ---- Checks beyond one field

// name clashes with another user in use (exact, case-sensitive): beep, "User NAME already exists", a line break,
// "Please enter a different user name", focus back. One user alone clashes with nobody.
Check userNameClash(const TConfigRecord& rec, int slot, const QString& name);
// The same for groups: "Group NAME is already used", a line break, "Please select a different one".
Check groupNameClash(const TConfigRecord& rec, int slot, const QString& name);

// Leaving the Users page while a user is selected and the password field is empty: "Password requires a value",
// the page stays and the focus goes to the password. With no user selected the page may always be left.
Check usersPageLeaveRefusal(bool userSelected, const QString& passwordText);

// ---- The Select Outlets and Select Groups dialogs

// CheckBox1..CheckBox8; bit i of a mask stands for box i + 1.
using BoxChecks = std::array<bool, 8>;
// The boxes as a dialog shows selectedMask.
BoxChecks checksOfMask(std::uint8_t mask);
// selectedMask as the Ok button rebuilds it from the boxes (outlets 1 and 8: 129).
std::uint8_t selectedMask(const BoxChecks& checks);

// Select Outlets' captions: the eight outlet names.
std::array<QString, 8> outletBoxCaptions(const TConfigRecord& rec);
// Select Groups' captions: box i shows group slot i's name; an empty caption means the box is hidden.
std::array<QString, 8> groupBoxCaptions(const TConfigRecord& rec);
// selectedMask of Select Groups: the shown boxes as checked, the hidden ones keep the bits of before.
std::uint8_t selectedGroupMask(const TConfigRecord& rec, const BoxChecks& checks, std::uint8_t before);

// What the three selection buttons say instead of opening their dialog (information boxes): the Users page's
// two with no user shown ("No User Selected !"), Select Groups with no groups ("There are no groups to choose
// from."), the Groups page's with no group chosen ("No Group Selected !").
Check userOutletsRefusal(int currentUser);
Check userGroupsRefusal(const TConfigRecord& rec, int currentUser);
Check groupOutletsRefusal(SelectorEntry chosen);

} // namespace relvo
