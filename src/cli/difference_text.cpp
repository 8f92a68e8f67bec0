/*
 * Turns one ConfigDifference into what relvoctl prints. differenceLine builds the text line,
 * showing each side's value against its own record through shownValue, which asks the page rules'
 * show for the field and falls back to the stored JSON value. differenceJson keeps the stored
 * values as they are and masks a secret instead.
 */
#include "cli/difference_text.h"

#include "cli/cli_text.h"
#include "workflow/page_rules.h"

#include <optional>

namespace relvo::cli {

QString shownValue(const TConfigRecord& rec, const QString& path, const QJsonValue& stored)
{
    const std::optional<FieldRef> ref = fieldRule(path);
    if (!ref)
        return compactJson(stored);
    const QString shown = ref->spec->show(rec, ref->element);
    switch (ref->spec->kind) {
    case FieldKind::Number:
    case FieldKind::Mask:
    case FieldKind::Flag:
        // Numbers, masks and flags are shown bare and trimmed. When the page shows only blanks,
        // the stored JSON value stands in, so the line never reads "PATH:  -> ".
        return shown.trimmed().isEmpty() ? compactJson(stored) : printable(shown.trimmed());
    case FieldKind::Choice:
        // An empty show falls back to the stored value; a non-empty choice is quoted like text.
        return shown.isEmpty() ? compactJson(stored) : compactJson(shown);
    case FieldKind::Text:
        return compactJson(shown);
    }
    return compactJson(stored);
}

QString differenceLine(const TConfigRecord& before, const TConfigRecord& after, const ConfigDifference& difference,
                       bool showSecrets)
{
    const QString& path = difference.path;
    // The secret check comes before any call to show, so a masked secret never passes through the
    // page's rendering.
    if (!showSecrets && isSecretPath(path))
        return path + QStringLiteral(": ") + QLatin1String(kChangedSecret);
    return path + QStringLiteral(": ") + shownValue(before, path, difference.before) + QStringLiteral(" -> ") +
           shownValue(after, path, difference.after);
}

QJsonObject differenceJson(const ConfigDifference& difference, bool showSecrets)
{
    const bool masked = !showSecrets && isSecretPath(difference.path);
    QJsonObject row{{QStringLiteral("path"), difference.path},
                    {QStringLiteral("old"), masked ? maskedSecret(difference.before) : difference.before},
                    {QStringLiteral("new"), masked ? maskedSecret(difference.after) : difference.after}};
    if (masked)
        row.insert(QStringLiteral("masked"), true);
    return row;
}

} // namespace relvo::cli
