#pragma once
// The rules of the Time and Timed Events pages: one FieldSpec per field, the manual time greyed by the enable box,
// the event selector with adding, deleting and naming events, the date and time pickers' conversions and their
// messages, and the "Apply To" target list that the AutoPing page shares.

#include "model/factory_defaults.h"
#include "workflow/page_rules.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QTime>

#include <cstdint>
#include <optional>
#include <span>

namespace relvo {

// ---- Time (section "time")

// A change of the six number fields stores the text's value when it converts and does nothing else when it does
// not (no message while typing); the check on leaving converts the text again and refuses a text that is no
// number with the conversion message (no beep, the focus goes on) and a value out of range with beep, message
// and the focus back.
struct TimePageFields {
    FieldSpec timeServer; // stored when the focus leaves timeIPAddress, without a mark check
    FieldSpec timeEnable; // a click always leaves the page marked (MarkRule::Always)
    FieldSpec timeZone;
    FieldSpec hour;
    FieldSpec minute;
    FieldSpec day;
    FieldSpec month;
    FieldSpec year; // the full year
};
extern const TimePageFields kTimeFields;

// Hour, minute, day, month and year and their labels are enabled unless the unit takes its time from the server
// (timeEnable 1); the time zone and the server address always are.
bool manualTimeEnabled(const TConfigRecord& rec);

// ---- The "Apply To" target list (Timed Events and AutoPing)

// What a target list position switches: outlet 0..7, or a group slot.
struct TargetEntry {
    int outlet = -1;
    int groupSlot = -1;
    bool operator==(const TargetEntry&) const = default;
};

// The items of timedEventControl and autopingControl: "1 - Outlet1" to "8 - ..." (the outlet number, " - ", its
// name), then "G - " and the name of each group slot whose name is not empty, in slot order; a slot without a name
// takes no position. The record's applyTo is the list position: with group slots 0 and 2 named, position 8 (stored
// 8) is slot 0 and position 9 (stored 9) is slot 2.
struct TargetList {
    QStringList texts;
    QList<TargetEntry> entries;
    // The stored applyTo of a position (the position itself); nothing outside the list.
    std::optional<int> valueAt(int position) const;
    // The position a stored applyTo shows: -1, no selection, for -1 (AutoPing's "no target") and for any value past
    // the list (a group that lost its name, or a number from a unit).
    int positionOf(int stored) const;
};
TargetList targetList(const TConfigRecord& rec);

// The stored value a text names: an item's text (exactly, else ignoring case) or a position in decimal.
std::optional<int> targetValue(const TargetList& list, const QString& text);
// The same on the record's list, with the refusal "'X' is not one of 1 - Outlet1, ..." for a text naming no item.
Converted<int> convertTarget(const TConfigRecord& rec, const QString& text);
// What the list shows for a stored applyTo: its item, or nothing when the value is at no position.
QString targetText(const TConfigRecord& rec, int stored);

// ---- Timed Events (section "events"; element is the event slot 0..15)

// The repeat and action lists; the record keeps the position.
inline constexpr Choice kRepeatChoices[] = {{"Never", 0}, {"Daily", 1}, {"Weekly", 2}, {"Monthly", 3}, {"Annually", 4}};
inline constexpr Choice kEventActionChoices[] = {{"Off", 0}, {"On", 1}, {"Cycle", 2}, {"None", 3}};

// One FieldSpec per field. The two pickers edit several fields: day, month and year are timedEventDate, hour and
// minute timedEventTime; the page uses setEventDate / setEventTime for them, the FieldSpecs serve the registry and
// the checks. The three lists store without a mark check (MarkRule::Later). byte21 and byte27 are not edited.
struct TimedEventsPageFields {
    FieldSpec name;
    FieldSpec byte21;
    FieldSpec minute;
    FieldSpec hour;
    FieldSpec day;
    FieldSpec month; // 0: no date set (the picker then shows today)
    FieldSpec year;  // shown and typed as the full year; the record keeps the year - 1900
    FieldSpec byte27;
    FieldSpec repeat;
    FieldSpec action;
    FieldSpec applyTo;
};
extern const TimedEventsPageFields kEventFields;

// A slot holds an event when its name is not empty.
bool eventInUse(const TConfigRecord& rec, int slot);
int eventCount(const TConfigRecord& rec);

// timedEventSelect: the names of the slots in use in slot order, "--", "Add Event" while fewer than 16, "Delete
// Event" while there is one. The page keeps the slot it shows, not the position: the list drops a name while it is
// empty and a later name moves up.
SelectorItems eventSelectItems(const TConfigRecord& rec);

// "NewEvent" and the number of events + 1; no uniqueness test.
QString newEventName(const TConfigRecord& rec);
// The first free slot becomes an event named newEventName(): the date and time of now, action "None" (3), target
// outlet 1 (0), repeat "Never" (0); its bytes 21 and 27 keep what the slot held. "Too many events" (an error, no
// beep) when all 16 slots hold one.
AddResult addEvent(TConfigRecord& rec, const LocalClock& now);
// "Delete event NAME".
QString deleteEventQuestion(const TConfigRecord& rec, int slot);
// Removes the event in slot: the later slots move down one and slot 15 becomes zero. False for a slot without an
// event.
bool deleteEvent(TConfigRecord& rec, int slot);
// name is the name of another event in use (exact): beep, "Timed Event NAME is already used", a line break,
// "Please select a different one", focus back.
Check eventNameClash(const TConfigRecord& rec, int slot, const QString& name);

// ---- The pickers

// timedEventTime's display format.
inline constexpr char kEventTimeFormat[] = "HH:mm";

// The record keeps an event's year as year - 1900 in one byte: 2009 is 109.
constexpr std::uint8_t eventYearByte(int fullYear)
{
    return static_cast<std::uint8_t>(fullYear - 1900);
}
constexpr int eventFullYear(std::uint8_t yearByte)
{
    return yearByte + 1900;
}
// The dates the byte holds, and so the date picker's range: 1900-01-01 to 2155-12-31.
QDate firstEventDate();
QDate lastEventDate();

// What the date picker shows for the event in slot: the stored date when month is not 0, else today. A stored
// date that is no calendar date is refused with "Invalid argument to date encode"; the page then shows neither the
// date nor the fields after it (time, action, target, repeat).
struct EventDate {
    QDate date;
    Check refusal;
};
EventDate shownEventDate(const TConfigRecord& rec, int slot, const QDate& today);
// What the time picker shows ("HH:mm"); a stored time that is no time of day is refused with "'H:M' is not a
// valid time" (the hour, a colon, the minute), and the page then shows none of the fields after it.
struct EventTime {
    QTime time;
    Check refusal;
};
EventTime shownEventTime(const TConfigRecord& rec, int slot);

// The pickers' changes: day, month and year byte of the date; hour and minute of the time. A date the byte cannot
// hold (outside firstEventDate..lastEventDate) or one that is not valid is refused and nothing is stored; a time
// that is not valid stores nothing.
Check setEventDate(TConfigRecord& rec, int slot, const QDate& date);
void setEventTime(TConfigRecord& rec, int slot, const QTime& time);

std::span<const FieldSpec* const> timePageFields();
std::span<const FieldSpec* const> timedEventsPageFields();

} // namespace relvo
