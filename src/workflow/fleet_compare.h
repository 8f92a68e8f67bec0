#pragma once
// What relvoctl apply and drift share: a template's chosen sections put into one unit's configuration, the fields
// that change by themselves (no setting anyone made), and the differences between two configurations that count
// as settings, by the section an upload sends them with.

#include "model/config_record.h"
#include "storage/config_json.h"

#include <QStringView>

#include <span>
#include <string_view>
#include <vector>

namespace relvo {

// The paths of the JSON view whose values change by themselves, without anyone setting them: the unit's clock in
// the Time section. They are not drift, and a unit that holds another value there holds what was sent.
std::span<const std::string_view> selfChangingPaths();
bool changesByItself(QStringView path);

// The section (a number of kSections) whose upload sends the field at path: its own section, except the user and
// group counts of the version block, which the Users and Groups sections carry ("version.userCount" is Users).
// 0 for fileVersion and any path outside the sections.
int sectionOfPath(QStringView path);

// The differences between two configurations that are settings: configDifferences without fileVersion (a file's
// layout, not the unit's) and without the fields that change by themselves. With sections, only those whose
// section (sectionOfPath) is one of them.
std::vector<ConfigDifference> settingDifferences(const TConfigRecord& before, const TConfigRecord& after);
std::vector<ConfigDifference> settingDifferences(const TConfigRecord& before, const TConfigRecord& after,
                                                 std::span<const int> sections);

// The sections of these differences, in table order, each once.
std::vector<int> sectionsOf(const std::vector<ConfigDifference>& differences);

// unit with the chosen sections (numbers 2..14 of kSections; others are ignored) taken from tmpl. What makes the
// unit itself stays its own: the device name of the Device section, the address of the IP Address section, and
// the clock of the Time section (the template's would set the unit's clock back to when the file was saved).
// Users come with their count (the slots after the last one an upload sends are left free, their index bytes set
// as the upload sends them), groups with theirs.
TConfigRecord withTemplateSections(const TConfigRecord& unit, const TConfigRecord& tmpl, std::span<const int> sections);

// Whether the IP Address section of config would make a unit that answers at host take a fixed address other
// than host after its restart (a static or ARP-ping mode with another address on the page): it would leave the
// address it is reached at.
bool movesUnitAway(const TConfigRecord& config, const QString& host);

} // namespace relvo
