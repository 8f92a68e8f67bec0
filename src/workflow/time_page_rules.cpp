/*
 * Field tables and rules behind the Time and Timed Events pages. Each FieldSpec pairs a showFn
 * that renders a TConfigRecord value as text, a changeFn that stores typed text back into the
 * record, and an optional leaveFn that checks the value when the field is left. Time fields store
 * quietly as typed and complain only on leaving, while event date and time parts refuse bad
 * numbers as they are typed. Events live in fixed slots; a slot with a non-empty name is in use,
 * and deleting an event shifts the later slots down. An event's applyTo is a position in a list
 * built from the outlets and the named groups.
 */
#include "workflow/time_page_rules.h"

#include "model/zeroed.h"
#include "storage/field_text.h"

#include <algorithm>

namespace relvo {

namespace {

const QString kTimeZoneText = QStringLiteral("Time Zone must be between -12 and 12");
const QString kHourText = QStringLiteral("Hour must be between 0 and 23");
const QString kMinuteText = QStringLiteral("Minute muste be between 0 and 59");
const QString kDayText = QStringLiteral("Day must be between 1 and 31");
const QString kMonthText = QStringLiteral("Month must be between 1 and 12");
const QString kYearText = QStringLiteral("Yead must be between 2007 and 2048");
const QString kEventNameLabel = QStringLiteral("Timed Event Name");
const QString kEventUsedText = QStringLiteral("Timed Event %1 is already used\nPlease select a different one");
const QString kEventSeparator = QStringLiteral("--");
const QString kAddEvent = QStringLiteral("Add Event");
const QString kDeleteEvent = QStringLiteral("Delete Event");
const QString kNewEventName = QStringLiteral("NewEvent%1");
const QString kTooManyEventsText = QStringLiteral("Too many events");
const QString kDeleteEventQuestion = QStringLiteral("Delete event %1");
const QString kBadDateText = QStringLiteral("Invalid argument to date encode");
const QString kBadTimeText = QStringLiteral("'%1:%2' is not a valid time");
const QString kOutletTarget = QStringLiteral("%1 - %2");
const QString kGroupTarget = QStringLiteral("G - %1");

constexpr int kMinTimeZone = -12;
constexpr int kMaxTimeZone = 12;
constexpr int kMaxHour = 23;
constexpr int kMaxMinute = 59;
constexpr int kMaxDay = 31;
constexpr int kMaxMonth = 12;
constexpr int kMinYear = 2007;
constexpr int kMaxYear = 2048;
constexpr int kTimeZoneLength = 3;
constexpr int kTwoDigits = 2;
constexpr int kYearLength = 4;
constexpr int kEventNameLength = 20;
constexpr std::uint8_t kNewEventAction = 3; // "None"

// The Time page's change: the value when the text converts, nothing at all (no message) when it does not.
template <typename Store> Check storeQuietly(const QString& text, Store store)
{
    // Text that does not convert leaves the record untouched and yields no Check at all, so
    // half-typed input raises nothing; range messages come only from the leaveFn.
    const Converted<std::int32_t> c = convertInteger(text);
    if (c.value)
        store(*c.value);
    return {};
}

// The refusal here comes from beepAndStay, unlike the plain Refusal built by badDate and badTime.
Check timeRange(const QString& text, int low, int high, const QString& message)
{
    return textInRange(text, low, high, beepAndStay(message));
}

// The standard date and time messages: errors without beep, the focus where it goes.
Refusal badDate()
{
    return Refusal{kBadDateText};
}

Refusal badTime(int hour, int minute)
{
    return Refusal{kBadTimeText.arg(hour).arg(minute)};
}

// The stored date of an event is a calendar date, or month 0 (no date set).
Check eventDateCheck(const TTimedEvent& e)
{
    // Month 0 skips the check. Otherwise every part must form a real date: day 31 with month 4, or
    // day 0 with any month, fails QDate::isValid and gives the date message.
    if (e.month != 0 && !QDate(eventFullYear(e.year), e.month, e.day).isValid())
        return badDate();
    return {};
}

Check eventTimeCheck(const TTimedEvent& e)
{
    // The message puts the stored parts in without padding: hour 24 and minute 5 give "'24:5' is
    // not a valid time".
    if (e.hour > kMaxHour || e.minute > kMaxMinute)
        return badTime(e.hour, e.minute);
    return {};
}

// A part of an event's date typed as a number (relvoctl): within low..high, else the date message.
template <typename Store> Check storeDatePart(const QString& text, int low, int high, Store store)
{
    // A refusal from the conversion is passed on unchanged, and empty text stores nothing. Only
    // this part's own range is checked here; whether the whole date is valid (day 30 in month 2)
    // is left to eventDateCheck on leaving.
    const Converted<std::int32_t> c = convertInteger(text);
    if (c.refusal)
        return c.refusal;
    if (c.value && (*c.value < low || *c.value > high))
        return badDate();
    if (c.value)
        store(*c.value);
    return {};
}

// A part of an event's time typed as a number: within 0..high, else the time message for the time it would make.
Check storeTimePart(TTimedEvent& e, const QString& text, bool hour)
{
    const Converted<std::int32_t> c = convertInteger(text);
    if (c.refusal)
        return c.refusal;
    if (!c.value)
        return {};
    const int v = *c.value;
    // The message shows the time the new part would make with the stored other part. Typing minute
    // 75 while the hour is 9 gives "'9:75' is not a valid time", and the record keeps its old
    // minute.
    if (v < 0 || v > (hour ? kMaxHour : kMaxMinute))
        return hour ? badTime(v, e.minute) : badTime(e.hour, v);
    (hour ? e.hour : e.minute) = static_cast<std::uint8_t>(v);
    return {};
}

} // namespace

// ---- Time

bool manualTimeEnabled(const TConfigRecord& rec)
{
    // Any value other than 1 counts as manual. The date and time fields below use this as their
    // enabledFn, and their greyedBy names the field that drives it.
    return rec.time.timeEnable != 1;
}

// Only timeServer stores when the field is left (StoreWhen::Leaving). The numeric fields store on
// every change through storeQuietly and check their range only on leaving.
const TimePageFields kTimeFields{
    .timeServer = {
        .section = "time",
        .name = "timeServer",
        .control = "timeIPAddress",
        .kind = FieldKind::Text,
        .maxLength = kAddressLength,
        .showFn = [](const TConfigRecord& r, int) { return fieldText(r.time.timeServer); },
        .changeFn = [](TConfigRecord& r, int, const QString& t) { return storeAddress(r.time.timeServer, t); },
        .leaveFn = [](const TConfigRecord&, int, const QString& t) { return addressCheck(t); },
        .storeWhen = StoreWhen::Leaving,
        .mark = MarkRule::Later},
    .timeEnable = {.section = "time",
                   .name = "timeEnable",
                   .control = "timeEnable",
                   .kind = FieldKind::Flag,
                   .choices = kFlagChoices,
                   .showFn = [](const TConfigRecord& r, int) { return decimalText(r.time.timeEnable == 1); },
                   .changeFn =
                       [](TConfigRecord& r, int, const QString& t) {
                           // storeChoice maps the chosen text to its value in kFlagChoices, and
                           // atWidth narrows that value to the byte.
                           return storeChoice(kFlagChoices, t,
                                              [&r](std::int64_t v) { r.time.timeEnable = atWidth<std::uint8_t>(v); });
                       },
                   .mark = MarkRule::Always},
    .timeZone = {.section = "time",
                 .name = "timeZone",
                 .control = "timeZone",
                 .kind = FieldKind::Number,
                 .maxLength = kTimeZoneLength,
                 .showFn = [](const TConfigRecord& r, int) { return decimalText(r.time.timeZone); },
                 .changeFn =
                     [](TConfigRecord& r, int, const QString& t) {
                         // The time zone is kept signed at 16 bits, so negative zones store as
                         // typed; the -12..12 range is enforced only by the leaveFn.
                         return storeQuietly(t, [&r](std::int32_t v) { r.time.timeZone = atWidth<std::int16_t>(v); });
                     },
                 .leaveFn = [](const TConfigRecord&, int,
                               const QString& t) { return timeRange(t, kMinTimeZone, kMaxTimeZone, kTimeZoneText); }},
    .hour = {
        .section = "time",
        .name = "hour",
        .control = "timeHour",
        .kind = FieldKind::Number,
        .maxLength = kTwoDigits,
        .showFn = [](const TConfigRecord& r, int) { return decimalText(r.time.hour); },
        .changeFn =
            [](TConfigRecord& r, int, const QString& t) {
                return storeQuietly(t, [&r](std::int32_t v) { r.time.hour = atWidth<std::uint16_t>(v); });
            },
        .leaveFn = [](const TConfigRecord&, int, const QString& t) { return timeRange(t, 0, kMaxHour, kHourText); },
        .enabledFn = manualTimeEnabled,
        .greyedBy = "time.timeEnable"},
    .minute = {
        .section = "time",
        .name = "minute",
        .control = "timeMinute",
        .kind = FieldKind::Number,
        .filter = KeyFilter::Digits,
        .showFn = [](const TConfigRecord& r, int) { return decimalText(r.time.minute); },
        .changeFn =
            [](TConfigRecord& r, int, const QString& t) {
                return storeQuietly(t, [&r](std::int32_t v) { r.time.minute = atWidth<std::uint16_t>(v); });
            },
        .leaveFn = [](const TConfigRecord&, int, const QString& t) { return timeRange(t, 0, kMaxMinute, kMinuteText); },
        .enabledFn = manualTimeEnabled,
        .greyedBy = "time.timeEnable"},
    .day = {.section = "time",
            .name = "day",
            .control = "timeDay",
            .kind = FieldKind::Number,
            .maxLength = kTwoDigits,
            .showFn = [](const TConfigRecord& r, int) { return decimalText(r.time.day); },
            .changeFn =
                [](TConfigRecord& r, int, const QString& t) {
                    return storeQuietly(t, [&r](std::int32_t v) { r.time.day = atWidth<std::uint16_t>(v); });
                },
            .leaveFn = [](const TConfigRecord&, int, const QString& t) { return timeRange(t, 1, kMaxDay, kDayText); },
            .enabledFn = manualTimeEnabled,
            .greyedBy = "time.timeEnable"},
    .month = {
        .section = "time",
        .name = "month",
        .control = "timeMonth",
        .kind = FieldKind::Number,
        .maxLength = kTwoDigits,
        .filter = KeyFilter::Digits,
        .showFn = [](const TConfigRecord& r, int) { return decimalText(r.time.month); },
        .changeFn =
            [](TConfigRecord& r, int, const QString& t) {
                return storeQuietly(t, [&r](std::int32_t v) { r.time.month = atWidth<std::uint16_t>(v); });
            },
        .leaveFn = [](const TConfigRecord&, int, const QString& t) { return timeRange(t, 1, kMaxMonth, kMonthText); },
        .enabledFn = manualTimeEnabled,
        .greyedBy = "time.timeEnable"},
    .year = {.section = "time",
             .name = "year",
             .control = "timeYear",
             .kind = FieldKind::Number,
             .maxLength = kYearLength,
             .showFn = [](const TConfigRecord& r, int) { return decimalText(r.time.year); },
             .changeFn =
                 [](TConfigRecord& r, int, const QString& t) {
                     return storeQuietly(t, [&r](std::int32_t v) { r.time.year = atWidth<std::uint16_t>(v); });
                 },
             .leaveFn = [](const TConfigRecord&, int,
                           const QString& t) { return timeRange(t, kMinYear, kMaxYear, kYearText); },
             .enabledFn = manualTimeEnabled,
             .greyedBy = "time.timeEnable"},
};

// ---- Target list

std::optional<int> TargetList::valueAt(int position) const
{
    // A stored target value is its list position, so both directions are the identity within
    // range. Anything outside the list maps to nothing here and to -1 in positionOf.
    if (position < 0 || position >= texts.size())
        return {};
    return position;
}

int TargetList::positionOf(int stored) const
{
    return stored >= 0 && stored < texts.size() ? stored : -1;
}

TargetList targetList(const TConfigRecord& rec)
{
    TargetList list;
    // Outlets take positions 0 to kOutletCount-1, labelled from 1: outlet index 0 named "Pump"
    // reads "1 - Pump". Named groups follow in slot order, each entry noting its outlet or its
    // group slot, with -1 for the other.
    for (int outlet = 0; outlet < kOutletCount; ++outlet) {
        list.texts.append(kOutletTarget.arg(outlet + 1).arg(fieldText(rec.outlets[outlet].name)));
        list.entries.append({outlet, -1});
    }
    for (int slot = 0; slot < kGroupSlots; ++slot) {
        const QString name = fieldText(rec.groups[slot].name);
        // Unnamed group slots get no position. The value stored for a group therefore depends on
        // how many earlier group slots have names.
        if (name.isEmpty())
            continue;
        list.texts.append(kGroupTarget.arg(name));
        list.entries.append({-1, slot});
    }
    return list;
}

QString targetText(const TConfigRecord& rec, int stored)
{
    const TargetList list = targetList(rec);
    const int position = list.positionOf(stored);
    // A stored value beyond the list shows as an empty string.
    return position < 0 ? QString() : list.texts[position];
}

Converted<int> convertTarget(const TConfigRecord& rec, const QString& text)
{
    const TargetList list = targetList(rec);
    // On failure, notAChoiceRefusal is given the full list of labels along with the text.
    if (const std::optional<int> value = targetValue(list, text))
        return {*value, {}};
    return {{}, notAChoiceRefusal(list.texts, text)};
}

std::optional<int> targetValue(const TargetList& list, const QString& text)
{
    // Matching runs in three passes: an exact label first, then a case-insensitive one, then the
    // text read as a position. So "1 - pump" finds "1 - Pump", while "3" selects position 3, the
    // fourth entry, and not the entry labelled "3 - ...".
    for (int p = 0; p < list.texts.size(); ++p)
        if (list.texts[p] == text)
            return p;
    for (int p = 0; p < list.texts.size(); ++p)
        if (list.texts[p].compare(text, Qt::CaseInsensitive) == 0)
            return p;
    const Converted<std::int32_t> n = convertInteger(text);
    if (n.value)
        return list.valueAt(*n.value);
    return {};
}

// ---- Timed events

bool eventInUse(const TConfigRecord& rec, int slot)
{
    // A slot counts as used when the first byte of its name is non-zero. A slot index outside
    // 0..kTimedEvents-1 is never in use.
    return slot >= 0 && slot < kTimedEvents && rec.events[slot].name[0] != '\0';
}

int eventCount(const TConfigRecord& rec)
{
    int n = 0;
    for (int slot = 0; slot < kTimedEvents; ++slot)
        n += eventInUse(rec, slot);
    return n;
}

const TimedEventsPageFields kEventFields{
    .name = {.section = "events",
             .name = "name",
             .control = "timedEventName",
             .kind = FieldKind::Text,
             .maxLength = kEventNameLength,
             .showFn = [](const TConfigRecord& r, int i) { return fieldText(r.events[i].name); },
             .changeFn = [](TConfigRecord& r, int i, const QString& t) -> Check {
                 // The name is stored exactly as typed. Emptiness and clashes with other events
                 // are checked only when the field is left.
                 setFieldText(r.events[i].name, t);
                 return {};
             },
             .leaveFn =
                 [](const TConfigRecord& r, int i, const QString& t) {
                     // The clash search runs only when the name is not empty.
                     const Check empty = requireValue(kEventNameLabel, t);
                     return empty ? empty : eventNameClash(r, i, t);
                 }},
    .byte21 = {.section = "events",
               .name = "byte21",
               .kind = FieldKind::Number,
               .showFn = [](const TConfigRecord& r, int i) { return decimalText(r.events[i].byte21); }},
    .minute = {
        .section = "events",
        .name = "minute",
        .control = "timedEventTime",
        .kind = FieldKind::Number,
        .maxLength = kTwoDigits,
        .filter = KeyFilter::Digits,
        .showFn = [](const TConfigRecord& r, int i) { return decimalText(r.events[i].minute); },
        .changeFn = [](TConfigRecord& r, int i, const QString& t) { return storeTimePart(r.events[i], t, false); },
        .leaveFn = [](const TConfigRecord& r, int i, const QString&) { return eventTimeCheck(r.events[i]); }},
    .hour = {.section = "events",
             .name = "hour",
             .control = "timedEventTime",
             .kind = FieldKind::Number,
             .maxLength = kTwoDigits,
             .filter = KeyFilter::Digits,
             .showFn = [](const TConfigRecord& r, int i) { return decimalText(r.events[i].hour); },
             .changeFn = [](TConfigRecord& r, int i, const QString& t) { return storeTimePart(r.events[i], t, true); },
             .leaveFn = [](const TConfigRecord& r, int i, const QString&) { return eventTimeCheck(r.events[i]); }},
    .day = {.section = "events",
            .name = "day",
            .control = "timedEventDate",
            .kind = FieldKind::Number,
            .maxLength = kTwoDigits,
            .filter = KeyFilter::Digits,
            .showFn = [](const TConfigRecord& r, int i) { return decimalText(r.events[i].day); },
            .changeFn =
                [](TConfigRecord& r, int i, const QString& t) {
                    // Day is limited to 1..31 on its own; the combination with month and year is
                    // checked on leaving.
                    return storeDatePart(t, 1, kMaxDay,
                                         [&r, i](std::int32_t v) { r.events[i].day = static_cast<std::uint8_t>(v); });
                },
            .leaveFn = [](const TConfigRecord& r, int i, const QString&) { return eventDateCheck(r.events[i]); }},
    .month = {.section = "events",
              .name = "month",
              .control = "timedEventDate",
              .kind = FieldKind::Number,
              .maxLength = kTwoDigits,
              .filter = KeyFilter::Digits,
              .showFn = [](const TConfigRecord& r, int i) { return decimalText(r.events[i].month); },
              .changeFn =
                  [](TConfigRecord& r, int i, const QString& t) {
                      // The lower bound of 0 lets month 0, meaning no date set, be typed.
                      return storeDatePart(t, 0, kMaxMonth, [&r, i](std::int32_t v) {
                          r.events[i].month = static_cast<std::uint8_t>(v);
                      });
                  },
              .leaveFn = [](const TConfigRecord& r, int i, const QString&) { return eventDateCheck(r.events[i]); }},
    .year = {.section = "events",
             .name = "year",
             .control = "timedEventDate",
             .kind = FieldKind::Number,
             .maxLength = kYearLength,
             .filter = KeyFilter::Digits,
             .showFn = [](const TConfigRecord& r, int i) { return decimalText(eventFullYear(r.events[i].year)); },
             .changeFn =
                 [](TConfigRecord& r, int i, const QString& t) {
                     // The year is shown and typed in full but stored as a byte through
                     // eventYearByte, limited to the years the date pickers allow.
                     return storeDatePart(t, firstEventDate().year(), lastEventDate().year(),
                                          [&r, i](std::int32_t v) { r.events[i].year = eventYearByte(v); });
                 },
             .leaveFn = [](const TConfigRecord& r, int i, const QString&) { return eventDateCheck(r.events[i]); }},
    .byte27 = {.section = "events",
               .name = "byte27",
               .kind = FieldKind::Number,
               .showFn = [](const TConfigRecord& r, int i) { return decimalText(r.events[i].byte27); }},
    .repeat = {.section = "events",
               .name = "repeat",
               .control = "timedEventRepeat",
               .kind = FieldKind::Choice,
               .choices = kRepeatChoices,
               .showFn = [](const TConfigRecord& r, int i) { return choiceText(kRepeatChoices, r.events[i].repeat); },
               .changeFn =
                   [](TConfigRecord& r, int i, const QString& t) {
                       return storeChoice(kRepeatChoices, t,
                                          [&r, i](std::int64_t v) { r.events[i].repeat = atWidth<std::uint8_t>(v); });
                   },
               .mark = MarkRule::Later},
    .action = {
        .section = "events",
        .name = "action",
        .control = "timedEventAction",
        .kind = FieldKind::Choice,
        .choices = kEventActionChoices,
        .showFn = [](const TConfigRecord& r, int i) { return choiceText(kEventActionChoices, r.events[i].action); },
        .changeFn =
            [](TConfigRecord& r, int i, const QString& t) {
                return storeChoice(kEventActionChoices, t,
                                   [&r, i](std::int64_t v) { r.events[i].action = atWidth<std::uint8_t>(v); });
            },
        .mark = MarkRule::Later},
    .applyTo = {
        .section = "events",
        .name = "applyTo",
        .control = "timedEventControl",
        .kind = FieldKind::Choice,
        .showFn = [](const TConfigRecord& r, int i) { return targetText(r, r.events[i].applyTo); },
        .changeFn =
            [](TConfigRecord& r, int i, const QString& t) {
                // The target is stored only when the text converts; otherwise the refusal is
                // returned and applyTo keeps its old value.
                const Converted<int> c = convertTarget(r, t);
                if (c.value)
                    r.events[i].applyTo = static_cast<std::uint8_t>(*c.value);
                return c.refusal;
            },
        .mark = MarkRule::Later,
        .itemsFn = [](const TConfigRecord& r) { return targetList(r).texts; },
        .positionFn = [](const TConfigRecord& r, int i) { return targetList(r).positionOf(r.events[i].applyTo); }},
};

SelectorItems eventSelectItems(const TConfigRecord& rec)
{
    QList<SlotName> names;
    for (int slot = 0; slot < kTimedEvents; ++slot)
        if (eventInUse(rec, slot))
            names.append({slot, fieldText(rec.events[slot].name)});
    const int n = static_cast<int>(names.size());
    // Events are listed in slot order. Add is offered only while a slot is free, and Delete only
    // when at least one event exists.
    return selectorItems(names, kEventSeparator, kAddEvent, n<kTimedEvents, kDeleteEvent, n> 0);
}

QString newEventName(const TConfigRecord& rec)
{
    // The number comes from the count of used slots: with two events in use, the new name is
    // "NewEvent3".
    return kNewEventName.arg(eventCount(rec) + 1);
}

AddResult addEvent(TConfigRecord& rec, const LocalClock& now)
{
    // The new event takes the lowest free slot.
    int slot = 0;
    while (slot < kTimedEvents && eventInUse(rec, slot))
        ++slot;
    if (slot == kTimedEvents)
        return {-1, Refusal{kTooManyEventsText}};
    TTimedEvent& e = rec.events[slot];
    // newEventName runs before the name is written, while the free slot still reads as unused, so
    // the count does not include the new event.
    setFieldText(e.name, newEventName(rec));
    // The new event is stamped with the given local date and time, with its year stored as a byte.
    // applyTo 0 is list position 0, the first outlet.
    e.day = static_cast<std::uint8_t>(now.day);
    e.month = static_cast<std::uint8_t>(now.month);
    e.year = eventYearByte(now.year);
    e.hour = static_cast<std::uint8_t>(now.hour);
    e.minute = static_cast<std::uint8_t>(now.minute);
    e.action = kNewEventAction;
    e.applyTo = 0;
    e.repeat = 0;
    return {slot, {}};
}

QString deleteEventQuestion(const TConfigRecord& rec, int slot)
{
    // For a slot not in use, the question is shown with an empty name.
    return kDeleteEventQuestion.arg(eventInUse(rec, slot) ? fieldText(rec.events[slot].name) : QString());
}

bool deleteEvent(TConfigRecord& rec, int slot)
{
    if (!eventInUse(rec, slot))
        return false;
    // Later events move down one slot in order, and the last slot is zeroed so it reads as unused.
    // For example, deleting slot 1 moves slot 2 into slot 1, so the slot numbers of later events
    // change.
    std::copy(rec.events + slot + 1, rec.events + kTimedEvents, rec.events + slot);
    zeroFill(rec.events[kTimedEvents - 1]);
    return true;
}

Check eventNameClash(const TConfigRecord& rec, int slot, const QString& name)
{
    // The comparison is exact and case-sensitive, skips the event's own slot, and ignores unused
    // slots.
    for (int other = 0; other < kTimedEvents; ++other)
        if (other != slot && eventInUse(rec, other) && fieldText(rec.events[other].name) == name)
            return beepAndStay(kEventUsedText.arg(name));
    return {};
}

// ---- Pickers

QDate firstEventDate()
{
    // The pickers span from January 1 of the year that byte 0 stands for to December 31 of the
    // year that byte 0xFF stands for.
    return QDate(eventFullYear(0), 1, 1);
}

QDate lastEventDate()
{
    return QDate(eventFullYear(0xFF), 12, 31);
}

EventDate shownEventDate(const TConfigRecord& rec, int slot, const QDate& today)
{
    const TTimedEvent& e = rec.events[slot];
    // With no date set, the picker shows today and the record is left unchanged.
    if (e.month == 0)
        return {today, {}};
    // A stored date that is not a real calendar date gives the date refusal and no date.
    if (Check refused = eventDateCheck(e))
        return {{}, refused};
    return {QDate(eventFullYear(e.year), e.month, e.day), {}};
}

EventTime shownEventTime(const TConfigRecord& rec, int slot)
{
    const TTimedEvent& e = rec.events[slot];
    // A stored hour or minute beyond its range gives the time refusal instead of a QTime.
    if (Check refused = eventTimeCheck(e))
        return {{}, refused};
    return {QTime(e.hour, e.minute), {}};
}

Check setEventDate(TConfigRecord& rec, int slot, const QDate& date)
{
    // Dates outside the pickers' span are refused, because the year could not be stored in a byte;
    // on refusal nothing is written.
    if (!date.isValid() || date < firstEventDate() || date > lastEventDate())
        return badDate();
    TTimedEvent& e = rec.events[slot];
    e.day = static_cast<std::uint8_t>(date.day());
    e.month = static_cast<std::uint8_t>(date.month());
    e.year = eventYearByte(date.year());
    return {};
}

void setEventTime(TConfigRecord& rec, int slot, const QTime& time)
{
    // An invalid time is ignored without a message, unlike setEventDate, which refuses.
    if (!time.isValid())
        return;
    TTimedEvent& e = rec.events[slot];
    e.hour = static_cast<std::uint8_t>(time.hour());
    e.minute = static_cast<std::uint8_t>(time.minute());
}

std::span<const FieldSpec* const> timePageFields()
{
    // The pointers give the page's field order. The array is static, so the returned span stays
    // valid after the call.
    static const FieldSpec* const fields[] = {&kTimeFields.timeServer, &kTimeFields.timeEnable, &kTimeFields.timeZone,
                                              &kTimeFields.hour,       &kTimeFields.minute,     &kTimeFields.day,
                                              &kTimeFields.month,      &kTimeFields.year};
    return fields;
}

std::span<const FieldSpec* const> timedEventsPageFields()
{
    // Event fields are listed in the same page order, including the two display-only byte fields.
    static const FieldSpec* const fields[] = {&kEventFields.name,   &kEventFields.byte21, &kEventFields.minute,
                                              &kEventFields.hour,   &kEventFields.day,    &kEventFields.month,
                                              &kEventFields.year,   &kEventFields.byte27, &kEventFields.repeat,
                                              &kEventFields.action, &kEventFields.applyTo};
    return fields;
}

} // namespace relvo
