/*
 * Keeps the working record and its baseline side by side and answers every change question by
 * comparing the two section by section through sectionSame. adopt and takeAsBaseline make them
 * equal, and noteUsersSent writes the same bytes into both.
 */
#include "workflow/config_document.h"

#include "protocol/upload_engine.h"

#include <algorithm>

namespace relvo {

namespace {
const QString kSaveChangesText = QStringLiteral("Save changes to %1?");
// What a configuration that was never saved is called in that question.
const QString kUntitledName = QStringLiteral("Untitled");
} // namespace

// Both records start as the zero record, so a fresh document shows no changes.
ConfigDocument::ConfigDocument() : working_(zeroRecord()), baseline_(zeroRecord()) {}

void ConfigDocument::adopt(const TConfigRecord& record, const QString& fileName)
{
    working_ = record;
    baseline_ = record;
    fileName_ = fileName;
    loaded_ = true;
}

void ConfigDocument::noteUsersSent(int count)
{
    // The same index bytes go into both records, so sectionSame stays true for them and the upload
    // never shows as an unsaved change.
    setUserIndexBytes(working_, count);
    setUserIndexBytes(baseline_, count);
}

QString ConfigDocument::shownFileName() const
{
    // Folders end at a slash here and at a backslash in names that came from elsewhere.
    const qsizetype cut = std::max(fileName_.lastIndexOf(QLatin1Char('/')), fileName_.lastIndexOf(QLatin1Char('\\')));
    // lastIndexOf gives -1 when there is no separator, so the whole name is kept; "C:\cfg\a.cfg"
    // gives "a.cfg".
    return fileName_.mid(cut + 1);
}

bool ConfigDocument::sectionDiffers(int section) const
{
    const SectionInfo* s = sectionByNumber(section);
    // A number that sectionByNumber does not know gives null and counts as no difference.
    return s && !sectionSame(working_, baseline_, *s);
}

bool ConfigDocument::hasUnsavedChanges() const
{
    return std::any_of(kSections.begin(), kSections.end(),
                       [this](const SectionInfo& s) { return !sectionSame(working_, baseline_, s); });
}

QString ConfigDocument::saveChangesQuestion() const
{
    const QString name = shownFileName();
    return kSaveChangesText.arg(name.isEmpty() ? kUntitledName : name);
}

bool ConfigDocument::baudRateChanged() const
{
    const std::uint32_t now = working_.device.serialBaudRate;
    const std::uint32_t before = baseline_.device.serialBaudRate;
    return now != before;
}

} // namespace relvo
