#pragma once
// TimedEventsPage: the "Timed Events" page: the sixteen timed outlet actions. Its editor is not built yet: the page
// shows its title.

#include "gui/pages/settings_page.h"

namespace relvo {

class TimedEventsPage : public SettingsPage {
    Q_OBJECT
public:
    explicit TimedEventsPage(const PageContext& context, QWidget* parent = nullptr);
};

} // namespace relvo
