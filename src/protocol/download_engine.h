#pragma once
// DownloadEngine: reads the whole configuration of one unit, fourteen steps of "G" requests over one connection,
// into a record of its own that starts as a copy of the caller's. start() returns at once; the signals report
// progress and finished() the end. The window takes the record only when it wants it (a failed or cancelled
// download leaves the working configuration alone); relvoctl and tests use the waiting run().

#include "model/config_record.h"
#include "protocol/engine_run.h"
#include "protocol/unit_link.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace relvo {

enum class DownloadOutcome {
    Completed,    // every step ran; elements without a reply are listed in missing
    Busy,         // refused: a download was already running
    InvalidLogin, // refused: the user name or password does not fit a request
    Unreachable,  // the connection could not be made (or made again after a failed exchange)
    Refused,      // the unit answered the first step with a status
    BadFirmware,  // the unit runs a firmware this program does not understand; the new version block stays
    GaveUp,       // three sections in a row got no reply: the unit stopped answering
    Cancelled,    // cancel() was called during the run
};

struct MissingElement {
    int section; // 1..14
    int index;   // the index the request carried
};

struct DownloadResult {
    DownloadOutcome outcome = DownloadOutcome::Completed;
    QString message;          // the system's message for the outcome; empty when the outcome has none
    std::uint16_t status = 0; // the status answered to the first step (Refused)
    int storedElements = 0;
    // Elements without a whole reply in time; each kept what it held before the download.
    std::vector<MissingElement> missing;

    bool completed() const { return outcome == DownloadOutcome::Completed; }
};

// The sections that a unit did not answer for, named as the upload boxes name them, with the element number where
// a section has several: "Email, Users 2". One line, for a warning after a download that completed.
QString missingElementsText(const std::vector<MissingElement>& missing);
// The warning after a download that completed with elements missing: what the window shows and relvoctl prints.
QString incompleteDownloadText(const QString& host, const std::vector<MissingElement>& missing);

class DownloadEngine : public QObject {
    Q_OBJECT
public:
    explicit DownloadEngine(const LinkTimings& timings = {}, QObject* parent = nullptr);

    // Starts a whole download from target into record() (which starts as a copy of initial). False, with a
    // finished(Busy) to follow, while a download runs. An element without a reply keeps what initial held; the
    // early ends of the first step leave the rest as it was. When the first element of a section gets no reply,
    // the rest of that section is not asked for; after three such sections in a row the unit is given up.
    bool start(const UnitTarget& target, const TConfigRecord& initial);
    // The same for the version block (the first step, with its rules) and then only the given sections (numbers of
    // kSections): what was just sent read back. The other sections keep what initial held.
    bool startSections(const UnitTarget& target, const TConfigRecord& initial, const std::vector<int>& sections);
    // Starts the first step alone, with its status and firmware rules: what a reboot request sends when no
    // configuration is at hand. record().version holds the result.
    bool startVersionRead(const UnitTarget& target, const TVersionBlock& initial);
    // Ends a running download at once; record() keeps what has arrived.
    void cancel();
    bool isRunning() const { return busy_.isRaised(); }

    // The record the last download wrote into.
    const TConfigRecord& record() const { return record_; }

    // Waiting forms: start, wait for the end with a local event loop, and copy record() back into the caller's.
    DownloadResult run(const UnitTarget& target, TConfigRecord& record);
    DownloadResult runSections(const UnitTarget& target, TConfigRecord& record, const std::vector<int>& sections);
    DownloadResult readVersionBlock(const UnitTarget& target, TVersionBlock& version);

signals:
    void connectionChanged(bool connected);
    void sectionStarted(int section);
    void progress(int value, int maximum); // value grows by each stored element's size, up to the maximum
    void elementMissing(int section, int index);
    void finished(const relvo::DownloadResult& result); // once per start, a refused start too

private:
    bool begin(const UnitTarget& target, int lastSection);
    void beginSection(std::size_t position);
    void requestNext();
    void onReply(const LinkReply& reply);
    void endSection();
    void finish(DownloadOutcome outcome, const QString& message = {});
    bool refuse();
    DownloadResult waitFor(const std::function<bool()>& startRun);

    LinkTimings timings_;
    UnitLink link_;
    BusyFlag busy_;
    TConfigRecord record_;
    UnitTarget target_;
    DownloadResult result_;
    TRequestBlock block_{};
    int lastSection_ = 0;
    std::vector<int> only_;    // the sections read after the version block; empty: every one up to lastSection_
    std::size_t section_ = 0;  // position in kSections
    std::vector<int> indices_; // the index values of the section under way
    std::size_t next_ = 0;     // position in indices_ of the request under way
    bool sectionAnswered_ = false;
    QStringList silentSections_; // the latest sections in a row without any reply
    int gauge_ = 0;
};

// The name a downloaded configuration is given: device name, "-", IP address, ".zbxcfg".
QString downloadFileName(const TConfigRecord& record);

} // namespace relvo
