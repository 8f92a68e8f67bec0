/*
 * Words why a download or other request ended badly: the engine's own message if it has one, else
 * a fallback that names the status when the unit refused. A download that completed but lacks
 * elements gets the incomplete-download text instead.
 */
#include "cli/unit_text.h"

namespace relvo::cli {

QString endMessage(const QString& message, std::uint16_t status, bool refused)
{
    if (!message.isEmpty())
        return message;
    return refused ? QStringLiteral("the unit refused the request with status %1").arg(status)
                   : QStringLiteral("the request was not carried out");
}

QString downloadProblem(const DownloadResult& result, const QString& host)
{
    if (!result.completed())
        return endMessage(result.message, result.status, result.outcome == DownloadOutcome::Refused);
    if (!result.missing.empty())
        return incompleteDownloadText(host, result.missing) + QLatin1String(kNothingWritten);
    return {};
}

} // namespace relvo::cli
