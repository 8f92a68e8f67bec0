// The Users and Groups pages' rules: selectors and their pseudo-entries, adding, deleting and naming, uniqueness,
// the PIN, the password rule and the masks of the two selection dialogs.
#include "model/text_field.h"
#include "storage/field_text.h"
#include "workflow/page_rules_support.h"
#include "workflow/users_page_rules.h"

#include <gtest/gtest.h>

#include <cstring>

namespace relvo {
namespace {

// A record whose users in use carry the given names.
TConfigRecord withUsers(std::initializer_list<const char*> names)
{
    TConfigRecord rec = testUnit();
    int slot = 0;
    for (const char* name : names)
        setText(rec.users[slot++].name, name);
    rec.version.userCount = static_cast<std::uint8_t>(names.size());
    return rec;
}

QStringList userNames(const TConfigRecord& rec)
{
    QStringList names;
    for (int slot = 0; slot < usersInUse(rec); ++slot)
        names.append(fieldText(rec.users[slot].name));
    return names;
}

QStringList groupNames(const TConfigRecord& rec)
{
    QStringList names;
    for (int slot = 0; slot < groupsInUse(rec); ++slot)
        names.append(fieldText(rec.groups[slot].name));
    return names;
}

Refusal notice(const char* text)
{
    return Refusal{QString::fromUtf8(text), false, false, MessageKind::Information};
}

TEST(UsersPageRules, AddingNamesTheNewUserAfterTheCount)
{
    TConfigRecord rec = testUnit();
    const AddResult added = addUser(rec);
    EXPECT_EQ(added.slot, 1);
    EXPECT_FALSE(added.refusal);
    EXPECT_EQ(userNames(rec), (QStringList{"admin", "NewUser2"}));
    EXPECT_EQ(rec.users[1].role, 0);
    EXPECT_EQ(fieldText(rec.users[1].password), QString());

    TConfigRecord taken = withUsers({"admin", "NewUser3"});
    EXPECT_EQ(newUserName(taken), QStringLiteral("NewUser3(1)"));
    EXPECT_EQ(addUser(taken).slot, 2);
    EXPECT_EQ(userNames(taken), (QStringList{"admin", "NewUser3", "NewUser3(1)"}));
}

TEST(UsersPageRules, ASeventeenthUserIsRefused)
{
    TConfigRecord rec = testUnit();
    for (int n = 2; n <= kUserSlots; ++n)
        ASSERT_EQ(addUser(rec).slot, n - 1);
    EXPECT_EQ(fieldText(rec.users[15].name), QStringLiteral("NewUser16"));
    const TConfigRecord full = rec;
    const AddResult refused = addUser(rec);
    EXPECT_EQ(refused.slot, -1);
    EXPECT_EQ(refused.refusal, (Refusal{QStringLiteral("Too many users")}));
    EXPECT_TRUE(sameRecord(rec, full));
}

TEST(UsersPageRules, DeletingMovesTheLaterUsersDownAndTheLastUserStays)
{
    TConfigRecord rec = withUsers({"admin", "ops", "night"});
    rec.users[2].outletMask = 0x81;
    EXPECT_EQ(deleteUserQuestion(rec, 1), QStringLiteral("Delete user ops ?"));
    ASSERT_EQ(deleteUser(rec, 1), Check{});
    EXPECT_EQ(rec.version.userCount, 2);
    EXPECT_EQ(userNames(rec), (QStringList{"admin", "night"}));
    EXPECT_EQ(rec.users[1].outletMask, 0x81);
    const TUserRecord zero = zeroed<TUserRecord>();
    EXPECT_EQ(std::memcmp(&rec.users[2], &zero, sizeof zero), 0) << "the last slot in use is zeroed";

    ASSERT_EQ(deleteUser(rec, 0), Check{});
    const TConfigRecord one = rec;
    EXPECT_EQ(deleteUser(rec, 0), (Refusal{QStringLiteral("The last user cannot be deleted")}));
    EXPECT_EQ(deleteUser(rec, 1), notice("No User Selected !"));
    EXPECT_EQ(deleteUser(rec, -1), notice("No User Selected !"));
    EXPECT_TRUE(sameRecord(rec, one));
}

TEST(UsersPageRules, TheSelectorAndItsPseudoEntries)
{
    TConfigRecord rec = withUsers({"admin", "Add User"});
    SelectorItems items = userSelectItems(rec);
    EXPECT_EQ(items.texts, (QStringList{"admin", "Add User", "-", "Add User", "Delete User"}));
    EXPECT_EQ(items.at(1), (SelectorEntry{EntryKind::Name, 1})) << "a user may be named like a pseudo-entry";
    EXPECT_EQ(items.at(2).kind, EntryKind::Separator);
    EXPECT_EQ(items.at(3).kind, EntryKind::Add);
    EXPECT_EQ(items.at(4).kind, EntryKind::Delete);
    EXPECT_EQ(items.at(5).kind, EntryKind::None);
    EXPECT_EQ(items.at(-1).kind, EntryKind::None);
    EXPECT_EQ(items.positionOf(1), 1);
    EXPECT_EQ(items.positionOf(2), -1);

    // The list as shown before an add still means what it shows: the new user's position is its separator.
    ASSERT_EQ(addUser(rec).slot, 2);
    EXPECT_EQ(items.at(2).kind, EntryKind::Separator);
    EXPECT_EQ(userSelectItems(rec).at(2), (SelectorEntry{EntryKind::Name, 2}));

    while (usersInUse(rec) < kUserSlots)
        addUser(rec);
    items = userSelectItems(rec);
    EXPECT_EQ(items.texts.mid(kUserSlots), (QStringList{"-", "Delete User"}));
    EXPECT_EQ(invalidSelectionRefusal(), (Refusal{QStringLiteral("Invalid selection"), true, false}));
}

TEST(UsersPageRules, AUserNameMustBeGivenAndUnique)
{
    TConfigRecord rec = withUsers({"admin", "NewUser2", "NewUser3"});
    const FieldSpec& f = kUserFields.name;
    EXPECT_EQ(typeAndLeave(f, rec, QStringLiteral("NewUser2"), 1), Check{}) << "its own name";
    EXPECT_EQ(typeAndLeave(f, rec, QStringLiteral("newuser2"), 2), Check{}) << "names differ in case";
    EXPECT_EQ(typeAndLeave(f, rec, QStringLiteral("NewUser2"), 2),
              beepStay(QStringLiteral("User NewUser2 already exists\nPlease enter a different user name")));
    EXPECT_EQ(fieldText(rec.users[2].name), QStringLiteral("NewUser2")) << "the refused name stays";
    EXPECT_EQ(typeAndLeave(f, rec, QString(), 2), (Refusal{QStringLiteral("User Name requires a value"), false, true}));

    TConfigRecord alone = withUsers({"admin"});
    EXPECT_EQ(userNameClash(alone, 0, QStringLiteral("admin")), Check{});
}

TEST(UsersPageRules, ThePinIsEmptyOrFourToTenDigitsAndShowsOnlyWithAModem)
{
    TConfigRecord rec = testUnit();
    const FieldSpec& f = kUserFields.pin;
    const Refusal shortPin = beepStay(QStringLiteral("The Pin Number must be between 4 and 10 characters"));
    EXPECT_EQ(typeAndLeave(f, rec, QStringLiteral("123")), shortPin);
    EXPECT_EQ(typeAndLeave(f, rec, QStringLiteral("1234")), Check{});
    EXPECT_EQ(typeAndLeave(f, rec, QStringLiteral("1234567890")), Check{});
    EXPECT_EQ(typeAndLeave(f, rec, QString()), Check{});
    EXPECT_EQ(f.maxLength, 10);
    EXPECT_EQ(f.filter, KeyFilter::Digits);
    EXPECT_TRUE(pinShown(rec));
    EXPECT_FALSE(pinShown(testUnit(kOneInletPlain15A)));
}

TEST(UsersPageRules, ThePageMayBeLeftOnlyWithAPasswordWhileAUserIsSelected)
{
    const Refusal needed{QStringLiteral("Password requires a value"), false, true};
    EXPECT_EQ(usersPageLeaveRefusal(true, QString()), needed);
    EXPECT_EQ(usersPageLeaveRefusal(true, QStringLiteral("kelpo")), Check{});
    EXPECT_EQ(usersPageLeaveRefusal(false, QString()), Check{});
    TConfigRecord rec = testUnit();
    EXPECT_EQ(typeAndLeave(kUserFields.password, rec, QString()), needed);
}

TEST(UsersPageRules, FieldsStoreIntoTheirSlot)
{
    TConfigRecord rec = withUsers({"admin", "ops"});
    const UsersPageFields& u = kUserFields;
    ASSERT_EQ(u.role.change(rec, 1, QStringLiteral("Admin")), Check{});
    ASSERT_EQ(u.email.change(rec, 1, QStringLiteral("ops@example.net")), Check{});
    ASSERT_EQ(u.sendMail.change(rec, 1, QStringLiteral("1")), Check{});
    ASSERT_EQ(u.outletMask.change(rec, 1, QStringLiteral("129")), Check{});
    EXPECT_EQ(rec.users[1].role, 1);
    EXPECT_EQ(fieldText(rec.users[1].email), QStringLiteral("ops@example.net"));
    EXPECT_EQ(rec.users[1].sendMail, 1);
    EXPECT_EQ(rec.users[1].outletMask, 129);
    EXPECT_EQ(u.role.show(rec, 1), QStringLiteral("Admin"));
    EXPECT_EQ(u.role.choicePosition(rec, 1), 1);
    EXPECT_EQ(u.sendMail.show(rec, 1), QStringLiteral("1"));
    EXPECT_EQ(u.outletMask.change(rec, 1, QStringLiteral("256")),
              (Refusal{QStringLiteral("A selection mask must be between 0 and 255")}));
    EXPECT_EQ(rec.users[1].outletMask, 129);
}

TEST(GroupsPageRules, AddingNamesAfterTheOldCountAndReAddingRepeatsAName)
{
    TConfigRecord rec = testUnit();
    EXPECT_EQ(groupSelectItems(rec).texts, (QStringList{"--", "Add Group"}));
    EXPECT_EQ(addGroup(rec).slot, 0);
    EXPECT_EQ(addGroup(rec).slot, 1);
    EXPECT_EQ(groupNames(rec), (QStringList{"NewGroup0", "NewGroup1"}));
    EXPECT_EQ(groupSelectItems(rec).texts, (QStringList{"NewGroup0", "NewGroup1", "--", "Add Group", "Delete Group"}));

    EXPECT_EQ(deleteGroupQuestion(rec, 0), QStringLiteral("Delete group NewGroup0 ?"));
    ASSERT_TRUE(deleteGroup(rec, 0));
    EXPECT_EQ(addGroup(rec).slot, 1);
    EXPECT_EQ(groupNames(rec), (QStringList{"NewGroup1", "NewGroup1"}));
    const Refusal used = beepStay(QStringLiteral("Group NewGroup1 is already used\nPlease select a different one"));
    EXPECT_EQ(kGroupFields.name.leave(rec, 0, QStringLiteral("NewGroup1")), used);
    EXPECT_EQ(kGroupFields.name.leave(rec, 1, QStringLiteral("NewGroup1")), used);
    EXPECT_EQ(typeAndLeave(kGroupFields.name, rec, QString(), 1),
              (Refusal{QStringLiteral("Group Name requires a value"), false, true}));

    while (groupsInUse(rec) < kGroupSlots)
        addGroup(rec);
    EXPECT_EQ(groupSelectItems(rec).texts.mid(kGroupSlots), (QStringList{"--", "Delete Group"}));
    EXPECT_EQ(addGroup(rec).refusal, (Refusal{QStringLiteral("Too many groups")}));
    while (groupsInUse(rec) > 0)
        ASSERT_TRUE(deleteGroup(rec, 0));
    EXPECT_FALSE(deleteGroup(rec, 0));
    EXPECT_EQ(groupSelectItems(rec).texts, (QStringList{"--", "Add Group"}));
    const TGroupRecord zero = zeroed<TGroupRecord>();
    for (const TGroupRecord& g : rec.groups)
        EXPECT_EQ(std::memcmp(&g, &zero, sizeof zero), 0);
}

TEST(SelectionDialogs, MasksBothWays)
{
    EXPECT_EQ(selectedMask({true, false, false, false, false, false, false, true}), 129);
    const BoxChecks oneAndEight = checksOfMask(129);
    EXPECT_EQ(oneAndEight, (BoxChecks{true, false, false, false, false, false, false, true}));
    for (int mask = 0; mask <= 0xFF; ++mask)
        EXPECT_EQ(selectedMask(checksOfMask(static_cast<std::uint8_t>(mask))), mask);
}

TEST(SelectionDialogs, SelectGroupsShowsNamedSlotsAndKeepsTheBitsOfHiddenBoxes)
{
    TConfigRecord rec = testUnit();
    setText(rec.groups[0].name, "Racks");
    setText(rec.groups[2].name, "Lab");
    rec.version.groupCount = 3;
    const std::array<QString, 8> captions = groupBoxCaptions(rec);
    EXPECT_EQ(captions[0], QStringLiteral("Racks"));
    EXPECT_TRUE(captions[1].isEmpty());
    EXPECT_EQ(captions[2], QStringLiteral("Lab"));
    EXPECT_TRUE(captions[7].isEmpty());

    // All groups (255) with Lab cleared: only Lab's bit goes.
    BoxChecks checks = checksOfMask(0xFF);
    checks[2] = false;
    EXPECT_EQ(selectedGroupMask(rec, checks, 0xFF), 0xFB);
    // A stale check on a hidden box adds nothing.
    EXPECT_EQ(selectedGroupMask(rec, {true, true, false, true, false, false, false, false}, 0), 0x01);

    EXPECT_EQ(outletBoxCaptions(rec)[7], QStringLiteral("Outlet8"));
}

TEST(SelectionDialogs, WhatTheButtonsSayInsteadOfOpening)
{
    TConfigRecord rec = testUnit();
    EXPECT_EQ(userOutletsRefusal(-1), notice("No User Selected !"));
    EXPECT_EQ(userOutletsRefusal(0), Check{});
    EXPECT_EQ(userGroupsRefusal(rec, 0), notice("There are no groups to choose from."));
    addGroup(rec);
    EXPECT_EQ(userGroupsRefusal(rec, 0), Check{});
    EXPECT_EQ(userGroupsRefusal(rec, -1), notice("No User Selected !"));

    const SelectorItems items = groupSelectItems(rec);
    EXPECT_EQ(groupOutletsRefusal(items.at(0)), Check{});
    for (int position : {-1, 1, 2, 3})
        EXPECT_EQ(groupOutletsRefusal(items.at(position)), notice("No Group Selected !")) << position;
}

} // namespace
} // namespace relvo
