#include "gui/pages/timed_events_page.h"

namespace relvo {

TimedEventsPage::TimedEventsPage(const PageContext& context, QWidget* parent)
    : SettingsPage(kTimedEventsPage, context, parent)
{}

} // namespace relvo
