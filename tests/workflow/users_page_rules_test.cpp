// The Users and Groups pages' rules: selectors and their pseudo-entries, adding, deleting and naming, uniqueness,
// the PIN, the password rule and the masks of the two selection dialogs.
#include "model/text_field.h"
#include "storage/field_text.h"
#include "workflow/page_rules_support.h"
#include "workflow/time_page_rules.h"
#include "workflow/users_page_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace relvo {
namespace {

// A record whose users in use carry the given names.
TConfigRecord withUsers(std::initializer_list<const char*> names)
{
    // Starts from testUnit() and writes the names into slots 0 upward, so the first name replaces
    // what slot 0 held; later slots keep what testUnit() gave them.
    TConfigRecord rec = testUnit();
    int slot = 0;
    for (const char* name : names)
        setText(rec.users[slot++].name, name);
    // The count is set to the number of names given, and the helpers below walk only the slots
    // under that count.
    rec.version.userCount = static_cast<std::uint8_t>(names.size());
    return rec;
}

// Reads names only for slots under usersInUse, so a name left in a slot past the count is not
// returned.
QStringList userNames(const TConfigRecord& rec)
{
    QStringList names;
    for (int slot = 0; slot < usersInUse(rec); ++slot)
        names.append(fieldText(rec.users[slot].name));
    return names;
}

// The same walk for groups, bounded by groupsInUse.
QStringList groupNames(const TConfigRecord& rec)
{
    QStringList names;
    for (int slot = 0; slot < groupsInUse(rec); ++slot)
        names.append(fieldText(rec.groups[slot].name));
    return names;
}

// Builds the refusal that the selection checks give when nothing valid is chosen: the text, both
// flags false and MessageKind::Information.
Refusal notice(const char* text)
{
    return Refusal{QString::fromUtf8(text), false, false, MessageKind::Information};
}

// testUnit() holds the one user admin, so the add lands in slot 1 and takes its name from the new
// count, 2.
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
    // With two users the next name would be NewUser3, which clashes with slot 1, so the suffix (1)
    // is added.
    EXPECT_EQ(newUserName(taken), QStringLiteral("NewUser3(1)"));
    EXPECT_EQ(addUser(taken).slot, 2);
    EXPECT_EQ(userNames(taken), (QStringList{"admin", "NewUser3", "NewUser3(1)"}));
}

TEST(UsersPageRules, ASeventeenthUserIsRefused)
{
    TConfigRecord rec = testUnit();
    // Each pass adds at the next free slot, n - 1, so the loop fills every slot from 1 to
    // kUserSlots - 1 behind admin.
    for (int n = 2; n <= kUserSlots; ++n)
        ASSERT_EQ(addUser(rec).slot, n - 1);
    EXPECT_EQ(fieldText(rec.users[15].name), QStringLiteral("NewUser16"));
    // A copy of the full record, so the test can show that the refused add changes nothing.
    const TConfigRecord full = rec;
    const AddResult refused = addUser(rec);
    EXPECT_EQ(refused.slot, -1);
    EXPECT_EQ(refused.refusal, (Refusal{QStringLiteral("Too many users")}));
    EXPECT_TRUE(sameRecord(rec, full));
}

TEST(UsersPageRules, DeletingMovesTheLaterUsersDownAndTheLastUserStays)
{
    TConfigRecord rec = withUsers({"admin", "ops", "night"});
    // The mask marks night's slot, to show that the whole record moves down with the name and not
    // just its text.
    rec.users[2].outletMask = 0x81;
    EXPECT_EQ(deleteUserQuestion(rec, 1), QStringLiteral("Delete user ops ?"));
    // Deleting slot 1 of three moves night from slot 2 to slot 1 and lowers the count to 2.
    ASSERT_EQ(deleteUser(rec, 1), Check{});
    EXPECT_EQ(rec.version.userCount, 2);
    EXPECT_EQ(userNames(rec), (QStringList{"admin", "night"}));
    EXPECT_EQ(rec.users[1].outletMask, 0x81);
    const TUserRecord zero = zeroed<TUserRecord>();
    EXPECT_EQ(std::memcmp(&rec.users[2], &zero, sizeof zero), 0) << "the last slot in use is zeroed";

    ASSERT_EQ(deleteUser(rec, 0), Check{});
    // After admin is deleted, night is the only user, in slot 0; the copy shows that the three
    // refusals below leave it untouched.
    const TConfigRecord one = rec;
    EXPECT_EQ(deleteUser(rec, 0), (Refusal{QStringLiteral("The last user cannot be deleted")}));
    // Slot 1 is past the one user in use, so it counts as no selection, just as -1 does.
    EXPECT_EQ(deleteUser(rec, 1), notice("No User Selected !"));
    EXPECT_EQ(deleteUser(rec, -1), notice("No User Selected !"));
    EXPECT_TRUE(sameRecord(rec, one));
}

