#pragma once
// What every upload checks before it sends anything (the window's, relvoctl upload and whatever else sends a
// configuration): the values of the sections it sends that the setting pages would refuse or could not show or
// produce. A configuration file carries no checksum, so a damaged file is found only by its values.

#include "workflow/page_rules.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <span>

namespace relvo {

// The problems checkRecord finds in the sections (numbers of kSections) an upload sends, in record order.
QList<FieldProblem> uploadProblems(const TConfigRecord& rec, std::span<const int> sections);

// One line per problem, "users[1].password: Password requires a value", each message on one line; after limit
// lines, one more that says how many were left out ("... and 3 more"). limit 0: every line.
QStringList problemLines(const QList<FieldProblem>& problems, int limit = 0);

} // namespace relvo
