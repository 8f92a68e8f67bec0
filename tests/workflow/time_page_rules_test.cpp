// The Time and Timed Events pages' rules: the Time limits and its quiet conversions while typing, the enable box,
// the "Apply To" target list, the event selector with adding, deleting and naming, and the pickers' date and time.
#include "model/text_field.h"
#include "model/zeroed.h"
#include "storage/field_text.h"
#include "workflow/page_rules_support.h"
#include "workflow/time_page_rules.h"
#include "workflow/users_page_rules.h"

#include <gtest/gtest.h>

#include <cstring>

namespace relvo {
namespace {

// A record whose event slots hold the given names ("" leaves a slot free).
TConfigRecord withEvents(std::initializer_list<const char*> names)
{
    // Names go into slots 0, 1, 2 and on in order; "" leaves its slot free, while later names
    // still take their own slots.
    TConfigRecord rec = testUnit();
    int slot = 0;
    for (const char* name : names)
        setText(rec.events[slot++].name, name);
    return rec;
}

// Returns every slot's name with the trailing free ones dropped, so free slots in between stay as
// "": {"", "Noon", "", "Dusk"} gives four entries, not sixteen.
QStringList eventNames(const TConfigRecord& rec)
{
    QStringList names;
    for (const TTimedEvent& e : rec.events)
        names.append(fieldText(e.name));
    while (!names.isEmpty() && names.last().isEmpty())
        names.removeLast();
    return names;
}

// Each limit is tried just inside and just outside, and with an empty text that must give the
// limit's own message.
TEST(TimePageRules, TheLimitsAtTheirEdges)
{
    const TimePageFields& t = kTimeFields;
    struct Case {
        const FieldSpec* field;
        const char* text;
        const char* refused; // nullptr: accepted
    };
    const char* zone = "Time Zone must be between -12 and 12";
    const char* hour = "Hour must be between 0 and 23";
    const char* minute = "Minute muste be between 0 and 59";
    const char* day = "Day must be between 1 and 31";
    const char* month = "Month must be between 1 and 12";
    const char* year = "Yead must be between 2007 and 2048";
    const Case cases[] = {
        {&t.timeZone, "-13", zone},   {&t.timeZone, "-12", nullptr},
        {&t.timeZone, "12", nullptr}, {&t.timeZone, "13", zone},
        {&t.timeZone, "", zone},      {&t.hour, "0", nullptr},
        {&t.hour, "23", nullptr},     {&t.hour, "24", hour},
        {&t.hour, "-1", hour},        {&t.minute, "0", nullptr},
        {&t.minute, "59", nullptr},   {&t.minute, "60", minute},
        {&t.minute, "", minute},      {&t.day, "0", day},
        {&t.day, "1", nullptr},       {&t.day, "31", nullptr},
        {&t.day, "32", day},          {&t.month, "0", month},
        {&t.month, "1", nullptr},     {&t.month, "12", nullptr},
        {&t.month, "13", month},      {&t.year, "2006", year},
        {&t.year, "2007", nullptr},   {&t.year, "2048", nullptr},
        {&t.year, "2049", year},      {&t.year, "", year},
    };
    for (const Case& c : cases) {
        TConfigRecord rec = testUnit();
        // With the enable box at 0, Hour to Year are enabled, as
        // TheEnableBoxGreysHourToYearButNotTheZoneAndAlwaysMarks shows.
        rec.time.timeEnable = 0;
        // A refused text expects the beepStay form of the page's message; an accepted text expects
        // an empty Check.
        const Check expected = c.refused ? Check{beepStay(QString::fromUtf8(c.refused))} : Check{};
        EXPECT_EQ(typeAndLeave(*c.field, rec, QString::fromUtf8(c.text)), expected)
            << c.field->name << " = '" << c.text << "'";
    }
    // No combined date test: the 31st of February passes.
    TConfigRecord rec = testUnit();
    // Month and day are each checked alone, so 2 followed by 31 both pass.
    EXPECT_EQ(typeAndLeave(t.month, rec, QStringLiteral("2")), Check{});
    EXPECT_EQ(typeAndLeave(t.day, rec, QStringLiteral("31")), Check{});
}

TEST(TimePageRules, TypingStoresOnlyWhatConvertsAndSaysNothingUntilTheFieldIsLeft)
{
    const FieldSpec& f = kTimeFields.hour;
    TConfigRecord rec = testUnit();
    // The test unit's hour is 3, and the record must keep it through every text that fails to
    // convert.
    ASSERT_EQ(int{rec.time.hour}, 3);
    const TConfigRecord before = rec;
    // A letter, a lone sign, an empty text or a blank gives no number, so change stores nothing
    // and reports nothing.
    for (const char* text : {"a", "1a", "-", "", " "})
        EXPECT_EQ(f.change(rec, 0, QString::fromUtf8(text)), Check{}) << text;
    EXPECT_TRUE(sameRecord(rec, before));
    EXPECT_EQ(f.leave(rec, 0, QStringLiteral("1a")), (Refusal{QStringLiteral("'1a' is not a valid integer value")}))
        << "on leaving: the conversion message, no beep, the focus goes on";

    ASSERT_EQ(kTimeFields.timeZone.change(rec, 0, QStringLiteral("-5")), Check{});
    EXPECT_EQ(int{rec.time.timeZone}, -5);
    // The hour keeps sixteen unsigned bits, so -5 wraps to 65536 - 5 = 65531, while the time zone
    // just above stores -5 as given.
    ASSERT_EQ(f.change(rec, 0, QStringLiteral("-5")), Check{});
    EXPECT_EQ(int{rec.time.hour}, 65531) << "kept to sixteen bits and refused on leaving";
    ASSERT_EQ(kTimeFields.year.change(rec, 0, QStringLiteral("2030")), Check{});
    // Unlike an event's year byte counted from 1900, the Time page stores and shows 2030 as it is.
    EXPECT_EQ(int{rec.time.year}, 2030) << "the Time page keeps the full year";
    EXPECT_EQ(kTimeFields.year.show(rec, 0), QStringLiteral("2030"));
}

// The zone, hour, day and year controls take any key, so a sign or a letter reaches the leave
// check.
TEST(TimePageRules, TheControlsLimitsAndFilters)
{
    const TimePageFields& t = kTimeFields;
    const struct {
        const FieldSpec* field;
        const char* control;
        int maxLength;
        KeyFilter filter;
    } cases[] = {
        {&t.timeZone, "timeZone", 3, KeyFilter::None},   {&t.hour, "timeHour", 2, KeyFilter::None},
        {&t.minute, "timeMinute", 0, KeyFilter::Digits}, {&t.day, "timeDay", 2, KeyFilter::None},
        {&t.month, "timeMonth", 2, KeyFilter::Digits},   {&t.year, "timeYear", 4, KeyFilter::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.field->control, c.control);
        EXPECT_EQ(c.field->maxLength, c.maxLength) << c.control;
        EXPECT_EQ(c.field->filter, c.filter) << c.control;
    }
    // The server address is stored only on leaving, and its mark rule is Later rather than a
    // check.
    EXPECT_EQ(t.timeServer.control, "timeIPAddress");
    EXPECT_EQ(t.timeServer.storeWhen, StoreWhen::Leaving);
    EXPECT_EQ(t.timeServer.mark, MarkRule::Later);
}

TEST(TimePageRules, TheEnableBoxGreysHourToYearButNotTheZoneAndAlwaysMarks)
{
    TConfigRecord rec = testUnit();
    const TimePageFields& t = kTimeFields;
    EXPECT_EQ(t.timeEnable.mark, MarkRule::Always);
    // The box goes on, off and on again, so the greying is checked in both directions.
    for (const char* box : {"1", "0", "1"}) {
        ASSERT_EQ(t.timeEnable.change(rec, 0, QString::fromUtf8(box)), Check{});
        // Manual time means the box is unticked: "0" enables Hour to Year.
        const bool manual = QString::fromUtf8(box) == u"0";
        EXPECT_EQ(manualTimeEnabled(rec), manual) << box;
        for (const FieldSpec* f : {&t.hour, &t.minute, &t.day, &t.month, &t.year})
            EXPECT_EQ(f->enabled(rec), manual) << box << " " << f->name;
        // The server, the box itself and the time zone stay enabled in both states.
        for (const FieldSpec* f : {&t.timeServer, &t.timeEnable, &t.timeZone})
            EXPECT_TRUE(f->enabled(rec)) << box << " " << f->name;
    }
    // Any stored value other than 1 shows the box unticked and counts as manual time, so 2 also
    // enables Hour to Year.
    rec.time.timeEnable = 2;
    EXPECT_EQ(t.timeEnable.show(rec, 0), QStringLiteral("0")) << "checked exactly for 1";
    EXPECT_TRUE(manualTimeEnabled(rec));
}

// Positions 0 to 7 are the outlets, and each named group follows in slot order; the value stored
// is the position.
TEST(TargetList, OutletsThenEachNamedGroupSlotWhoseNumberIsItsPosition)
{
    TConfigRecord rec = testUnit();
    setText(rec.outlets[2].name, "Router");
    setText(rec.groups[0].name, "Racks");
    setText(rec.groups[2].name, "Lab"); // slot 1 has no name
    // The count of 3 spans slots 0 to 2; slot 1 has no name and takes no position, so Lab in slot
    // 2 lands at position 9.
    rec.version.groupCount = 3;
    const TargetList list = targetList(rec);
    EXPECT_EQ(list.texts, (QStringList{"1 - Outlet1", "2 - Outlet2", "3 - Router", "4 - Outlet4", "5 - Outlet5",
                                       "6 - Outlet6", "7 - Outlet7", "8 - Outlet8", "G - Racks", "G - Lab"}));
    ASSERT_EQ(list.entries.size(), 10);
    EXPECT_EQ(list.entries[0], (TargetEntry{0, -1}));
    EXPECT_EQ(list.entries[7], (TargetEntry{7, -1}));
    EXPECT_EQ(list.entries[8], (TargetEntry{-1, 0})) << "position 8 is group slot 0";
    EXPECT_EQ(list.entries[9], (TargetEntry{-1, 2})) << "position 9 is group slot 2";
    // valueAt turns a position into the stored value and gives nullopt outside 0 to 9.
    EXPECT_EQ(list.valueAt(8), 8);
    EXPECT_EQ(list.valueAt(9), 9);
    EXPECT_EQ(list.valueAt(10), std::nullopt);
    EXPECT_EQ(list.valueAt(-1), std::nullopt);
    EXPECT_EQ(list.positionOf(9), 9);
    // -1, 10 and 255 all mean no selection; 10 is one past the last of the ten positions.
    EXPECT_EQ(list.positionOf(-1), -1) << "no target: no selection";
    EXPECT_EQ(list.positionOf(10), -1) << "a value past the list: no selection";
    EXPECT_EQ(list.positionOf(255), -1);

    EXPECT_EQ(targetValue(list, QStringLiteral("G - Lab")), 9);
    // Texts match regardless of case, and a bare number is read as a value: "9" is Lab, while "10"
    // is past the list.
    EXPECT_EQ(targetValue(list, QStringLiteral("g - lab")), 9);
    // An outlet's text gives its position, 2, not the 3 shown in the text.
    EXPECT_EQ(targetValue(list, QStringLiteral("3 - Router")), 2);
    EXPECT_EQ(targetValue(list, QStringLiteral("9")), 9);
    EXPECT_EQ(targetValue(list, QStringLiteral("10")), std::nullopt);
    EXPECT_EQ(targetValue(list, QStringLiteral("G - Nobody")), std::nullopt);
    EXPECT_EQ(targetText(rec, 9), QStringLiteral("G - Lab"));
    // A value past the list has no text.
    EXPECT_EQ(targetText(rec, 10), QString());

    // The list follows the names: a group that loses its name gives its position to the next named one.
    setText(rec.groups[0].name, "");
    // With Racks unnamed, Lab moves from position 9 to 8 and the list shrinks to nine entries.
    EXPECT_EQ(targetText(rec, 8), QStringLiteral("G - Lab"));
    EXPECT_EQ(targetList(rec).texts.size(), 9);
}

// With one group, its entry sits at position 8, right after the eight outlets, so choosing it
// stores 8.
TEST(TargetList, ChoosingTheOneGroupStoresEight)
{
    TConfigRecord rec = testUnit();
    // addGroup names the new group NewGroup0, which becomes the list's last text.
    ASSERT_FALSE(addGroup(rec).refusal);
    ASSERT_EQ(addEvent(rec, kTestClock).slot, 0);
    const FieldSpec& f = kEventFields.applyTo;
    const QStringList items = f.choiceTexts(rec);
    ASSERT_EQ(items.size(), 9);
    EXPECT_EQ(items.first(), QStringLiteral("1 - Outlet1"));
    EXPECT_EQ(items[1], QStringLiteral("2 - Outlet2"));
    EXPECT_EQ(items.last(), QStringLiteral("G - NewGroup0"));
    ASSERT_EQ(f.change(rec, 0, items.last()), Check{});
    EXPECT_EQ(rec.events[0].applyTo, 8);
    EXPECT_EQ(f.choicePosition(rec, 0), 8);
    // Without a record the list has no texts, since its entries come from the record's outlet and
    // group names.
    EXPECT_TRUE(f.choiceTexts().isEmpty()) << "the list is built from the record, not fixed";
}

TEST(TimedEventsPageRules, TheSelectorWithNoneOneAndSixteenEvents)
{
    TConfigRecord rec = testUnit();
    // With no event, the selector offers only the separator and Add Event; Delete Event appears
    // once a name does.
    EXPECT_EQ(eventSelectItems(rec).texts, (QStringList{"--", "Add Event"}));
    const AddResult added = addEvent(rec, kTestClock);
    ASSERT_EQ(added.slot, 0);
    EXPECT_FALSE(added.refusal);
    const SelectorItems one = eventSelectItems(rec);
    EXPECT_EQ(one.texts, (QStringList{"NewEvent1", "--", "Add Event", "Delete Event"}));
    // Each entry records its kind and, for a name, the event slot behind it.
    EXPECT_EQ(one.at(0), (SelectorEntry{EntryKind::Name, 0}));
    EXPECT_EQ(one.at(1).kind, EntryKind::Separator);
    EXPECT_EQ(one.at(2).kind, EntryKind::Add);
    EXPECT_EQ(one.at(3).kind, EntryKind::Delete);

    // Each add takes the next slot: n = 2 lands in slot 1, up to n = 16 in slot 15.
    for (int n = 2; n <= kTimedEvents; ++n)
        ASSERT_EQ(addEvent(rec, kTestClock).slot, n - 1);
    EXPECT_EQ(eventCount(rec), 16);
    const SelectorItems full = eventSelectItems(rec);
    // Sixteen names plus the separator and Delete Event; Add Event drops out once every slot is in
    // use.
    EXPECT_EQ(full.texts.size(), 16 + 2);
    EXPECT_EQ(full.texts[15], QStringLiteral("NewEvent16"));
    EXPECT_EQ(full.texts.last(), QStringLiteral("Delete Event")) << "no Add Event with sixteen";
    const TConfigRecord before = rec;
    // A seventeenth add is refused and leaves the record as it was.
    EXPECT_EQ(addEvent(rec, kTestClock).refusal, (Refusal{QStringLiteral("Too many events")}));
    EXPECT_TRUE(sameRecord(rec, before));
}

TEST(TimedEventsPageRules, ANewEventIsNamedAfterTheCountAndStartsNow)
{
    // Two events are in use, so the next one is numbered 3.
    TConfigRecord rec = withEvents({"Morning", "Evening"});
    // Slot 2 is free but holds stray values in byte21 and byte27, which the add must keep.
    rec.events[2].byte21 = 0x5A;
    rec.events[2].byte27 = 0xA5;
    EXPECT_EQ(newEventName(rec), QStringLiteral("NewEvent3"));
    // The new event starts at the clock given: 15 July 2009, 06:45.
    const AddResult added = addEvent(rec, LocalClock{2009, 7, 15, 6, 45});
    ASSERT_EQ(added.slot, 2);
    const TTimedEvent& e = rec.events[2];
    EXPECT_EQ(textOf(e.name), "NewEvent3");
    EXPECT_EQ(e.day, 15);
    EXPECT_EQ(e.month, 7);
    // The year byte counts from 1900: 2009 - 1900 = 109.
    EXPECT_EQ(e.year, 109);
    EXPECT_EQ(e.hour, 6);
    EXPECT_EQ(e.minute, 45);
    // A new event shows action None, target 1 - Outlet1 and repeat Never.
    EXPECT_EQ(kEventFields.action.show(rec, 2), QStringLiteral("None"));
    EXPECT_EQ(kEventFields.applyTo.show(rec, 2), QStringLiteral("1 - Outlet1"));
    EXPECT_EQ(kEventFields.repeat.show(rec, 2), QStringLiteral("Never"));
    EXPECT_EQ(e.byte21, 0x5A) << "the bytes the page does not edit keep what the slot held";
    EXPECT_EQ(e.byte27, 0xA5);

    // No uniqueness test: after a delete the next number can repeat a name.
    ASSERT_TRUE(deleteEvent(rec, 0));
    // After slot 0 is deleted, two events remain, Evening and NewEvent3, so the next name is
    // NewEvent3 once more.
    EXPECT_EQ(newEventName(rec), QStringLiteral("NewEvent3"));
}

TEST(TimedEventsPageRules, AddingFillsTheFirstFreeSlotAndTheSelectorNamesTheSlots)
{
    TConfigRecord rec = withEvents({"", "Noon", "", "Dusk"});
    const SelectorItems items = eventSelectItems(rec);
    // Only named slots enter the selector, in slot order: Noon from slot 1, then Dusk from slot 3.
    EXPECT_EQ(items.texts, (QStringList{"Noon", "Dusk", "--", "Add Event", "Delete Event"}));
    EXPECT_EQ(items.at(0), (SelectorEntry{EntryKind::Name, 1}));
    EXPECT_EQ(items.at(1), (SelectorEntry{EntryKind::Name, 3}));
    EXPECT_EQ(items.positionOf(3), 1);
    // Slot 0 is free, so it has no position.
    EXPECT_EQ(items.positionOf(0), -1);
    // The first add takes free slot 0 and is numbered from the count: two events in use gives
    // NewEvent3.
    EXPECT_EQ(addEvent(rec, kTestClock).slot, 0) << "never over a named slot";
    EXPECT_EQ(eventNames(rec), (QStringList{"NewEvent3", "Noon", "", "Dusk"}));
    // The next free slot is 2, and with three events in use the name is NewEvent4.
    EXPECT_EQ(addEvent(rec, kTestClock).slot, 2);
    EXPECT_EQ(eventNames(rec), (QStringList{"NewEvent3", "Noon", "NewEvent4", "Dusk"}));
}

TEST(TimedEventsPageRules, DeletingMovesTheLaterEventsDownAndZeroesTheLastSlot)
{
    TConfigRecord rec = withEvents({"One", "Two", "Three"});
    // Slot 1's hour shows which event moved down.
    rec.events[1].hour = 11;
    EXPECT_EQ(deleteEventQuestion(rec, 0), QStringLiteral("Delete event One"));
    ASSERT_TRUE(deleteEvent(rec, 0));
    EXPECT_EQ(eventNames(rec), (QStringList{"Two", "Three"}));
    // Two, with its hour of 11, now sits in slot 0.
    EXPECT_EQ(rec.events[0].hour, 11);
    const TTimedEvent zero = zeroed<TTimedEvent>();
    // Slots 2 onward must match a zeroed event byte for byte, so the emptied slot keeps nothing of
    // Three.
    for (int slot = 2; slot < kTimedEvents; ++slot)
        EXPECT_EQ(std::memcmp(&rec.events[slot], &zero, sizeof zero), 0) << slot;
    // deleteEvent returns false for a free slot and for slots outside 0 to 15.
    EXPECT_FALSE(deleteEvent(rec, 2)) << "a free slot";
    EXPECT_FALSE(deleteEvent(rec, 16));
    EXPECT_FALSE(deleteEvent(rec, -1));

    // The event shown is deleted, also when another one carries the same name.
    TConfigRecord same = withEvents({"Twin", "Twin"});
    // The second Twin gets minute 42, so the survivor's minute of 0 shows that slot 1 went.
    same.events[1].minute = 42;
    ASSERT_TRUE(deleteEvent(same, 1));
    EXPECT_EQ(eventNames(same), QStringList{"Twin"});
    EXPECT_EQ(same.events[0].minute, 0);

    TConfigRecord full = testUnit();
    for (int n = 0; n < kTimedEvents; ++n)
        ASSERT_FALSE(addEvent(full, kTestClock).refusal);
    // Deleting a middle slot of a full table leaves 15 events.
    ASSERT_TRUE(deleteEvent(full, 7));
    EXPECT_EQ(eventCount(full), 15);
    // 15 names plus the separator, Add Event and Delete Event.
    EXPECT_EQ(eventSelectItems(full).texts.size(), 15 + 3) << "Add Event is offered again";
}

TEST(TimedEventsPageRules, RenamingFollowsTheTypingAndNamesMustBeGivenAndUnique)
{
    TConfigRecord rec = withEvents({"Morning", "Evening"});
    const FieldSpec& f = kEventFields.name;
    // The name field takes up to 20 characters.
    EXPECT_EQ(f.maxLength, 20);
    // change stores the name at once, so the selector shows Night before the field is left.
    ASSERT_EQ(f.change(rec, 1, QStringLiteral("Night")), Check{});
    EXPECT_EQ(eventSelectItems(rec).texts.mid(0, 2), (QStringList{"Morning", "Night"}));
    // Leaving with the name that slot 0 already holds gives the clash message with beepStay.
    EXPECT_EQ(typeAndLeave(f, rec, QStringLiteral("Morning"), 1),
              beepStay(QStringLiteral("Timed Event Morning is already used\nPlease select a different one")));
    EXPECT_EQ(typeAndLeave(f, rec, QString(), 1),
              (Refusal{QStringLiteral("Timed Event Name requires a value"), false, true}))
        << "an empty name gives only this message";
    // A slot whose name is empty counts as free, so only Morning remains in the selector.
    EXPECT_EQ(eventSelectItems(rec).texts, (QStringList{"Morning", "--", "Add Event", "Delete Event"}))
        << "while the name is empty the slot is free and its name leaves the list";
    // A trailing space makes a different name; the names are not trimmed before they are compared.
    EXPECT_EQ(typeAndLeave(f, rec, QStringLiteral("Morning "), 1), Check{}) << "names are compared exactly";
    // A slot's own name is no clash, so leaving a name unchanged passes.
    EXPECT_EQ(eventNameClash(withEvents({"A"}), 0, QStringLiteral("A")), Check{})
        << "an event never clashes with itself";
}

TEST(TimedEventsPageRules, TheDatePickerStoresTheYearFrom1900)
{
    TConfigRecord rec = withEvents({"E"});
    // The picker's date goes into the day, the month and a year byte counted from 1900.
    ASSERT_EQ(setEventDate(rec, 0, QDate(2009, 7, 15)), Check{});
    EXPECT_EQ(rec.events[0].day, 15);
    EXPECT_EQ(rec.events[0].month, 7);
    EXPECT_EQ(rec.events[0].year, 109);
    // With a date stored, the picker shows it, not the today that is passed in.
    EXPECT_EQ(shownEventDate(rec, 0, QDate(2025, 1, 2)).date, QDate(2009, 7, 15));
    EXPECT_EQ(kEventFields.year.show(rec, 0), QStringLiteral("2009"));
    // Both conversions: 2025 - 1900 = 125, and 125 + 1900 = 2025.
    EXPECT_EQ(eventYearByte(2025), 125);
    EXPECT_EQ(eventFullYear(125), 2025);

    // The byte holds 1900 to 2155; the picker offers no other dates and nothing else is stored.
    EXPECT_EQ(firstEventDate(), QDate(1900, 1, 1));
    // One byte gives the years 1900, as 0, to 2155, as 255.
    EXPECT_EQ(lastEventDate(), QDate(2155, 12, 31));
    ASSERT_EQ(setEventDate(rec, 0, lastEventDate()), Check{});
    EXPECT_EQ(rec.events[0].year, 255);
    ASSERT_EQ(setEventDate(rec, 0, firstEventDate()), Check{});
    EXPECT_EQ(rec.events[0].year, 0);
    const TConfigRecord before = rec;
    const Refusal badDate{QStringLiteral("Invalid argument to date encode")};
    // A date past either end, or an invalid date, is refused and stores nothing.
    EXPECT_EQ(setEventDate(rec, 0, QDate(2156, 1, 1)), badDate);
    EXPECT_EQ(setEventDate(rec, 0, QDate(1899, 12, 31)), badDate);
    EXPECT_EQ(setEventDate(rec, 0, QDate()), badDate);
    EXPECT_TRUE(sameRecord(rec, before));

    // The time picker stores the hour and the minute.
    setEventTime(rec, 0, QTime(23, 59));
    EXPECT_EQ(rec.events[0].hour, 23);
    EXPECT_EQ(rec.events[0].minute, 59);
    EXPECT_EQ(shownEventTime(rec, 0).time, QTime(23, 59));
    // An invalid QTime leaves the hour and the minute as they were.
    setEventTime(rec, 0, QTime());
    EXPECT_EQ(rec.events[0].hour, 23) << "an invalid time stores nothing";
}

TEST(TimedEventsPageRules, StoredDatesAndTimesThatAreNoneAreRefusedWhenShown)
{
    const QDate today(2025, 1, 2);
    TConfigRecord rec = withEvents({"E"});
    TTimedEvent& e = rec.events[0];
    // Month 0 means no date is set, so the picker shows today without a refusal, whatever the day
    // holds.
    e.month = 0;
    e.day = 77;
    EXPECT_EQ(shownEventDate(rec, 0, today).date, today) << "month 0: no date set, the picker shows today";
    EXPECT_EQ(shownEventDate(rec, 0, today).refusal, Check{});
    // Each of these dates does not exist: 31 February, 29 February 2009 (not a leap year), day 0,
    // day 32 and month 13.
    const struct {
        int day;
        int month;
        int yearByte;
    } badDates[] = {{31, 2, 109}, {29, 2, 109}, {0, 7, 109}, {32, 1, 109}, {15, 13, 109}};
    for (const auto& d : badDates) {
        e.day = static_cast<std::uint8_t>(d.day);
        e.month = static_cast<std::uint8_t>(d.month);
        e.year = static_cast<std::uint8_t>(d.yearByte);
        const EventDate shown = shownEventDate(rec, 0, today);
        // A stored date that does not exist is reported with this message and shown as an invalid
        // date.
        EXPECT_EQ(shown.refusal, (Refusal{QStringLiteral("Invalid argument to date encode")}))
            << d.day << "." << d.month;
        EXPECT_FALSE(shown.date.isValid());
    }
    e.day = 29;
    e.month = 2;
    // Year byte 108 is 2008, a leap year, so 29 February passes.
    e.year = 108;
    EXPECT_EQ(shownEventDate(rec, 0, today).date, QDate(2008, 2, 29)) << "a leap year's 29th of February";

    const struct {
        int hour;
        int minute;
        const char* message;
    } badTimes[] = {{24, 0, "'24:0' is not a valid time"},
                    {25, 7, "'25:7' is not a valid time"},
                    {12, 60, "'12:60' is not a valid time"}};
    // The message writes the hour and minute as stored, without padding: 25 and 7 give '25:7'.
    for (const auto& t : badTimes) {
        e.hour = static_cast<std::uint8_t>(t.hour);
        e.minute = static_cast<std::uint8_t>(t.minute);
        const EventTime shown = shownEventTime(rec, 0);
        EXPECT_EQ(shown.refusal, (Refusal{QString::fromUtf8(t.message)}));
        EXPECT_FALSE(shown.time.isValid());
    }
    e.hour = 0;
    e.minute = 0;
    // Midnight, 0:00, is a valid time, unlike month 0 for a date.
    EXPECT_EQ(shownEventTime(rec, 0).time, QTime(0, 0));
}

TEST(TimedEventsPageRules, TheThreeListsStoreTheirPositionWithoutAMarkCheck)
{
    const TimedEventsPageFields& f = kEventFields;
    // The lists store the position of the chosen text: Annually is 4, Cycle is 2, and 8 - Outlet8
    // is 7.
    EXPECT_EQ(f.repeat.choiceTexts(), (QStringList{"Never", "Daily", "Weekly", "Monthly", "Annually"}));
    EXPECT_EQ(f.action.choiceTexts(), (QStringList{"Off", "On", "Cycle", "None"}));
    // The three lists have the mark rule Later, while the name, day and hour have a check.
    for (const FieldSpec* list : {&f.repeat, &f.action, &f.applyTo})
        EXPECT_EQ(list->mark, MarkRule::Later) << list->name;
    for (const FieldSpec* checked : {&f.name, &f.day, &f.hour})
        EXPECT_EQ(checked->mark, MarkRule::Check) << checked->name;
    // Day and year share the date picker's control, and minute uses the time picker's.
    EXPECT_EQ(f.day.control, "timedEventDate");
    EXPECT_EQ(f.year.control, "timedEventDate");
    EXPECT_EQ(f.minute.control, "timedEventTime");
    // byte21 and byte27 have no editable control.
    EXPECT_FALSE(f.byte21.editable());
    EXPECT_FALSE(f.byte27.editable());

    TConfigRecord rec = withEvents({"E"});
    ASSERT_EQ(f.repeat.change(rec, 0, QStringLiteral("Annually")), Check{});
    ASSERT_EQ(f.action.change(rec, 0, QStringLiteral("Cycle")), Check{});
    ASSERT_EQ(f.applyTo.change(rec, 0, QStringLiteral("8 - Outlet8")), Check{});
    EXPECT_EQ(rec.events[0].repeat, 4);
    EXPECT_EQ(rec.events[0].action, 2);
    EXPECT_EQ(rec.events[0].applyTo, 7);
    // A stored repeat of 5 lies past Annually, so the list shows no selection.
    rec.events[0].repeat = 5;
    EXPECT_EQ(f.repeat.choicePosition(rec, 0), -1);
}

} // namespace
} // namespace relvo