TEST(UsersPageRules, TheSelectorAndItsPseudoEntries)
{
    // The second user is given the same text as the Add pseudo-entry, so the kinds must come from
    // the position and not from the text.
    TConfigRecord rec = withUsers({"admin", "Add User"});
    SelectorItems items = userSelectItems(rec);
    EXPECT_EQ(items.texts, (QStringList{"admin", "Add User", "-", "Add User", "Delete User"}));
    EXPECT_EQ(items.at(1), (SelectorEntry{EntryKind::Name, 1})) << "a user may be named like a pseudo-entry";
    EXPECT_EQ(items.at(2).kind, EntryKind::Separator);
    EXPECT_EQ(items.at(3).kind, EntryKind::Add);
    EXPECT_EQ(items.at(4).kind, EntryKind::Delete);
    // Position 5 is past the list and -1 is before it; both map to None and do not fail.
    EXPECT_EQ(items.at(5).kind, EntryKind::None);
    EXPECT_EQ(items.at(-1).kind, EntryKind::None);
    EXPECT_EQ(items.positionOf(1), 1);
    // Slot 2 has no entry because only two users are in use.
    EXPECT_EQ(items.positionOf(2), -1);

    // The list as shown before an add still means what it shows: the new user's position is its separator.
    ASSERT_EQ(addUser(rec).slot, 2);
    // items was built before the add, so position 2 still reads as its separator; only a list
    // built again shows the new user there.
    EXPECT_EQ(items.at(2).kind, EntryKind::Separator);
    EXPECT_EQ(userSelectItems(rec).at(2), (SelectorEntry{EntryKind::Name, 2}));

    // Once every slot is filled, Add User leaves the selector, and only the separator and Delete
    // User follow the names.
    while (usersInUse(rec) < kUserSlots)
        addUser(rec);
    items = userSelectItems(rec);
    EXPECT_EQ(items.texts.mid(kUserSlots), (QStringList{"-", "Delete User"}));
    // The refusal for an entry that is not a name differs from notice() in its first flag.
    EXPECT_EQ(invalidSelectionRefusal(), (Refusal{QStringLiteral("Invalid selection"), true, false}));
}

TEST(UsersPageRules, AUserNameMustBeGivenAndUnique)
{
    TConfigRecord rec = withUsers({"admin", "NewUser2", "NewUser3"});
    const FieldSpec& f = kUserFields.name;
    // Slot 1 retyping its own name is no clash, because the check passes over the slot being
    // edited.
    EXPECT_EQ(typeAndLeave(f, rec, QStringLiteral("NewUser2"), 1), Check{}) << "its own name";
    // The comparison is case-sensitive, so newuser2 in slot 2 is accepted beside NewUser2 in slot
    // 1.
    EXPECT_EQ(typeAndLeave(f, rec, QStringLiteral("newuser2"), 2), Check{}) << "names differ in case";
    EXPECT_EQ(typeAndLeave(f, rec, QStringLiteral("NewUser2"), 2),
              beepStay(QStringLiteral("User NewUser2 already exists\nPlease enter a different user name")));
    // The slot held NewUser3 before and now holds the typed NewUser2, so typing stores the text
    // before the leave check runs.
    EXPECT_EQ(fieldText(rec.users[2].name), QStringLiteral("NewUser2")) << "the refused name stays";
    EXPECT_EQ(typeAndLeave(f, rec, QString(), 2), (Refusal{QStringLiteral("User Name requires a value"), false, true}));

    TConfigRecord alone = withUsers({"admin"});
    // With one user the only possible match is the slot itself, so no clash is found.
    EXPECT_EQ(userNameClash(alone, 0, QStringLiteral("admin")), Check{});
}

