#pragma once
// ConfigDocument: the configuration the window works on. It holds the working record, the baseline it is compared
// with (as last downloaded, opened, saved or created), and the current file name, and answers whether a section or
// setting page differs from the baseline: the page marks and the upload boxes follow that answer.

#include "model/config_record.h"
#include "model/config_sections.h"

#include <QString>

namespace relvo {

class ConfigDocument {
public:
    ConfigDocument();

    TConfigRecord& working() { return working_; }
    const TConfigRecord& working() const { return working_; }
    const TConfigRecord& baseline() const { return baseline_; }

    // Makes record the working configuration and the baseline, under fileName (a download, New, Open).
    void adopt(const TConfigRecord& record, const QString& fileName);
    // A configuration was downloaded, created or opened: until then the working record is all zero bytes, and its
    // version block is none a unit would take.
    bool hasConfiguration() const { return loaded_; }
    // The working configuration becomes the baseline (nothing differs any more).
    void takeAsBaseline() { baseline_ = working_; }
    // An upload sent the first count user records, each with its index byte set to its slot. Both records keep
    // those bytes: they are the upload's bookkeeping, not an edit, so they never mark the Users page.
    void noteUsersSent(int count);

    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }
    // The file name with every folder part removed, as the page titles show it.
    QString shownFileName() const;

    // True when the section (1..14) or the setting page (0..12) says something else than the baseline (a text
    // array counts up to its terminator: sectionSame).
    bool sectionDiffers(int section) const;
    bool pageDiffers(int page) const { return sectionDiffers(sectionOfPage(page)); }
    // The serial baud rate of the Device section differs from the baseline: a Device upload then needs a reboot.
    bool baudRateChanged() const;

    // The working configuration holds changes since it was last downloaded, opened, saved or created: replacing it
    // or closing the window would lose them.
    bool hasUnsavedChanges() const;
    // "Save changes to NAME?", NAME being the file name without folders ("Untitled" before the first save of a new
    // configuration): what the window asks before such changes would be lost.
    QString saveChangesQuestion() const;

private:
    TConfigRecord working_;
    TConfigRecord baseline_;
    QString fileName_;
    bool loaded_ = false;
};

} // namespace relvo
