#pragma once
// EmailPage: the "Email" page: the mail server and the notices (TEmailSettings). Its editor is not built yet: the page
// shows its title.

#include "gui/pages/settings_page.h"

namespace relvo {

class EmailPage : public SettingsPage {
    Q_OBJECT
public:
    explicit EmailPage(const PageContext& context, QWidget* parent = nullptr);
};

} // namespace relvo