TEST(UsersPageRules, ThePinIsEmptyOrFourToTenDigitsAndShowsOnlyWithAModem)
{
    TConfigRecord rec = testUnit();
    const FieldSpec& f = kUserFields.pin;
    const Refusal shortPin = beepStay(QStringLiteral("The Pin Number must be between 4 and 10 characters"));
    // Three digits is below the lower bound; four and ten digits are the bounds that are accepted,
    // and an empty PIN also passes.
    EXPECT_EQ(typeAndLeave(f, rec, QStringLiteral("123")), shortPin);
    EXPECT_EQ(typeAndLeave(f, rec, QStringLiteral("1234")), Check{});
    EXPECT_EQ(typeAndLeave(f, rec, QStringLiteral("1234567890")), Check{});
    EXPECT_EQ(typeAndLeave(f, rec, QString()), Check{});
    EXPECT_EQ(f.maxLength, 10);
    // The ten-digit cap and the Digits filter are field settings, checked here apart from the
    // leave rule.
    EXPECT_EQ(f.filter, KeyFilter::Digits);
    // pinShown depends on the model given to testUnit(): the default model shows the PIN,
    // kOneInletPlain15A does not.
    EXPECT_TRUE(pinShown(rec));
    EXPECT_FALSE(pinShown(testUnit(kOneInletPlain15A)));
}

TEST(UsersPageRules, ThePageMayBeLeftOnlyWithAPasswordWhileAUserIsSelected)
{
    const Refusal needed{QStringLiteral("Password requires a value"), false, true};
    // The first argument says whether a user is selected; with none selected, an empty password
    // does not block leaving.
    EXPECT_EQ(usersPageLeaveRefusal(true, QString()), needed);
    EXPECT_EQ(usersPageLeaveRefusal(true, QStringLiteral("kelpo")), Check{});
    EXPECT_EQ(usersPageLeaveRefusal(false, QString()), Check{});
    TConfigRecord rec = testUnit();
    // The password field refuses an empty value with the same refusal when it is left.
    EXPECT_EQ(typeAndLeave(kUserFields.password, rec, QString()), needed);
}

TEST(UsersPageRules, FieldsStoreIntoTheirSlot)
{
    TConfigRecord rec = withUsers({"admin", "ops"});
    const UsersPageFields& u = kUserFields;
    // Each change turns text into the slot's value: the role's shown text Admin is stored as 1,
    // and the flag and the mask are stored as numbers.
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
    // 256 does not fit the eight-bit mask, so it is refused and the stored 129 is kept.
    EXPECT_EQ(u.outletMask.change(rec, 1, QStringLiteral("256")),
              (Refusal{QStringLiteral("A selection mask must be between 0 and 255")}));
    EXPECT_EQ(rec.users[1].outletMask, 129);
}

