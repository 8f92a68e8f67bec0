#pragma once
// DownloadEngine: reads the whole configuration of one unit into the caller's working record, fourteen steps of
// "G" requests over one connection. The window and relvoctl drive the same engine; run() returns when the
// download has ended, and the signals report progress on the way.

#include "model/config_record.h"
#include "protocol/unit_link.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

namespace relvo {

enum class DownloadOutcome {
    Completed,    // every step ran; elements without a reply are listed in missing
    Busy,         // refused: a download was already running
    InvalidLogin, // refused: the user name or password does not fit a request
    Unreachable,  // the connection could not be made (or made again after a failed exchange)
    Refused,      // the unit answered the first step with a status
    BadFirmware,  // the unit runs a firmware this program does not understand; the new version block stays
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

class DownloadEngine : public QObject {
    Q_OBJECT
public:
    explicit DownloadEngine(const LinkTimings& timings = {}, QObject* parent = nullptr);

    // Runs a whole download from target.host into record and returns when it has ended. Refused (Busy) while
    // a download runs. An element without a whole reply keeps its content; the early ends of the first step
    // leave the rest of the record as it was.
    DownloadResult run(const UnitTarget& target, TConfigRecord& record);

    // Runs the first step alone, with its status and firmware rules, into version (left alone unless a whole
    // reply came): what a reboot request sends when no configuration is at hand.
    DownloadResult readVersionBlock(const UnitTarget& target, TVersionBlock& version);

    bool isRunning() const { return running_; }

    // Ends a running download after the exchange under way; the record keeps what has arrived.
    void cancel();

signals:
    void connectionChanged(bool connected);
    void sectionStarted(int section);
    void progress(int value, int maximum); // value grows by each stored element's size, up to the maximum
    void elementMissing(int section, int index);
    void finished(const relvo::DownloadResult& result); // every run that started; not for a refused start

private:
    DownloadResult guardedRun(const UnitTarget& target, TConfigRecord& record, int lastSection);
    DownloadResult download(UnitLink& link, const UnitTarget& target, TConfigRecord& record, int lastSection);

    LinkTimings timings_;
    bool running_ = false;
    bool cancelled_ = false;
};

// The name a downloaded configuration is given: device name, "-", IP address, ".zbxcfg".
QString downloadFileName(const TConfigRecord& record);

} // namespace relvo
