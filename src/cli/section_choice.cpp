/*
 * Turns the --sections option into section numbers. sectionTitles lists the sendable titles for
 * the usage error.
 */
#include "cli/section_choice.h"

#include "model/config_sections.h"
#include "protocol/upload_engine.h"

#include <QStringList>

#include <algorithm>
#include <string_view>

namespace relvo::cli {

QString sectionTitles(const std::vector<int>& sections)
{
    QStringList titles;
    // A section number without a title adds nothing, so no empty name appears in the list.
    for (const int n : sections)
        if (const std::string_view title = sectionTitle(n); !title.empty())
            titles << QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size()));
    return titles.join(QStringLiteral(", "));
}

std::optional<std::vector<int>> chosenSections(const std::optional<QString>& list, CliIo& io, const char* command)
{
    // When the option is absent, or reads "all" in any case, every upload section is sent.
    if (!list || list->compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
        return allUploadSections();
    std::vector<int> chosen;
    for (const QString& word : list->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const SectionInfo* s = sectionByName(word.trimmed().toStdString());
        // The version section has a name but is refused as unknown.
        if (!s || s->number == kVersionSection) {
            fail(io,
                 QStringLiteral("%1: unknown section \"%2\"; give all or some of: %3")
                     .arg(QLatin1String(command), word.trimmed(), sectionTitles(allUploadSections())),
                 kExitUsage);
            return std::nullopt;
        }
        // Duplicates are dropped and the first order is kept: "Time,time" gives one entry.
        if (std::find(chosen.begin(), chosen.end(), s->number) == chosen.end())
            chosen.push_back(s->number);
    }
    // A list of only commas, such as ",,", leaves nothing after the empty parts are skipped.
    if (chosen.empty()) {
        fail(io, QStringLiteral("%1: --sections names no section").arg(QLatin1String(command)), kExitUsage);
        return std::nullopt;
    }
    return chosen;
}

} // namespace relvo::cli
