#pragma once
// The thirteen setting pages, made in index order: the one list the window builds its tabs from.

#include "gui/pages/settings_page.h"

#include <vector>

namespace relvo {

// Page p of the result is the page with index p (Device first, AutoPing last).
std::vector<SettingsPage*> makeSettingPages(const PageContext& context, QWidget* parent);

} // namespace relvo
