/*
 * Runs the page checks over the sections an upload sends and turns the problems into one-line
 * messages, cut short after a limit.
 */
#include "workflow/upload_check.h"

#include <algorithm>

namespace relvo {

QList<FieldProblem> uploadProblems(const TConfigRecord& rec, std::span<const int> sections)
{
    return checkRecord(rec, sections);
}

QStringList problemLines(const QList<FieldProblem>& problems, int limit)
{
    QStringList lines;
    for (const FieldProblem& p : problems) {
        // The limit is tested before each append, so the summary line comes only when a problem is
        // left over: 5 problems with limit 2 give two lines and "... and 3 more".
        if (limit > 0 && lines.size() == limit) {
            lines.append(QStringLiteral("... and %1 more").arg(problems.size() - limit));
            break;
        }
        QString message = p.refusal.message;
        message.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines.append(QStringLiteral("%1: %2").arg(p.path, message));
    }
    return lines;
}

} // namespace relvo
