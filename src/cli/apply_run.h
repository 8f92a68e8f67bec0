#pragma once
// One unit of relvoctl apply, run asynchronously beside the others (fleet_run.h): download its configuration, put
// the template's chosen sections into it, upload the sections that differ, read them back and compare, and reboot
// when asked. Every step is one of the engines, so a silent unit costs the engines' bounded waits and no more.

#include "model/config_record.h"
#include "protocol/download_engine.h"
#include "protocol/upload_engine.h"
#include "storage/config_json.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace relvo::cli {

// What is applied to every unit of a run.
struct ApplyPlan {
    TConfigRecord tmpl;        // the template
    std::vector<int> sections; // the chosen sections, in table order
    bool dryRun = false;       // stop after showing the changes: nothing is sent
    bool force = false;        // send values the setting pages would refuse
    bool reboot = false;       // reboot a unit that applies some of the sections only after a restart
};

enum class ApplyEnd {
    Done,        // the changed sections were sent, read back and found as sent (and the unit rebooted if asked)
    Unchanged,   // the unit already holds the template's sections: nothing was sent
    WouldChange, // a dry run found changes: nothing was sent
    Failed,      // message says why; changes may still list what would have changed
    Cancelled,   // cancel() ended it
};

struct ApplyResult {
    ApplyEnd end = ApplyEnd::Failed;
    QString message; // why it failed, or what was done
    bool downloaded = false;
    TConfigRecord before{}; // the unit's configuration as downloaded (when downloaded)
    TConfigRecord after{};  // the same with the template's sections
    std::vector<ConfigDifference> changes;
    std::vector<int> changedSections; // the sections that differ, sent unless the run stopped before
    // The fields the unit holds otherwise after it accepted them: before what was sent, after what it holds.
    std::vector<ConfigDifference> mismatches;
    bool rebootNeeded = false;                         // a section the unit applies after a restart was accepted
    bool rebooted = false;                             // and the reboot request was accepted
    std::optional<LoginPasswordChange> passwordChange; // the unit now takes a new password for the login user
};

class UnitApply : public QObject {
    Q_OBJECT
public:
    // plan is shared by every unit of the run and must outlive this object.
    explicit UnitApply(const ApplyPlan& plan, QObject* parent = nullptr);

    // Starts the run on target; finished() follows once, from the event loop.
    void start(const UnitTarget& target);
    // Ends the run at once; finished(Cancelled) comes before it returns.
    void cancel();

signals:
    void finished(const relvo::cli::ApplyResult& result);

private:
    void downloaded(const DownloadResult& result);
    void uploaded(const UploadResult& result);
    void readBack(const DownloadResult& result);
    void rebooted(const RebootResult& result);
    void succeed();
    void end(ApplyEnd end, const QString& message = {});

    const ApplyPlan& plan_;
    UnitTarget target_;
    DownloadEngine download_;
    UploadEngine upload_;
    ApplyResult result_;
    bool running_ = false;
    bool readingBack_ = false;
};

} // namespace relvo::cli
