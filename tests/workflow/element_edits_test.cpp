// Adding and deleting users, groups and timed events by the names paths give them, as relvoctl set does.
#include "model/text_field.h"
#include "workflow/element_edits.h"
#include "workflow/page_rules_support.h"

#include <gtest/gtest.h>

namespace relvo {
namespace {

// In these cases elementRef accepts a lower-case section name followed by a bracketed decimal slot
// and nothing more. It refuses a missing or empty bracket, a sign, a trailing field, other
// capitalisation, an unknown section, autoPing and a four-digit slot. users[99] is accepted
// although no such user exists, so whether a slot is in use is left to the edits, as the
// not-in-use refusals below show.
TEST(ElementEdits, ElementsAreNamedAsPathsNameThem)
{
    const struct {
        const char* text;
        const char* section; // nullptr: no element
        int slot;
    } cases[] = {
        {"users[0]", "users", 0},     {"users[15]", "users", 15},  {"groups[7]", "groups", 7},
        {"users[99]", "users", 99},   {"users", nullptr, 0},       {"users[]", nullptr, 0},
        {"users[x]", nullptr, 0},     {"users[-1]", nullptr, 0},   {"users[1].name", nullptr, 0},
        {"users[1", nullptr, 0},      {"users[1234]", nullptr, 0}, {"outlets[1]", nullptr, 0},
        {"Users[1]", nullptr, 0},     {"[1]", nullptr, 0},         {"", nullptr, 0},
        {"events[15]", "events", 15}, {"autoPing[1]", nullptr, 0},
    };
    for (const auto& c : cases) {
        const std::optional<ElementRef> ref = elementRef(QString::fromLatin1(c.text));
        // ASSERT ends the test at the first case that is wrongly accepted or wrongly refused.
        ASSERT_EQ(ref.has_value(), c.section != nullptr) << c.text;
        if (ref) {
            EXPECT_EQ(ref->edit->section, c.section) << c.text;
            EXPECT_EQ(ref->slot, c.slot) << c.text;
            // A round trip: "users[15]" gives section "users" and slot 15, and elementPath
            // rebuilds exactly "users[15]".
            EXPECT_EQ(elementPath(ref->edit->section, ref->slot), QString::fromLatin1(c.text));
        }
    }
    // The forms keep this order and leave out autoPing, which matches the refusal of autoPing[1]
    // above.
    EXPECT_EQ(elementPathForms(), (QStringList{"users[N]", "groups[N]", "events[N]"}));
}

TEST(ElementEdits, AddAndDeleteAreThePagesOwn)
{
    // The test unit holds one user and no groups, so the new user lands in slot 1 and the new
    // group in slot 0.
    TConfigRecord rec = testUnit();
    const AddResult user = elementEdit(u"users")->add(rec);
    ASSERT_FALSE(user.refusal);
    EXPECT_EQ(user.slot, 1);
    EXPECT_EQ(textOf(rec.users[1].name), "NewUser2");
    const AddResult group = elementEdit(u"groups")->add(rec);
    ASSERT_FALSE(group.refusal);
    EXPECT_EQ(textOf(rec.groups[0].name), "NewGroup0");

    // Check{} is the success result. Deleting users[0] shifts the later user down instead of
    // leaving a hole.
    EXPECT_EQ(deleteElement(rec, *elementRef(u"users[0]")), Check{});
    EXPECT_EQ(textOf(rec.users[0].name), "NewUser2") << "the later user moved down";
    EXPECT_EQ(deleteElement(rec, *elementRef(u"groups[0]")), Check{});
    // The group count falls from 1 to 0 with the deletion.
    EXPECT_EQ(rec.version.groupCount, 0);

    // Refused: nothing changes.
    const TConfigRecord before = rec;
    // One user and no groups are left now. The last user is protected, and an empty slot, whether
    // in range or not, is refused with its path in the message.
    EXPECT_EQ(deleteElement(rec, *elementRef(u"users[0]")), Refusal{QStringLiteral("The last user cannot be deleted")});
    EXPECT_EQ(deleteElement(rec, *elementRef(u"users[1]")), Refusal{QStringLiteral("users[1] is not in use")});
    EXPECT_EQ(deleteElement(rec, *elementRef(u"groups[0]")), Refusal{QStringLiteral("groups[0] is not in use")});
    EXPECT_EQ(deleteElement(rec, *elementRef(u"groups[99]")), Refusal{QStringLiteral("groups[99] is not in use")});
    // Each refusal above must leave the record exactly as it was.
    EXPECT_TRUE(sameRecord(rec, before));
}

TEST(ElementEdits, AGroupsDeletionSaysWhatTheQuestionSaysAndKeepsAGroupAnEventActsOn)
{
    TConfigRecord rec = testUnit();
    elementEdit(u"groups")->add(rec);
    elementEdit(u"groups")->add(rec);
    // autoPing[4] appears as rule 5 in the note below, so the note counts rules from 1.
    rec.autoPing[4].applyTo = 9; // NewGroup1
    const ElementRef second = *elementRef(u"groups[1]");
    // deletionNote only warns: a rule that acts on the group does not block the deletion, as the
    // success further down shows.
    EXPECT_EQ(deletionNote(rec, second), QStringLiteral("AutoPing rule 5 acts on this group and will act on nothing."));
    EXPECT_EQ(deletionNote(rec, *elementRef(u"groups[0]")), QString());
    EXPECT_EQ(deletionNote(rec, *elementRef(u"groups[5]")), QString()) << "not in use";
    EXPECT_EQ(deletionNote(rec, *elementRef(u"users[0]")), QString());

    // A timed event on the same group, unlike an AutoPing rule, makes deleteElement refuse with a
    // message that names both the group and the event.
    setText(rec.events[0].name, "Nightly");
    rec.events[0].applyTo = 9;
    const TConfigRecord before = rec;
    EXPECT_EQ(
        deleteElement(rec, second),
        (Refusal{QStringLiteral(
            "Group NewGroup1 cannot be deleted: the timed event Nightly acts on it\nGive it another target first")}));
    EXPECT_TRUE(sameRecord(rec, before));
    // Pointing the event at another target lifts the refusal.
    rec.events[0].applyTo = 1;
    EXPECT_EQ(deleteElement(rec, second), Check{});
    // The AutoPing rule that acted on the deleted group is left holding -1.
    EXPECT_EQ(std::int16_t{rec.autoPing[4].applyTo}, -1);
}

TEST(ElementEdits, EventsAreAddedAtTheFirstFreeSlotAndDeletedByTheirSlot)
{
    TConfigRecord rec = testUnit();
    // The events edit is looked up once and reused for every add below.
    const ElementEdit& events = *elementEdit(u"events");
    for (int n = 0; n < 2; ++n)
        ASSERT_FALSE(events.add(rec).refusal);
    EXPECT_EQ(textOf(rec.events[0].name), "NewEvent1");
    EXPECT_EQ(textOf(rec.events[1].name), "NewEvent2");
    EXPECT_NE(rec.events[1].month, 0) << "dated when it is added";
    // Deleting slot 0 moves NewEvent2 into it, which leaves events[1] empty.
    EXPECT_EQ(deleteElement(rec, *elementRef(u"events[0]")), Check{});
    EXPECT_EQ(textOf(rec.events[0].name), "NewEvent2") << "the later event moved down";
    const TConfigRecord before = rec;
    EXPECT_EQ(deleteElement(rec, *elementRef(u"events[1]")), Refusal{QStringLiteral("events[1] is not in use")});
    EXPECT_TRUE(sameRecord(rec, before));
    // One event remains, so kTimedEvents - 1 more adds fill every slot, and the next add is
    // refused.
    for (int n = 1; n < kTimedEvents; ++n)
        ASSERT_FALSE(events.add(rec).refusal);
    EXPECT_EQ(events.add(rec).refusal, Refusal{QStringLiteral("Too many events")});
}

} // namespace
} // namespace relvo