TEST(GroupsPageRules, AddingNamesAfterTheOldCountAndReAddingRepeatsAName)
{
    TConfigRecord rec = testUnit();
    // With no groups the selector offers no Delete Group, only the separator and Add Group.
    EXPECT_EQ(groupSelectItems(rec).texts, (QStringList{"--", "Add Group"}));
    // A new group is named after the count before the add: NewGroup0 first, then NewGroup1.
    EXPECT_EQ(addGroup(rec).slot, 0);
    EXPECT_EQ(addGroup(rec).slot, 1);
    EXPECT_EQ(groupNames(rec), (QStringList{"NewGroup0", "NewGroup1"}));
    EXPECT_EQ(groupSelectItems(rec).texts, (QStringList{"NewGroup0", "NewGroup1", "--", "Add Group", "Delete Group"}));

    EXPECT_EQ(deleteGroupQuestion(rec, 0), QStringLiteral("Delete group NewGroup0 ?"));
    ASSERT_EQ(deleteGroup(rec, 0), Check{});
    // After NewGroup0 is deleted, NewGroup1 sits in slot 0 and the count is 1, so the add goes to
    // slot 1 and repeats the name NewGroup1.
    EXPECT_EQ(addGroup(rec).slot, 1);
    EXPECT_EQ(groupNames(rec), (QStringList{"NewGroup1", "NewGroup1"}));
    const Refusal used = beepStay(QStringLiteral("Group NewGroup1 is already used\nPlease select a different one"));
    // A duplicate group name is refused from either slot that holds it.
    EXPECT_EQ(kGroupFields.name.leave(rec, 0, QStringLiteral("NewGroup1")), used);
    EXPECT_EQ(kGroupFields.name.leave(rec, 1, QStringLiteral("NewGroup1")), used);
    EXPECT_EQ(typeAndLeave(kGroupFields.name, rec, QString(), 1),
              (Refusal{QStringLiteral("Group Name requires a value"), false, true}));

    while (groupsInUse(rec) < kGroupSlots)
        addGroup(rec);
    // When every slot is full, the selector drops Add Group, as the users' selector does.
    EXPECT_EQ(groupSelectItems(rec).texts.mid(kGroupSlots), (QStringList{"--", "Delete Group"}));
    EXPECT_EQ(addGroup(rec).refusal, (Refusal{QStringLiteral("Too many groups")}));
    // Slot 0 is deleted until no group is left; after that every group slot, not only those once
    // in use, must be all zero.
    while (groupsInUse(rec) > 0)
        ASSERT_EQ(deleteGroup(rec, 0), Check{});
    EXPECT_EQ(deleteGroup(rec, 0), notice("No Group Selected !"));
    EXPECT_EQ(groupSelectItems(rec).texts, (QStringList{"--", "Add Group"}));
    const TGroupRecord zero = zeroed<TGroupRecord>();
    for (const TGroupRecord& g : rec.groups)
        EXPECT_EQ(std::memcmp(&g, &zero, sizeof zero), 0);
}

// Groups in use with these names (an empty one: a slot in use without a name, as a file may hold), one AutoPing
// rule and one timed event aimed at each named group, an AutoPing rule and an event aimed at outlet 3, a rule aimed
// at nothing, and four users: every group, all groups (255), none, and every other slot.
TConfigRecord withGroupsInUse(const QStringList& names)
{
    // The groups are written first so that targetList lists them; the loop then aims one rule and
    // one event at each listed position past the outlets.
    TConfigRecord rec = testUnit();
    for (int slot = 0; slot < names.size(); ++slot)
        setFieldText(rec.groups[slot].name, names[slot]);
    rec.version.groupCount = static_cast<std::uint8_t>(names.size());
    const TargetList list = targetList(rec);
    int rule = 0;
    int event = 0;
    // Positions below kOutletCount are outlets, so group entries start at kOutletCount, and rule n
    // and event n share one position.
    for (int position = kOutletCount; position < list.texts.size(); ++position) {
        rec.autoPing[rule++].applyTo = static_cast<std::int16_t>(position);
        setText(rec.events[event].name, "Event" + std::to_string(event));
        rec.events[event++].applyTo = static_cast<std::uint8_t>(position);
    }
    // After the group entries come one rule on position 2, one rule on -1 and one event on
    // position 2, so some targets lie outside the groups.
    rec.autoPing[rule++].applyTo = 2;
    rec.autoPing[rule].applyTo = -1;
    setText(rec.events[event].name, "Outlet event");
    rec.events[event].applyTo = 2;
    rec.version.userCount = 4;
    for (int user = 1; user < 4; ++user)
        setText(rec.users[user].name, "user" + std::to_string(user));
    // User 0 gets one bit for each group in use: five names give (1 << 5) - 1 = 0x1F.
    rec.users[0].groupMask = static_cast<std::uint8_t>((1U << names.size()) - 1U);
    rec.users[1].groupMask = 0xFF;
    rec.users[2].groupMask = 0;
    // 0x55 sets bits 0, 2, 4 and 6, which includes slots past the groups in use.
    rec.users[3].groupMask = 0x55;
    return rec;
}

// What each AutoPing rule and event acts on, by the names the target list shows ("" for nothing).
QStringList ruleTargets(const TConfigRecord& rec)
{
    QStringList targets;
    for (const TAutoPingEntry& rule : rec.autoPing)
        targets << targetText(rec, rule.applyTo);
    return targets;
}
QStringList eventTargets(const TConfigRecord& rec)
{
    QStringList targets;
    // Only events in use are listed, each as its name, a colon and its target text.
    for (int event = 0; event < kTimedEvents; ++event)
        if (eventInUse(rec, event))
            targets << fieldText(rec.events[event].name) + QStringLiteral(": ") +
                           targetText(rec, rec.events[event].applyTo);
    return targets;
}

