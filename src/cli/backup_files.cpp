#include "cli/backup_files.h"

#include "cli/cli_text.h"
#include "protocol/download_engine.h"
#include "storage/config_file.h"
#include "storage/field_text.h"

namespace relvo::cli {

namespace {

constexpr char32_t kReplacement = U'_';

bool unsafeInFileName(char32_t c)
{
    switch (c) {
    case U'/':
    case U'\\':
    case U'<':
    case U'>':
    case U':':
    case U'"':
    case U'|':
    case U'?':
    case U'*':
        return true;
    default:
        // Control, format (bidirectional overrides among them), unassigned and private-use characters.
        return !QChar::isPrint(c) && c != U' ';
    }
}

} // namespace

QString safeFileName(const QString& name)
{
    QList<uint> codes = name.toUcs4();
    for (uint& c : codes)
        if (unsafeInFileName(static_cast<char32_t>(c)))
            c = kReplacement;
    if (codes.isEmpty())
        codes.append(kReplacement);
    if (codes.front() == U'.' || codes.front() == U'-')
        codes.front() = kReplacement;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()), codes.size());
}

QString backupFileName(const TConfigRecord& record, const QString& host, const UnitKey& key)
{
    QString name = downloadFileName(record);
    if (fieldText(record.ip.ipAddress) != host) {
        const QString extension = QLatin1Char('.') + QLatin1String(kConfigFileExtension);
        name.chop(extension.size());
        name += QLatin1Char('-') + (isZeroKey(key) ? host : keyHex(key)) + extension;
    }
    return safeFileName(name);
}

} // namespace relvo::cli
