#pragma once
// UploadEngine: writes chosen sections of a configuration to one unit with "S" requests over one connection, and
// sends the reboot request. start() and startReboot() return at once; the signals report each section and
// finished() / rebootFinished() the end. It reports each section's result and whether the unit must reboot;
// marking the device list is the caller's business.

#include "model/config_record.h"
#include "protocol/engine_run.h"
#include "protocol/unit_link.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace relvo {

enum class UploadOutcome {
    Completed,    // logged in and sent every chosen section; each has its own result
    Busy,         // refused: an upload or reboot request was already running
    InvalidLogin, // refused: the user name or password does not fit a request
    Unreachable,  // the connection could not be made (or made again after a failed exchange)
    NoResponse,   // the login (or reboot request) got no reply in time
    Refused,      // the unit answered the login (or reboot request) with a status other than 0
    GaveUp,       // three sections in a row got no reply: the unit stopped answering, the rest was not sent
    Cancelled,    // cancel() was called during the run
};

struct UploadOptions {
    std::vector<int> sections;    // section numbers 2..14 to send, in any order; sent in table order
    bool baudRateChanged = false; // the Device section's serial baud rate differs from the baseline
};

// Every section an upload can send, Device to Autoping.
std::vector<int> allUploadSections();

struct SectionResult {
    int section;             // 2..14
    bool ok;                 // the unit answered and did not refuse ("Ok"); otherwise "Failed"
    std::uint16_t status{0}; // the status of a refusal
};

// The upload stored a record of the user it logs in as with another password, and the unit took that password for
// the requests after it: from now on the login is userName with newPassword at host.
struct LoginPasswordChange {
    QString host;
    QString userName;
    QString oldPassword;
    QString newPassword;
};

struct UploadResult {
    UploadOutcome outcome = UploadOutcome::Completed;
    QString message;          // why the run ended before the sections; empty when completed or ended silently
    std::uint16_t status = 0; // the login status (Refused)
    std::vector<SectionResult> sections; // the sections sent, in table order
    QStringList errors;                  // every error message of the run, in the order they arose
    bool rebootNeeded = false;           // a section the unit applies only after a restart was accepted
    int usersSent = 0;                   // user records sent: each had its index byte set to its slot
    // Set when the unit now takes a new password for the login user (see LoginPasswordChange); the caller's saved
    // credentials should follow.
    std::optional<LoginPasswordChange> loginPasswordChange;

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

// Sets the index byte of user records 0..count-1 to their slot, as an upload of the Users section sends them: the
// working configuration keeps these bytes.
void setUserIndexBytes(TConfigRecord& record, int count);

class UploadEngine : public QObject {
    Q_OBJECT
public:
    explicit UploadEngine(const LinkTimings& timings = {}, QObject* parent = nullptr);

    // Starts an upload of a copy of record: logs in with its version block, then sends each chosen section. A section
    // without a reply fails and the next one follows; after three such sections in a row the unit is given up
    // (GaveUp, naming the unit, the silent sections and those not sent). False, with a finished(Busy) to follow,
    // while an upload or a reboot request runs.
    bool start(const UnitTarget& target, const TConfigRecord& record, const UploadOptions& options);
    // Starts a reboot request (selector 15 with the version block) over a connection of its own, closed in every
    // case. False, with a rebootFinished(Busy) to follow, while an upload or a reboot request runs.
    bool startReboot(const UnitTarget& target, const TVersionBlock& version);
    // Ends a running upload or reboot request at once.
    void cancel();
    bool isRunning() const { return busy_.isRaised(); }

    // Waiting forms. run() also sets the index bytes of the user records it sent in the caller's record.
    UploadResult run(const UnitTarget& target, TConfigRecord& record, const UploadOptions& options);
    RebootResult requestReboot(const UnitTarget& target, const TVersionBlock& version);

signals:
    void connectionChanged(bool connected);
    void sectionStarted(int section);
    void sectionFinished(int section, bool ok);
    void errorMessage(const QString& text);                 // an error the user must see, as it arises
    void information(const QString& text);                  // "Upload Complete"
    void timedOut(const QString& caption);                  // "Time Out " and the milliseconds waited
    void finished(const relvo::UploadResult& result);       // once per upload start, a refused one too
    void rebootFinished(const relvo::RebootResult& result); // once per reboot start, a refused one too

private:
    enum class Step { Login, Section, User, Reboot };

    bool begin(const UnitTarget& target);
    void onOpened(bool ok);
    void send(Step step, int selector, std::size_t plainLength);
    void onReply(const LinkReply& reply);
    void onLoginReply(const LinkReply& reply);
    void onSectionReply(const LinkReply& reply);
    void nextSection();
    void sendUser();
    void endSection(bool ok, std::uint16_t status = 0);
    void giveUp();
    void noteUserStored();
    void notePasswordInUse();
    bool retriedWithOldPassword(const LinkReply& reply);
    void report(const QString& error);
    void finish(UploadOutcome outcome, const QString& message = {});

    LinkTimings timings_;
    UnitLink link_;
    BusyFlag busy_;
    QTimer pacing_; // the pause after each user record's reply
    bool rebooting_ = false;
    Step step_ = Step::Login;
    UnitTarget target_;
    TConfigRecord record_;
    UploadOptions options_;
    UploadResult result_;
    RebootResult reboot_;
    TRequestBlock block_{};
    std::vector<int> chosen_; // in table order
    std::size_t position_ = 0;
    int userSlot_ = 0;
    std::size_t plainLength_ = 0;  // of the request under way
    bool sectionAnswered_ = false; // the section under way got a reply (a user record's, for Users)
    QStringList silentSections_;   // the latest sections in a row without any reply
    // After a record changed the login user's password, the next request that gets a status is the probe: refused
    // for its credentials, it goes once more with oldPassword_.
    bool probing_ = false;
    QString oldPassword_;
    QString startPassword_; // the password the run logged in with
};

} // namespace relvo