// The groups in use a user may switch, by name ("all" for 255).
QStringList userGroups(const TConfigRecord& rec, int user)
{
    // 0xFF is checked first because it stands for all groups and is not read as eight separate
    // slots.
    if (rec.users[user].groupMask == 0xFF)
        return {QStringLiteral("all")};
    QStringList names;
    // Bits for slots at or past groupsInUse are not reported, though they stay in the mask.
    for (int slot = 0; slot < groupsInUse(rec); ++slot)
        if (rec.users[user].groupMask & (1U << slot))
            names << QStringLiteral("%1:%2").arg(slot).arg(fieldText(rec.groups[slot].name));
    return names;
}

TEST(GroupsPageRules, DeletingAGroupKeepsWhatActsOnTheOtherGroupsAndLeavesItsRulesWithNothing)
{
    // The cases cover the first, middle and last slot, an unnamed slot in use, and a lone group.
    const struct Case {
        QStringList names;
        int slot;
        const char* what;
    } cases[] = {
        {{"A", "B", "C", "D", "E"}, 0, "first, named groups after it"},
        {{"A", "B", "C", "D", "E"}, 2, "middle"},
        {{"A", "B", "C", "D", "E"}, 4, "last, no group after it"},
        {{"A", "", "C", "D"}, 0, "first, an unnamed slot after it"},
        {{"A", "", "C", "D"}, 1, "the unnamed slot itself"},
        {{"A", "", "C", "D"}, 3, "last, after an unnamed slot"},
        {{"A"}, 0, "the only group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TConfigRecord rec = withGroupsInUse(c.names);
        // This is empty in the unnamed case, which then matches no target text and so has no rule
        // or event to clear.
        const QString deleted = c.names[c.slot];
        // The rules on the deleted group are named by their targets' texts before; the events are moved off it
        // first (a group with an event on it stays, tested below).
        for (int event = 0; event < kTimedEvents; ++event)
            if (eventInUse(rec, event) && !deleted.isEmpty() &&
                targetText(rec, rec.events[event].applyTo) == QStringLiteral("G - ") + deleted)
                rec.events[event].applyTo = 0;
        // Not const, because the deleted group's entries are blanked below to give what the rules
        // should show afterwards.
        QStringList rulesBefore = ruleTargets(rec);
        const QStringList eventsBefore = eventTargets(rec);
        QList<QStringList> usersBefore;
        for (int user = 0; user < 4; ++user)
            usersBefore << userGroups(rec, user);

        ASSERT_EQ(deleteGroup(rec, c.slot), Check{});

        EXPECT_EQ(groupsInUse(rec), c.names.size() - 1);
        // Each AutoPing rule acts on the same group as before; the deleted group's rule on nothing.
        for (QString& target : rulesBefore)
            if (!deleted.isEmpty() && target == QStringLiteral("G - ") + deleted)
                target.clear();
        EXPECT_EQ(ruleTargets(rec), rulesBefore);
        // An empty expected target must be exactly -1, the value for nothing, and not some other
        // index that happens to show no text.
        for (int rule = 0; rule < kAutoPingEntries; ++rule) {
            if (rulesBefore[rule].isEmpty()) {
                EXPECT_EQ(std::int16_t{rec.autoPing[rule].applyTo}, -1) << "rule " << rule;
            }
        }
        // The events must be unchanged, since none acts on the deleted group any more and the
        // others keep their group by name.
        EXPECT_EQ(eventTargets(rec), eventsBefore);
        // Each user keeps the same groups by name (in their new slots), less the deleted one; all stays all.
        for (int user = 0; user < 4; ++user) {
            QStringList expected;
            for (const QString& held : usersBefore[user]) {
                if (held == u"all") {
                    expected << held;
                    continue;
                }
                // The slot is the number before the colon, and slots above the deleted one drop by
                // one: deleting slot 2 of A to E turns 3:D into 2:D and drops 2:C.
                const int slot = held.section(u':', 0, 0).toInt();
                if (slot == c.slot)
                    continue;
                expected << QStringLiteral("%1:%2").arg(slot > c.slot ? slot - 1 : slot).arg(held.section(u':', 1));
            }
            EXPECT_EQ(userGroups(rec, user), expected) << "user " << user;
        }
    }
}

TEST(GroupsPageRules, DeletingAGroupMovesTheNumbersDown)
{
    // Groups A, B, C; rules on B (9) and C (10), a user of B and C (bits 1 and 2): deleting A moves each down one.
    TConfigRecord rec = withGroupsInUse({"A", "B", "C"});
    // Event 0 was on A, and a group that an event acts on cannot be deleted, so the event is moved
    // to position 0 first.
    rec.events[0].applyTo = 0; // off A
    rec.users[0].groupMask = 0b110;
    ASSERT_EQ(deleteGroup(rec, 0), Check{});
    // A, B and C sit at positions 8, 9 and 10: rule 0 on A goes to -1, rule 1 goes from 9 to 8 and
    // rule 2 goes from 10 to 9.
    EXPECT_EQ(std::int16_t{rec.autoPing[0].applyTo}, -1);
    EXPECT_EQ(std::int16_t{rec.autoPing[1].applyTo}, 8);
    EXPECT_EQ(std::int16_t{rec.autoPing[2].applyTo}, 9);
    EXPECT_EQ(rec.events[1].applyTo, 8);
    EXPECT_EQ(rec.events[2].applyTo, 9);
    // Bits 1 and 2 (B and C) shift down to bits 0 and 1, so 0b110 becomes 0b11.
    EXPECT_EQ(rec.users[0].groupMask, 0b11);
    // 0x55 holds A and C of the three (and bits of free slots, which move with them): C is slot 1 now, A is gone.
    EXPECT_EQ(rec.users[3].groupMask, 0x2A);
}

TEST(GroupsPageRules, ANamedSlotPastTheGroupsInUseStaysWhereItIsAndKeepsItsRules)
{
    // A file may name a slot past groupCount; the target list shows it, and the deletion does not move it.
    TConfigRecord rec = withGroupsInUse({"A", "B"});
    // Slot 5 is past groupCount 2 but has a name, so the target list shows it after A and B.
    setText(rec.groups[5].name, "Stale");
    rec.autoPing[7].applyTo = 10; // A 8, B 9, Stale 10
    ASSERT_EQ(targetText(rec, 10), QStringLiteral("G - Stale"));
    rec.events[0].applyTo = 0; // off A
    ASSERT_EQ(deleteGroup(rec, 0), Check{});
    EXPECT_EQ(fieldText(rec.groups[5].name), QStringLiteral("Stale"));
    // Deleting A lowers each later position by one, so Stale's rule goes from 10 to 9 while the
    // slot itself stays at 5.
    EXPECT_EQ(std::int16_t{rec.autoPing[7].applyTo}, 9);
    EXPECT_EQ(targetText(rec, rec.autoPing[7].applyTo), QStringLiteral("G - Stale"));
}

TEST(GroupsPageRules, AGroupATimedEventActsOnStaysAndTheQuestionNamesTheRulesThatWillActOnNothing)
{
    TConfigRecord rec = withGroupsInUse({"Racks", "Lab", "Phones"});
    // Lab: AutoPing rule 2 (slot 1) and the event "Event1" act on it.
    const TConfigRecord before = rec;
    // Event1 sits at position 9, Lab's, because of withGroupsInUse, so the refusal names that
    // event.
    const Refusal oneEvent{
        QStringLiteral("Group Lab cannot be deleted: the timed event Event1 acts on it\nGive it another target first")};
    EXPECT_EQ(deleteGroupRefusal(rec, 1), oneEvent);
    // deleteGroup gives the same refusal as deleteGroupRefusal.
    EXPECT_EQ(deleteGroup(rec, 1), oneEvent);
    EXPECT_TRUE(sameRecord(rec, before)) << "a refused deletion changes nothing";

    // With two events on the group, the message switches to the plural form and joins both names
    // with "and".
    rec.events[0].applyTo = 9; // Racks' event moves to Lab too
    EXPECT_EQ(deleteGroup(rec, 1),
              (Refusal{QStringLiteral("Group Lab cannot be deleted: the timed events Event0 and Event1 act on it\n"
                                      "Give them other targets first")}));
    // A free event slot aimed at the group is no event: it does not keep the group.
    rec.events[0].applyTo = 8;
    // Clearing the name takes event 1 out of use, and event 0 is back on Racks, so no event acts
    // on Lab.
    setText(rec.events[1].name, "");
    EXPECT_EQ(deleteGroupRefusal(rec, 1), Check{});

    rec.autoPing[6].applyTo = 9;
    // groupTargets counts rules from zero, while the question counts them from one, so 1 and 6
    // become 2 and 7.
    EXPECT_EQ(groupTargets(rec, 1).autoPingRules, (QList<int>{1, 6}));
    EXPECT_EQ(deleteGroupQuestion(rec, 1),
              QStringLiteral("Delete group Lab ?\nAutoPing rules 2 and 7 act on this group and will act on nothing."));
    EXPECT_EQ(deleteGroupNote(rec, 0), QStringLiteral("AutoPing rule 1 acts on this group and will act on nothing."));
    // Aiming rule 0 at position 3, an outlet, leaves no rule on Racks, so the note is empty and
    // the question is plain.
    rec.autoPing[0].applyTo = 3;
    EXPECT_EQ(deleteGroupNote(rec, 0), QString());
    EXPECT_EQ(deleteGroupQuestion(rec, 0), QStringLiteral("Delete group Racks ?"));
    // Slot 5 is past the three groups in use, so it counts as no selection.
    EXPECT_EQ(deleteGroupRefusal(rec, 5), notice("No Group Selected !"));
}

TEST(SelectionDialogs, MasksBothWays)
{
    // Box i maps to bit i, so boxes one and eight give 1 + 128 = 129.
    EXPECT_EQ(selectedMask({true, false, false, false, false, false, false, true}), 129);
    const BoxChecks oneAndEight = checksOfMask(129);
    EXPECT_EQ(oneAndEight, (BoxChecks{true, false, false, false, false, false, false, true}));
    // The round trip is checked for every eight-bit value.
    for (int mask = 0; mask <= 0xFF; ++mask)
        EXPECT_EQ(selectedMask(checksOfMask(static_cast<std::uint8_t>(mask))), mask);
}

TEST(SelectionDialogs, SelectGroupsShowsNamedSlotsAndKeepsTheBitsOfHiddenBoxes)
{
    TConfigRecord rec = testUnit();
    // Slot 1 stays unnamed inside groupCount 3, to show that a slot in use without a name gets no
    // caption.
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
    // Lab is box 2, so clearing it takes bit 2 off 0xFF to give 0xFB, while boxes with no caption
    // keep their bits from the old mask.
    EXPECT_EQ(selectedGroupMask(rec, checks, 0xFF), 0xFB);
    // A stale check on a hidden box adds nothing.
    EXPECT_EQ(selectedGroupMask(rec, {true, true, false, true, false, false, false, false}, 0), 0x01);

    // Box 7 is captioned Outlet8, so outlet captions count from one.
    EXPECT_EQ(outletBoxCaptions(rec)[7], QStringLiteral("Outlet8"));
}

TEST(SelectionDialogs, WhatTheButtonsSayInsteadOfOpening)
{
    TConfigRecord rec = testUnit();
    // Outlets can be chosen for user 0; only -1 is refused.
    EXPECT_EQ(userOutletsRefusal(-1), notice("No User Selected !"));
    EXPECT_EQ(userOutletsRefusal(0), Check{});
    // The groups button is refused while no group is in use, even when a user is selected.
    EXPECT_EQ(userGroupsRefusal(rec, 0), notice("There are no groups to choose from."));
    addGroup(rec);
    EXPECT_EQ(userGroupsRefusal(rec, 0), Check{});
    EXPECT_EQ(userGroupsRefusal(rec, -1), notice("No User Selected !"));

    // With one group the items are its name, the separator, Add Group and Delete Group, so only
    // position 0 is a group and positions -1, 1, 2 and 3 are refused.
    const SelectorItems items = groupSelectItems(rec);
    EXPECT_EQ(groupOutletsRefusal(items.at(0)), Check{});
    for (int position : {-1, 1, 2, 3})
        EXPECT_EQ(groupOutletsRefusal(items.at(position)), notice("No Group Selected !")) << position;
}

} // namespace
} // namespace relvo
