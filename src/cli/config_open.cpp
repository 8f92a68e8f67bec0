/*
 * Opens configuration files for relvoctl. openConfigRecord reads the file with readConfigFile and
 * takes its record through openedRecord. Only then does noteOpening report on stderr a conversion
 * from an older layout and a lost tail.
 */
#include "cli/config_open.h"

namespace relvo::cli {

QString quoted(const QString& file)
{
    return QLatin1Char('"') + file + QLatin1Char('"');
}

void noteOpening(CliIo& io, const QString& file, const OpenedConfig& opened)
{
    // At most one layout note is printed, and the lost-tail note may follow it.
    if (opened.layout == ConfigLayout::Version130)
        note(io, QStringLiteral("%1 is a version 1.30 file, converted to the 1.60 layout").arg(quoted(file)));
    else if (opened.layout == ConfigLayout::Older)
        note(io, QStringLiteral("%1 has the older layout (version text \"%2\"), converted to the 1.60 layout")
                     .arg(quoted(file), QString::fromLatin1(opened.versionText.c_str())));
    if (opened.tailLost)
        note(io, QStringLiteral("%1: %2").arg(quoted(file), lostTailNote(opened)));
}

TConfigRecord openConfigRecord(CliIo& io, const QString& file)
{
    const OpenedConfig opened = readConfigFile(file);
    const TConfigRecord rec = openedRecord(opened);
    noteOpening(io, file, opened);
    return rec;
}

} // namespace relvo::cli
