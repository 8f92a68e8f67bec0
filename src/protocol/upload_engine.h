#pragma once
// UploadEngine: writes chosen sections of the working record to one unit with "S" requests over one
// connection, and sends the reboot request. It reports each section's result and whether the unit must reboot;
// marking the device list is the caller's business.

#include "model/config_record.h"
#include "protocol/unit_link.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace relvo {

enum class UploadOutcome {
    Completed,    // logged in and sent every chosen section; each has its own result
    Busy,         // refused: an upload or reboot request was already running
    InvalidLogin, // refused: the user name or password does not fit a request
    Unreachable,  // the connection could not be made
    NoResponse,   // the login (or reboot request) got no reply in time
    Refused,      // the unit answered the login (or reboot request) with a status other than 0
};

struct UploadOptions {
    std::vector<int> sections;    // section numbers 2..14 to send, in any order; sent in table order
    bool baudRateChanged = false; // the Device section's serial baud rate differs from the baseline
};

// Every section an upload can send, Device to Autoping.
std::vector<int> allUploadSections();

struct SectionResult {
    int section; // 2..14
    bool ok;     // a reply came ("Ok"); otherwise "Failed"
};

struct UploadResult {
    UploadOutcome outcome = UploadOutcome::Completed;
    QString message;          // why the run ended before the sections; empty when completed or ended silently
    std::uint16_t status = 0; // the login status (Refused)
    std::vector<SectionResult> sections; // the chosen sections, in table order
    QStringList errors;                  // every error message of the run, in the order they arose
    bool rebootNeeded = false;           // a section the unit applies only after a restart was accepted

    bool completed() const { return outcome == UploadOutcome::Completed; }
    // Completed, and every chosen section answered.
    bool allSucceeded() const;
};

struct RebootResult {
    UploadOutcome outcome = UploadOutcome::Completed;
    QString message;
    std::uint16_t status = 0;

    bool accepted() const { return outcome == UploadOutcome::Completed; }
};

class UploadEngine : public QObject {
    Q_OBJECT
public:
    explicit UploadEngine(const LinkTimings& timings = {}, QObject* parent = nullptr);

    // Logs in with the record's version block, then sends each chosen section, and returns when the run has
    // ended. Sets the index byte of every user record it sends in record itself; nothing else of record changes.
    UploadResult run(const UnitTarget& target, TConfigRecord& record, const UploadOptions& options);

    // Asks the unit to reboot (selector 15 with the version block) over a connection of its own, closed in every
    // case.
    RebootResult requestReboot(const UnitTarget& target, const TVersionBlock& version);

    bool isRunning() const { return running_; }

signals:
    void connectionChanged(bool connected);
    void sectionStarted(int section);
    void sectionFinished(int section, bool ok);
    void errorMessage(const QString& text);           // an error the user must see, as it arises
    void information(const QString& text);            // "Upload Complete"
    void timedOut(const QString& caption);            // "Time Out " and the milliseconds waited
    void finished(const relvo::UploadResult& result); // every upload run, a refused start too

private:
    UploadResult upload(UnitLink& link, const UnitTarget& target, TConfigRecord& record, const UploadOptions& options);
    bool sendSection(UnitLink& link, const UnitTarget& target, TConfigRecord& record, int section,
                     UploadResult& result);
    bool sendUsers(UnitLink& link, const UnitTarget& target, TConfigRecord& record, UploadResult& result);
    // One "S" exchange with the selector's reply limit; a reply without bytes also signals the time-out caption.
    LinkReply exchange(UnitLink& link, const TRequestBlock& block, std::size_t plainLength, int selector);
    // What the reply to the login or the reboot request means; fills message and status.
    static UploadOutcome loginOutcome(const LinkReply& reply, const UnitTarget& target, QString& message,
                                      std::uint16_t& status);
    void report(UploadResult& result, const QString& error);
    // Runs body over a link of its own while holding the busy flag; refused (Busy) while one runs.
    template <typename Result, typename Body> Result overOwnLink(Body body);
    void watch(UnitLink& link);

    LinkTimings timings_;
    bool running_ = false;
};

} // namespace relvo
