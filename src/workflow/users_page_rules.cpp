/*
 * Holds the rules of the Users and Groups pages, all working on one TConfigRecord. The slots in
 * use are the first userCount or groupCount entries of each table, capped at the table size.
 * Adding writes slot n and raises the count. Deleting first asks the matching refusal check, so a
 * refused delete changes nothing; otherwise later slots move down, the last used slot is zeroed
 * and the count drops. Deleting a group then carries every reference to a group along: user group
 * masks and the targets of AutoPing rules and timed events. Those targets are found by comparing
 * target lists taken before and after the removal.
 */
#include "workflow/users_page_rules.h"

#include "model/zeroed.h"
#include "protocol/unit_messages.h"
#include "storage/field_text.h"
#include "workflow/time_page_rules.h"

#include <algorithm>

namespace relvo {

namespace {

const QString kUserNameLabel = QStringLiteral("User Name");
const QString kPasswordLabel = QStringLiteral("Password");
const QString kGroupNameLabel = QStringLiteral("Group Name");
const QString kPinText = QStringLiteral("The Pin Number must be between 4 and 10 characters");
// %1 is the typed name; the line break splits the message box into two lines, and problemLines
// joins them with a space.
const QString kUserExistsText = QStringLiteral("User %1 already exists\nPlease enter a different user name");
const QString kGroupUsedText = QStringLiteral("Group %1 is already used\nPlease select a different one");
const QString kUserSeparator = QStringLiteral("-");
const QString kAddUser = QStringLiteral("Add User");
const QString kDeleteUser = QStringLiteral("Delete User");
const QString kGroupSeparator = QStringLiteral("--");
const QString kAddGroup = QStringLiteral("Add Group");
const QString kDeleteGroup = QStringLiteral("Delete Group");
const QString kInvalidSelectionText = QStringLiteral("Invalid selection");
const QString kTooManyUsersText = QStringLiteral("Too many users");
const QString kTooManyGroupsText = QStringLiteral("Too many groups");
const QString kLastUserText = QStringLiteral("The last user cannot be deleted");
const QString kNewUserName = QStringLiteral("NewUser%1");
const QString kNewUserSecondName = QStringLiteral("NewUser%1(1)");
const QString kNewGroupName = QStringLiteral("NewGroup%1");
const QString kDeleteUserQuestion = QStringLiteral("Delete user %1 ?");
const QString kDeleteGroupQuestion = QStringLiteral("Delete group %1 ?");
const QString kNoUserText = QStringLiteral("No User Selected !");
const QString kNoGroupsText = QStringLiteral("There are no groups to choose from.");
const QString kNoGroupText = QStringLiteral("No Group Selected !");
const QString kMaskRangeText = QStringLiteral("A selection mask must be between 0 and 255");
// %1 takes rule numbers already joined by joinedWithAnd, one number for the singular text and
// several for the plural one.
const QString kGroupRuleNote = QStringLiteral("AutoPing rule %1 acts on this group and will act on nothing.");
const QString kGroupRulesNote = QStringLiteral("AutoPing rules %1 act on this group and will act on nothing.");
const QString kGroupEventRefusal =
    QStringLiteral("Group %1 cannot be deleted: the timed event %2 acts on it\nGive it another target first");
const QString kGroupEventsRefusal =
    QStringLiteral("Group %1 cannot be deleted: the timed events %2 act on it\nGive them other targets first");

// Only a lower bound is checked here; the upper bound of 10 comes from the pin field's maxLength
// and its digits-only key filter.
constexpr int kMinPinLength = 4;
// A user's group mask of 255 means every group, whatever groups there are.
constexpr std::uint8_t kAllGroups = 0xFF;
// The target value of an AutoPing rule that acts on nothing.
constexpr std::int16_t kNoAutoPingTarget = -1;

// Builds an information box rather than a refusal with the default kind; both flags are false,
// where pinCheck and the name clashes pass true.
Refusal notice(const QString& message)
{
    return Refusal{message, false, false, MessageKind::Information};
}

// A mask typed as a number (relvoctl): 0 to 255, since the dialogs can give nothing else.
template <typename Store> Check storeMask(const QString& text, Store store)
{
    // A conversion refusal is passed on unchanged. A text that converts to no value and no refusal
    // stores nothing and passes. "256" is refused with the range text, and "129" stores 129.
    const Converted<std::int32_t> c = convertInteger(text);
    if (c.refusal)
        return c.refusal;
    if (c.value && (*c.value < 0 || *c.value > 0xFF))
        return Refusal{kMaskRangeText};
    if (c.value)
        store(atWidth<std::uint8_t>(*c.value));
    return {};
}

Check pinCheck(const QString& text)
{
    // An empty pin passes, "123" is refused and "1234" passes.
    if (!text.isEmpty() && text.size() < kMinPinLength)
        return Refusal{kPinText, true, true};
    return {};
}

// Whether any of the first count entries of table other than skip holds name exactly.
template <typename Slot, std::size_t N> bool nameTaken(const Slot (&table)[N], int count, int skip, const QString& name)
{
    // skip is a slot to leave out; -1 leaves out none. Names are compared exactly, so "Ops" and
    // "ops" do not clash.
    for (int j = 0; j < count; ++j)
        if (j != skip && fieldText(table[j].name) == name)
            return true;
    return false;
}

// Removes slot from the first count entries of table: the later ones move down and the last one in use becomes zero.
template <typename Slot, std::size_t N> void removeSlot(Slot (&table)[N], int count, int slot)
{
    // Needs 0 <= slot < count <= N. With count 4 and slot 1, entries 2 and 3 move to 1 and 2, and
    // entry 3 is zeroed, so a freed slot never keeps the old data.
    std::copy(table + slot + 1, table + count, table + slot);
    zeroFill(table[count - 1]);
}

template <typename Slot, std::size_t N> QList<SlotName> namesInUse(const Slot (&table)[N], int count)
{
    QList<SlotName> names;
    // Each name keeps its slot number, so the selector can map a chosen entry back to its slot.
    for (int j = 0; j < count; ++j)
        names.append({j, fieldText(table[j].name)});
    return names;
}

bool userInUse(const TConfigRecord& rec, int slot)
{
    // A slot of -1, or one at or above the count, is not in use, so delete and question calls are
    // harmless for no selection.
    return slot >= 0 && slot < usersInUse(rec);
}

bool groupInUse(const TConfigRecord& rec, int slot)
{
    return slot >= 0 && slot < groupsInUse(rec);
}

// A user's group bits after group slot `removed` is gone: the bits above it move down one.
std::uint8_t maskWithoutSlot(std::uint8_t mask, int removed)
{
    // 255 means every group and stays so. Example, removing slot 2 from 45 (bits 0, 2, 3, 5):
    // below is 1, above is (45 >> 3) << 2 = 20, and the result is 21 (bits 0, 2, 4). Bit 2 is
    // dropped, and bits 3 and 5 move down to 2 and 4.
    if (mask == kAllGroups)
        return mask;
    const unsigned below = mask & ((1U << removed) - 1U);
    const unsigned above = (static_cast<unsigned>(mask) >> (removed + 1)) << removed;
    return static_cast<std::uint8_t>(below | above);
}

// Where a stored target points once the group slots in use (count before the deletion) have moved down over slot
// `removed`: the same outlet or group, or nothing (-1) for the deleted group. A value that pointed at nothing before
// stays as it was.
int movedTarget(int stored, const TargetList& before, const TargetList& after, int removed, int count)
{
    // A value that the before list does not hold is kept as stored.
    const int position = before.positionOf(stored);
    if (position < 0)
        return stored;
    const TargetEntry entry = before.entries[position];
    // Entries that are not groups keep their stored value.
    if (entry.groupSlot < 0)
        return stored;
    if (entry.groupSlot == removed)
        return kNoAutoPingTarget;
    // Only group slots between the removed one and the old count move down by one. Example: with
    // count 4 and slot 1 removed, a target on group 3 now looks for group 2 in the after list. If
    // the after list does not hold it, the stored value is kept.
    const bool moved = entry.groupSlot > removed && entry.groupSlot < count;
    const int slotNow = moved ? entry.groupSlot - 1 : entry.groupSlot;
    const int now = static_cast<int>(after.entries.indexOf(TargetEntry{-1, slotNow}));
    return now >= 0 ? now : stored;
}

} // namespace

int usersInUse(const TConfigRecord& rec)
{
    // A userCount above kUserSlots counts as every slot, so loops over users never index past the
    // table.
    return std::min<int>(rec.version.userCount, kUserSlots);
}

int groupsInUse(const TConfigRecord& rec)
{
    return std::min<int>(rec.version.groupCount, kGroupSlots);
}

bool pinShown(const TConfigRecord& rec)
{
    // Only a stored 1 shows the PIN; any other value hides it.
    return rec.version.hasModem == 1;
}

// Each lambda indexes users[i] with no range check, so callers pass a slot in use. changeFn stores
// the typed text. The checks a field needs run in its leaveFn, when the field is left.
const UsersPageFields kUserFields{
    .name = {.section = "users",
             .name = "name",
             .control = "UserName",
             .kind = FieldKind::Text,
             .maxLength = 20,
             .showFn = [](const TConfigRecord& r, int i) { return fieldText(r.users[i].name); },
             .changeFn = [](TConfigRecord& r, int i, const QString& t) -> Check {
                 // setFieldText writes into the fixed-size record field; the field's maxLength
                 // bounds what can be typed.
                 setFieldText(r.users[i].name, t);
                 return {};
             },
             .leaveFn =
                 [](const TConfigRecord& r, int i, const QString& t) {
                     // Emptiness is checked first, so an empty name gets "requires a value" rather
                     // than a clash with another empty name.
                     const Check empty = requireValue(kUserNameLabel, t);
                     return empty ? empty : userNameClash(r, i, t);
                 }},
    .outletMask = {.section = "users",
                   .name = "outletMask",
                   .control = "Button5",
                   .kind = FieldKind::Mask,
                   .showFn = [](const TConfigRecord& r, int i) { return decimalText(r.users[i].outletMask); },
                   .changeFn =
                       [](TConfigRecord& r, int i, const QString& t) {
                           // The mask arrives as a decimal text (from relvoctl or a dialog's
                           // result) and is range-checked by storeMask before it is stored.
                           return storeMask(t, [&r, i](std::uint8_t m) { r.users[i].outletMask = m; });
                       }},
    .groupMask = {.section = "users",
                  .name = "groupMask",
                  .control = "selectGroupBTN",
                  .kind = FieldKind::Mask,
                  .showFn = [](const TConfigRecord& r, int i) { return decimalText(r.users[i].groupMask); },
                  .changeFn =
                      [](TConfigRecord& r, int i, const QString& t) {
                          return storeMask(t, [&r, i](std::uint8_t m) { r.users[i].groupMask = m; });
                      }},
    .role = {.section = "users",
             .name = "role",
             .control = "userRole",
             .kind = FieldKind::Choice,
             .choices = kRoleChoices,
             .showFn = [](const TConfigRecord& r, int i) { return choiceText(kRoleChoices, r.users[i].role); },
             .changeFn =
                 [](TConfigRecord& r, int i, const QString& t) {
                     // The record keeps the list value: "User" stores 0 and "Admin" stores 1.
                     return storeChoice(kRoleChoices, t,
                                        [&r, i](std::int64_t v) { r.users[i].role = atWidth<std::uint8_t>(v); });
                 }},
    .password = {
        .section = "users",
        .name = "password",
        .control = "userPassword",
        .kind = FieldKind::Text,
        .maxLength = 20,
        .showFn = [](const TConfigRecord& r, int i) { return fieldText(r.users[i].password); },
        .changeFn = [](TConfigRecord& r, int i, const QString& t) -> Check {
            setFieldText(r.users[i].password, t);
            return {};
        },
        .leaveFn = [](const TConfigRecord&, int, const QString& t) { return requireValue(kPasswordLabel, t); }},
    .email = {.section = "users",
              .name = "email",
              .control = "userEmail",
              .kind = FieldKind::Text,
              .maxLength = 64,
              .showFn = [](const TConfigRecord& r, int i) { return fieldText(r.users[i].email); },
              .changeFn = [](TConfigRecord& r, int i, const QString& t) -> Check {
                  setFieldText(r.users[i].email, t);
                  return {};
              }},
    .sendMail = {.section = "users",
                 .name = "sendMail",
                 .control = "userSendMail",
                 .kind = FieldKind::Flag,
                 .choices = kFlagChoices,
                 .showFn = [](const TConfigRecord& r, int i) { return decimalText(r.users[i].sendMail == 1); },
                 .changeFn =
                     [](TConfigRecord& r, int i, const QString& t) {
                         // Stores the list value of kFlagChoices. The showFn above shows 1 only
                         // for a stored 1, so a stored 2 would read as 0.
                         return storeChoice(kFlagChoices, t, [&r, i](std::int64_t v) {
                             r.users[i].sendMail = atWidth<std::uint8_t>(v);
                         });
                     }},
    .pin = {.section = "users",
            .name = "pin",
            .control = "userPin",
            .kind = FieldKind::Text,
            .maxLength = 10,
            .filter = KeyFilter::Digits,
            .showFn = [](const TConfigRecord& r, int i) { return fieldText(r.users[i].pin); },
            .changeFn = [](TConfigRecord& r, int i, const QString& t) -> Check {
                // No length check happens on change; pinCheck runs on leave, and an empty pin is
                // allowed.
                setFieldText(r.users[i].pin, t);
                return {};
            },
            .leaveFn = [](const TConfigRecord&, int, const QString& t) { return pinCheck(t); },
            .shownFn = pinShown},
    .index = {.section = "users",
              .name = "index",
              .kind = FieldKind::Number,
              .showFn = [](const TConfigRecord& r, int i) { return decimalText(r.users[i].index); }},
};

// Group names are made unique the same way as user names, through groupNameClash in leaveFn.
const GroupsPageFields kGroupFields{
    .name = {.section = "groups",
             .name = "name",
             .control = "groupName",
             .kind = FieldKind::Text,
             .maxLength = 20,
             .showFn = [](const TConfigRecord& r, int i) { return fieldText(r.groups[i].name); },
             .changeFn = [](TConfigRecord& r, int i, const QString& t) -> Check {
                 setFieldText(r.groups[i].name, t);
                 return {};
             },
             .leaveFn =
                 [](const TConfigRecord& r, int i, const QString& t) {
                     const Check empty = requireValue(kGroupNameLabel, t);
                     // The same order as for users: an empty name is reported before any clash.
                     return empty ? empty : groupNameClash(r, i, t);
                 }},
    .outletMask = {.section = "groups",
                   .name = "outletMask",
                   .control = "groupSelectOutletBTN",
                   .kind = FieldKind::Mask,
                   .showFn = [](const TConfigRecord& r, int i) { return decimalText(r.groups[i].outletMask); },
                   .changeFn =
                       [](TConfigRecord& r, int i, const QString& t) {
                           return storeMask(t, [&r, i](std::uint8_t m) { r.groups[i].outletMask = m; });
                       }},
};

std::span<const FieldSpec* const> usersPageFields()
{
    // The array is static, so the returned span stays valid for the whole program. The order is
    // the page's field order, with index last.
    static const FieldSpec* const fields[] = {&kUserFields.name,     &kUserFields.outletMask, &kUserFields.groupMask,
                                              &kUserFields.role,     &kUserFields.password,   &kUserFields.email,
                                              &kUserFields.sendMail, &kUserFields.pin,        &kUserFields.index};
    return fields;
}

std::span<const FieldSpec* const> groupsPageFields()
{
    static const FieldSpec* const fields[] = {&kGroupFields.name, &kGroupFields.outletMask};
    return fields;
}

SelectorItems userSelectItems(const TConfigRecord& rec)
{
    const int n = usersInUse(rec);
    // "Delete User" is always offered; deleteUserRefusal handles the last user.
    return selectorItems(namesInUse(rec.users, n), kUserSeparator, kAddUser, n < kUserSlots, kDeleteUser, true);
}

SelectorItems groupSelectItems(const TConfigRecord& rec)
{
    const int n = groupsInUse(rec);
    // "Add Group" is offered below kGroupSlots, and "Delete Group" only while at least one group
    // exists.
    return selectorItems(namesInUse(rec.groups, n), kGroupSeparator, kAddGroup, n<kGroupSlots, kDeleteGroup, n> 0);
}

Refusal invalidSelectionRefusal()
{
    return Refusal{kInvalidSelectionText, true, false};
}

QString newUserName(const TConfigRecord& rec)
{
    const int n = usersInUse(rec);
    // The number is the count after the add: with 3 users the new name is NewUser4. If a user
    // already has that name the result is NewUser4(1), which is not itself tested.
    const QString name = kNewUserName.arg(n + 1);
    return nameTaken(rec.users, n, -1, name) ? kNewUserSecondName.arg(n + 1) : name;
}

AddResult addUser(TConfigRecord& rec)
{
    const int n = usersInUse(rec);
    if (n >= kUserSlots)
        return {-1, Refusal{kTooManyUsersText}};
    // The slot's other fields are left as they are; a slot freed by deleteUser was zeroed by
    // removeSlot.
    setFieldText(rec.users[n].name, newUserName(rec));
    // n + 1 is at most kUserSlots here, so the narrowing cast keeps the value.
    rec.version.userCount = static_cast<std::uint8_t>(n + 1);
    return {n, {}};
}

QString deleteUserQuestion(const TConfigRecord& rec, int slot)
{
    // A slot not in use gives the question with an empty name.
    return kDeleteUserQuestion.arg(userInUse(rec, slot) ? fieldText(rec.users[slot].name) : QString());
}

Check deleteUserRefusal(const TConfigRecord& rec, int slot)
{
    if (!userInUse(rec, slot))
        return notice(kNoUserText);
    // At least one user must stay.
    if (usersInUse(rec) == 1)
        return Refusal{kLastUserText};
    return {};
}

Check deleteUser(TConfigRecord& rec, int slot)
{
    // The refusal runs first, so a refused delete leaves the record as it was.
    if (Check refused = deleteUserRefusal(rec, slot))
        return refused;
    const int n = usersInUse(rec);
    // slot is in use and n is at least 2 here, so removeSlot's precondition holds.
    removeSlot(rec.users, n, slot);
    rec.version.userCount = static_cast<std::uint8_t>(n - 1);
    return {};
}

QString newGroupName(const TConfigRecord& rec)
{
    // The number is the count before the add: with 2 groups in use the new one is NewGroup2.
    return kNewGroupName.arg(groupsInUse(rec));
}

AddResult addGroup(TConfigRecord& rec)
{
    const int n = groupsInUse(rec);
    if (n >= kGroupSlots)
        return {-1, Refusal{kTooManyGroupsText}};
    setFieldText(rec.groups[n].name, newGroupName(rec));
    // The outlet mask is cleared explicitly, so the new group acts on no outlet whatever the slot
    // held.
    rec.groups[n].outletMask = 0;
    rec.version.groupCount = static_cast<std::uint8_t>(n + 1);
    return {n, {}};
}

GroupTargets groupTargets(const TConfigRecord& rec, int slot)
{
    GroupTargets targets;
    if (!groupInUse(rec, slot))
        return targets;
    // The target list maps a stored applyTo value to a position, and from there to a group slot.
    const TargetList list = targetList(rec);
    const auto targetsGroup = [&list, slot](int stored) {
        const int position = list.positionOf(stored);
        return position >= 0 && list.entries[position].groupSlot == slot;
    };
    // Every AutoPing entry is looked at, whether in use or not; timed events count only when
    // eventInUse says so.
    for (int rule = 0; rule < kAutoPingEntries; ++rule)
        if (targetsGroup(rec.autoPing[rule].applyTo))
            targets.autoPingRules.append(rule);
    for (int event = 0; event < kTimedEvents; ++event)
        if (eventInUse(rec, event) && targetsGroup(rec.events[event].applyTo))
            targets.events.append(event);
    return targets;
}

QString deleteGroupNote(const TConfigRecord& rec, int slot)
{
    // Rules are numbered from 1 for display: rules 2 and 4 give "AutoPing rules 3 and 5 act on
    // this group".
    const QList<int> rules = groupTargets(rec, slot).autoPingRules;
    if (rules.isEmpty())
        return {};
    QStringList numbers;
    for (const int rule : rules)
        numbers << QString::number(rule + 1);
    return (rules.size() == 1 ? kGroupRuleNote : kGroupRulesNote).arg(joinedWithAnd(numbers));
}

QString deleteGroupQuestion(const TConfigRecord& rec, int slot)
{
    const QString question =
        kDeleteGroupQuestion.arg(groupInUse(rec, slot) ? fieldText(rec.groups[slot].name) : QString());
    const QString note = deleteGroupNote(rec, slot);
    // The note is put on a line of its own below the question.
    return note.isEmpty() ? question : question + QLatin1Char('\n') + note;
}

Check deleteGroupRefusal(const TConfigRecord& rec, int slot)
{
    if (!groupInUse(rec, slot))
        return notice(kNoGroupText);
    // Only timed events block the delete; AutoPing rules on the group are set to -1 by deleteGroup
    // instead.
    const QList<int> events = groupTargets(rec, slot).events;
    if (events.isEmpty())
        return {};
    QStringList names;
    for (const int event : events)
        names << fieldText(rec.events[event].name);
    // One event takes the singular text and several take the plural text; the event names are
    // joined with "and".
    return Refusal{(events.size() == 1 ? kGroupEventRefusal : kGroupEventsRefusal)
                       .arg(fieldText(rec.groups[slot].name), joinedWithAnd(names))};
}

Check deleteGroup(TConfigRecord& rec, int slot)
{
    if (Check refused = deleteGroupRefusal(rec, slot))
        return refused;
    // before must be taken while the deleted group is still counted, and after once it is gone;
    // movedTarget translates each stored value between the two.
    const TargetList before = targetList(rec);
    const int n = groupsInUse(rec);
    removeSlot(rec.groups, n, slot);
    rec.version.groupCount = static_cast<std::uint8_t>(n - 1);
    const TargetList after = targetList(rec);
    // usersInUse does not change with a group deletion, so each user in use gets its bits moved.
    for (int user = 0; user < usersInUse(rec); ++user)
        rec.users[user].groupMask = maskWithoutSlot(rec.users[user].groupMask, slot);
    // Every AutoPing rule is remapped, including unused ones; a value that the before list does
    // not hold stays as it is.
    for (TAutoPingEntry& rule : rec.autoPing)
        rule.applyTo = static_cast<std::int16_t>(movedTarget(rule.applyTo, before, after, slot, n));
    for (int event = 0; event < kTimedEvents; ++event)
        if (eventInUse(rec, event))
            rec.events[event].applyTo =
                static_cast<std::uint8_t>(movedTarget(rec.events[event].applyTo, before, after, slot, n));
    return {};
}

Check userNameClash(const TConfigRecord& rec, int slot, const QString& name)
{
    const int n = usersInUse(rec);
    // With one user there is nobody to clash with; skip leaves out the user's own slot, so keeping
    // one's own name passes.
    if (n > 1 && nameTaken(rec.users, n, slot, name))
        return Refusal{kUserExistsText.arg(name), true, true};
    return {};
}

Check groupNameClash(const TConfigRecord& rec, int slot, const QString& name)
{
    const int n = groupsInUse(rec);
    if (n > 1 && nameTaken(rec.groups, n, slot, name))
        return Refusal{kGroupUsedText.arg(name), true, true};
    return {};
}

Check usersPageLeaveRefusal(bool userSelected, const QString& passwordText)
{
    // With no user selected there is no password to require.
    return userSelected ? requireValue(kPasswordLabel, passwordText) : Check{};
}

BoxChecks checksOfMask(std::uint8_t mask)
{
    BoxChecks checks{};
    for (std::size_t i = 0; i < checks.size(); ++i)
        checks[i] = (mask >> i) & 1U;
    return checks;
}

std::uint8_t selectedMask(const BoxChecks& checks)
{
    unsigned mask = 0;
    for (std::size_t i = 0; i < checks.size(); ++i)
        if (checks[i])
            mask |= 1U << i;
    return static_cast<std::uint8_t>(mask);
}

std::array<QString, 8> outletBoxCaptions(const TConfigRecord& rec)
{
    std::array<QString, 8> captions;
    for (std::size_t i = 0; i < captions.size(); ++i)
        captions[i] = fieldText(rec.outlets[i].name);
    return captions;
}

std::array<QString, 8> groupBoxCaptions(const TConfigRecord& rec)
{
    std::array<QString, 8> captions;
    // All eight group slots are read, in use or not; a freed slot was zeroed by removeSlot.
    for (std::size_t i = 0; i < captions.size(); ++i)
        captions[i] = fieldText(rec.groups[i].name);
    return captions;
}

std::uint8_t selectedGroupMask(const TConfigRecord& rec, const BoxChecks& checks, std::uint8_t before)
{
    const std::array<QString, 8> captions = groupBoxCaptions(rec);
    // Starts from the old bits, so a box with an empty caption, hidden in the dialog, keeps its
    // bit. Example: before 129, groups 0 to 2 named, nothing checked: bit 7 stays and the result
    // is 128.
    BoxChecks kept = checksOfMask(before);
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (!captions[i].isEmpty())
            kept[i] = checks[i];
    return selectedMask(kept);
}

Check userOutletsRefusal(int currentUser)
{
    // A negative currentUser means no user is shown.
    return currentUser < 0 ? notice(kNoUserText) : Check{};
}

Check userGroupsRefusal(const TConfigRecord& rec, int currentUser)
{
    // The no-groups notice is tested first, so it wins when there are no groups and no user
    // either.
    if (groupsInUse(rec) == 0)
        return notice(kNoGroupsText);
    return userOutletsRefusal(currentUser);
}

Check groupOutletsRefusal(SelectorEntry chosen)
{
    // Any chosen entry that is not a name, such as the separator, "Add Group" or "Delete Group",
    // gives the notice.
    return chosen.kind == EntryKind::Name ? Check{} : notice(kNoGroupText);
}

} // namespace relvo
