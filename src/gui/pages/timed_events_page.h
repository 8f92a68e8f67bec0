#pragma once
// TimedEventsPage: the "Timed Events" page, the sixteen event slots (TTimedEvent). The event selector lists the
// named slots, "--", "Add Event" and "Delete Event"; the page keeps the slot it shows (not the list position). The
// name, the date and time pickers and the three lists (repeat, action, "Apply To" target) edit the shown event;
// the lists store without a mark check. Nothing is stored while no event is shown.

#include "gui/pages/settings_page.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

namespace relvo {

class TimedEventsPage : public SettingsPage {
    Q_OBJECT
public:
    explicit TimedEventsPage(const PageContext& context, QWidget* parent = nullptr);

    // The slot shown in the fields; -1: none.
    int currentEvent() const { return currentEvent_; }

protected:
    // LoadTimedEventsPage: the lists rebuilt without a selection, no event shown, the pickers at now.
    void loadPage(const TConfigRecord& rec) override;

private:
    void timedEventSelectChange(int position);
    void addEventChosen();
    void deleteEventChosen();
    // The shown event's name, pickers and lists; a stored date or time the pickers cannot show is refused with its
    // message, and what comes after it is not shown.
    void showChosenEvent();
    // The selector's items from the names now in the slots, the shown event selected again.
    void rebuildSelect();
    void timedEventDateChange(const QDate& date);
    void timedEventTimeChange(const QTime& time);

    QComboBox* timedEventSelect_;
    QLineEdit* timedEventName_;
    QDateEdit* timedEventDate_;
    QTimeEdit* timedEventTime_;
    QComboBox* timedEventRepeat_;
    QComboBox* timedEventAction_;
    QComboBox* timedEventControl_;
    SelectorItems items_;
    int currentEvent_ = -1;
};

} // namespace relvo
