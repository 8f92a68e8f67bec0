/*
 * Builds and drives the Timed Events page. The selector's texts and their meanings come from
 * eventSelectItems and are kept in items_, so a list position is turned into an entry (a slot,
 * Add, Delete, the separator or none) through items_.at. The page then keeps currentEvent_, a slot
 * rather than a position, which every bound field reads through its element function. Add and
 * Delete change the working record through addEvent and deleteEvent, then rebuild the selector or
 * load the page again. The date and time pickers are not bound: their handlers store through
 * setEventDate and setEventTime.
 */
#include "gui/pages/timed_events_page.h"

#include "gui/form_helpers.h"
#include "gui/guarded.h"
#include "gui/pages/page_forms.h"
#include "gui/prompts.h"
#include "workflow/time_page_rules.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <utility>

namespace relvo {

namespace {

// The event name and the selector share one width, so a full name fits in both.
constexpr int kEventNameChars = 20;
constexpr int kListChars = 10;
constexpr int kTargetChars = 24; // "G - " and a name of 20

} // namespace

TimedEventsPage::TimedEventsPage(const PageContext& context, QWidget* parent)
    : SettingsPage(kTimedEventsPage, context, parent)
{
    timedEventSelect_ = makePageList("timedEventSelect", kEventNameChars, this);
    timedEventName_ = makePageField("timedEventName", kEventNameChars, this);
    timedEventDate_ = new QDateEdit(this);
    timedEventDate_->setObjectName(QStringLiteral("timedEventDate"));
    timedEventDate_->setCalendarPopup(true);
    // The picker offers only dates between firstEventDate() and lastEventDate().
    timedEventDate_->setDateRange(firstEventDate(), lastEventDate());
    timedEventTime_ = new QTimeEdit(this);
    timedEventTime_->setObjectName(QStringLiteral("timedEventTime"));
    timedEventTime_->setDisplayFormat(QString::fromLatin1(kEventTimeFormat));
    timedEventRepeat_ = makePageList("timedEventRepeat", kListChars, this);
    timedEventAction_ = makePageList("timedEventAction", kListChars, this);
    timedEventControl_ = makePageList("timedEventControl", kTargetChars, this);

    QFormLayout* form = makeForm();
    addLabelledRow(form, "Select Event:", timedEventSelect_);
    addLabelledRow(form, "Event Name:", timedEventName_);
    addLabelledRow(form, "Start Date:", timedEventDate_);
    addLabelledRow(form, "Time:", timedEventTime_);
    // The pickers' text parts are named as the pickers are, by their labels.
    for (const auto& [picker, name] : {std::pair<QWidget*, const char*>{timedEventDate_, "Start Date"},
                                       std::pair<QWidget*, const char*>{timedEventTime_, "Time"}}) {
        picker->setAccessibleName(QString::fromLatin1(name));
        for (QLineEdit* part : picker->findChildren<QLineEdit*>())
            part->setAccessibleName(QString::fromLatin1(name));
    }
    addLabelledRow(form, "Repeats Every:", timedEventRepeat_);
    addLabelledRow(form, "Action:", timedEventAction_);
    addLabelledRow(form, "Apply To:", timedEventControl_);
    body()->addLayout(form);

    // The lambda reads currentEvent_ on each call, not at bind time, so the bound name and lists
    // follow whichever event is chosen later, and -1 while none is shown.
    const ElementOf event = [this] { return currentEvent_; };
    bindText(timedEventName_, kEventFields.name, event);
    bindChoice(timedEventRepeat_, kEventFields.repeat, event);
    bindChoice(timedEventAction_, kEventFields.action, event);
    bindChoice(timedEventControl_, kEventFields.applyTo, event);
    // After the name is stored: the selector follows the typing.
    connect(timedEventName_, &QLineEdit::textChanged, this, guarded(prompts(), [this] {
                // With no event shown the selector is left alone. rebuildSelect blocks the
                // selector's signals, so rebuilding it here does not re-enter
                // timedEventSelectChange.
                if (currentEvent_ >= 0)
                    rebuildSelect();
            }));
    for (QWidget* control : std::initializer_list<QWidget*>{timedEventSelect_, timedEventDate_, timedEventTime_})
        guardControl(control);
    connect(timedEventSelect_, &QComboBox::currentIndexChanged, this,
            guarded(prompts(), this, &TimedEventsPage::timedEventSelectChange));
    connect(timedEventDate_, &QDateEdit::dateChanged, this,
            guarded(prompts(), this, &TimedEventsPage::timedEventDateChange));
    connect(timedEventTime_, &QTimeEdit::timeChanged, this,
            guarded(prompts(), this, &TimedEventsPage::timedEventTimeChange));
}

void TimedEventsPage::loadPage(const TConfigRecord& rec)
{
    // items_ is replaced first, because clearing and refilling the selector can emit
    // currentIndexChanged, and the handler looks that position up in items_.
    items_ = eventSelectItems(rec);
    timedEventSelect_->clear();
    timedEventSelect_->addItems(items_.texts);
    // No event is chosen after a load: the selector shows no entry, and currentEvent_ is -1 before
    // showBound reads it.
    timedEventSelect_->setCurrentIndex(-1);
    currentEvent_ = -1;
    showBound(rec);
    // The unbound pickers are set to now with their signals open, but their handlers return
    // without storing while currentEvent_ is -1.
    const QDateTime now = QDateTime::currentDateTime();
    timedEventDate_->setDate(now.date());
    timedEventTime_->setTime(now.time());
    // This is set after showBound, so the repeat list shows its first entry whatever showBound put
    // there.
    timedEventRepeat_->setCurrentIndex(0);
}

void TimedEventsPage::timedEventSelectChange(int position)
{
    // Only the Name entry changes currentEvent_ to a slot. Add and Delete reach their handlers
    // with the previously shown event still in currentEvent_.
    const SelectorEntry entry = items_.at(position);
    switch (entry.kind) {
    case EntryKind::Add:
        addEventChosen();
        return;
    case EntryKind::Delete:
        deleteEventChosen();
        return;
    case EntryKind::Name:
        currentEvent_ = entry.slot;
        showChosenEvent();
        return;
    case EntryKind::Separator:
        // The list leaves "--" for no selection, as the Users and Groups selectors do: the wheel or an arrow key
        // moving on from an event stops there and never reaches "Add Event" or "Delete Event".
        selectQuietly(timedEventSelect_, -1);
        currentEvent_ = -1;
        showBound(working());
        return;
    // No entry: the fields are shown again from the working record with no event, so nothing is
    // stored through them.
    case EntryKind::None:
        currentEvent_ = -1;
        showBound(working());
        return;
    }
}

void TimedEventsPage::addEventChosen()
{
    // When the add is refused, currentEvent_ goes to -1 before rebuildSelect. The rebuilt selector
    // is therefore set to positionOf(-1) rather than kept on "Add Event", and the message points
    // at the selector.
    const AddResult added = addEvent(working(), localClockNow());
    if (added.refusal) {
        currentEvent_ = -1;
        rebuildSelect();
        refuse(added.refusal, timedEventSelect_);
        return;
    }
    // The new slot is kept before the rebuild, so the rebuilt selector stands on the new name;
    // showChosenEvent then fills the fields.
    currentEvent_ = added.slot;
    rebuildSelect();
    showChosenEvent();
}

void TimedEventsPage::deleteEventChosen()
{
    // The slot is the one shown before "Delete Event" was picked. The page is marked only when an
    // event was shown, the user answered Yes and deleteEvent returned true; load(working()) runs
    // in every case.
    const int slot = currentEvent_;
    if (slot >= 0 && prompts().question(deleteEventQuestion(working(), slot)) && deleteEvent(working(), slot))
        markEdited();
    load(working());
}

void TimedEventsPage::showChosenEvent()
{
    // The blockers keep setDate and setTime from calling timedEventDateChange and
    // timedEventTimeChange, which would store the shown values back and mark the page edited.
    const QSignalBlocker quietDate(timedEventDate_);
    const QSignalBlocker quietTime(timedEventTime_);
    showBound(working());
    const EventDate date = shownEventDate(working(), currentEvent_, QDate::currentDate());
    if (refuse(date.refusal, nullptr))
        return;
    timedEventDate_->setDate(date.date);
    const EventTime time = shownEventTime(working(), currentEvent_);
    if (refuse(time.refusal, nullptr))
        return;
    timedEventTime_->setTime(time.time);
}

void TimedEventsPage::rebuildSelect()
{
    // Blocked, so clearing and refilling do not call timedEventSelectChange. The index is looked
    // up again because a changed name can move the slot's position in the new list.
    const QSignalBlocker quiet(timedEventSelect_);
    items_ = eventSelectItems(working());
    timedEventSelect_->clear();
    timedEventSelect_->addItems(items_.texts);
    timedEventSelect_->setCurrentIndex(items_.positionOf(currentEvent_));
}

void TimedEventsPage::timedEventDateChange(const QDate& date)
{
    // With no event shown nothing is stored. A date that setEventDate refuses leaves the page
    // unmarked, and the message points at the date picker.
    if (currentEvent_ < 0 || refuse(setEventDate(working(), currentEvent_, date), timedEventDate_))
        return;
    markEdited();
}

void TimedEventsPage::timedEventTimeChange(const QTime& time)
{
    // Any time change made while an event is shown is stored and marks the page.
    if (currentEvent_ < 0)
        return;
    setEventTime(working(), currentEvent_, time);
    markEdited();
}

} // namespace relvo
