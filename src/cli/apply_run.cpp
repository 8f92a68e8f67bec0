/*
 * Runs one unit of an apply through a chain of engine steps: it downloads the configuration,
 * builds the copy with the template's sections and checks it, uploads the changed sections,
 * downloads those sections again to compare them, and can then request a reboot. Each step begins
 * when the previous engine's signal arrives. The next engine call is posted through a zero-delay
 * timer rather than made inside that signal. One download engine serves both downloads, and
 * readingBack_ decides which handler gets its result. running_ guards every handler and end(), so
 * each start() yields one finished().
 */
#include "cli/apply_run.h"

#include "cli/cli_text.h"
#include "cli/section_choice.h"
#include "cli/unit_text.h"
#include "model/config_sections.h"
#include "protocol/unit_messages.h"
#include "storage/field_text.h"
#include "workflow/fleet_compare.h"
#include "workflow/upload_check.h"

#include <QTimer>

namespace relvo::cli {

namespace {

// How many values the setting pages would refuse a unit's failure line names before "... and N more".
constexpr int kProblemsNamed = 5;

// Added to every failure raised before an upload begins, so the message says the unit was left as
// it was.
constexpr char kNothingSent[] = "; nothing was sent";

// The sections as a sentence: "Time", "Time and Syslog", "Device, Time and Syslog".
QString sectionList(const std::vector<int>& sections)
{
    // The titles arrive as one comma-separated text and are split back into a list so
    // joinedWithAnd can put "and" before the last one. No sections give an empty list.
    QStringList titles = sectionTitles(sections).split(QStringLiteral(", "), Qt::SkipEmptyParts);
    return joinedWithAnd(titles);
}

} // namespace

UnitApply::UnitApply(const ApplyPlan& plan, QObject* parent) : QObject(parent), plan_(plan)
{
    // The same finished signal reports the first download and the read-back, and readingBack_
    // picks which handler runs.
    connect(&download_, &DownloadEngine::finished, this, [this](const DownloadResult& r) {
        if (readingBack_)
            readBack(r);
        else
            downloaded(r);
    });
    connect(&upload_, &UploadEngine::finished, this, &UnitApply::uploaded);
    connect(&upload_, &UploadEngine::rebootFinished, this, &UnitApply::rebooted);
}

// Resets the result and the read-back flag, so one object can be started again on another target
// after it has finished.
void UnitApply::start(const UnitTarget& target)
{
    target_ = target;
    result_ = {};
    running_ = true;
    readingBack_ = false;
    download_.start(target_, zeroRecord());
}

// When an engine is busy, it is cancelled and its handler ends the run when it reports a Cancelled
// outcome. Between steps, with only a timer pending, the run ends here, and the timer's lambda
// then finds running_ false and does nothing.
void UnitApply::cancel()
{
    if (!running_)
        return;
    if (download_.isRunning())
        download_.cancel();
    else if (upload_.isRunning())
        upload_.cancel();
    else
        end(ApplyEnd::Cancelled);
}

void UnitApply::downloaded(const DownloadResult& r)
{
    if (!running_)
        return;
    if (r.outcome == DownloadOutcome::Cancelled) {
        end(ApplyEnd::Cancelled);
        return;
    }
    // A download that did not complete fails the unit with the engine's message, and a refusal is
    // passed on as such to endMessage.
    if (!r.completed()) {
        end(ApplyEnd::Failed, endMessage(r.message, r.status, r.outcome == DownloadOutcome::Refused));
        return;
    }
    // The download completed but left some parts unread, so the merged record would be incomplete
    // and nothing is uploaded.
    if (!r.missing.empty()) {
        end(ApplyEnd::Failed, incompleteDownloadText(target_.host, r.missing) + QLatin1String(kNothingSent));
        return;
    }
    result_.downloaded = true;
    result_.before = download_.record();
    // Only the plan's sections are compared. If the plan names Time and Syslog and only Syslog
    // differs, changedSections holds Syslog alone, and that is all that gets uploaded and read
    // back.
    result_.after = withTemplateSections(result_.before, plan_.tmpl, plan_.sections);
    result_.changes = settingDifferences(result_.before, result_.after, plan_.sections);
    result_.changedSections = sectionsOf(result_.changes);
    const std::vector<int>& changed = result_.changedSections;
    if (changed.empty()) {
        end(ApplyEnd::Unchanged);
        return;
    }
    // What a real run would refuse, a dry run says as well.
    if (std::ranges::find(changed, kIpSection) != changed.end() && movesUnitAway(result_.after, target_.host)) {
        end(ApplyEnd::Failed,
            QStringLiteral("the IP Address section would give the unit the fixed address %1 after "
                           "a restart, not %2 where it answers now%3")
                .arg(printable(fieldText(result_.after.ip.ipAddress)), target_.host, QLatin1String(kNothingSent)));
        return;
    }
    // Only changed sections are checked. With --force they are sent anyway, and without it the
    // message counts every problem but names at most kProblemsNamed.
    const QList<FieldProblem> problems = uploadProblems(result_.after, changed);
    if (!problems.isEmpty() && !plan_.force) {
        end(ApplyEnd::Failed,
            QStringLiteral("%1 value(s) of the sections to send are not ones the setting pages could give (%2)%3; "
                           "give --force to send them anyway")
                .arg(problems.size())
                .arg(printable(problemLines(problems, kProblemsNamed).join(QStringLiteral("; "))),
                     QLatin1String(kNothingSent)));
        return;
    }
    // The dry run stops only after every check above, so it reports the same failures a real run
    // would.
    if (plan_.dryRun) {
        end(ApplyEnd::WouldChange, sectionList(changed));
        return;
    }
    UploadOptions options;
    options.sections = changed;
    // Tells the upload engine whether the serial baud rate is part of what changes.
    options.baudRateChanged = result_.before.device.serialBaudRate != result_.after.device.serialBaudRate;
    // Started from the event loop: the download engine is still inside its finished signal.
    QTimer::singleShot(0, this, [this, options] {
        if (running_)
            upload_.start(target_, result_.after, options);
    });
}

// A password change is kept even on cancel, because the unit may already take the new password.
void UnitApply::uploaded(const UploadResult& r)
{
    if (!running_)
        return;
    if (r.outcome == UploadOutcome::Cancelled) {
        result_.passwordChange = r.loginPasswordChange;
        end(ApplyEnd::Cancelled);
        return;
    }
    result_.rebootNeeded = r.rebootNeeded;
    result_.passwordChange = r.loginPasswordChange;
    if (r.loginPasswordChange)
        target_.password = r.loginPasswordChange->newPassword; // the rest of the run logs in as the unit now takes
    // The engine's per-section errors come first, and its general message is used only when there
    // are none. Sections the unit accepted are named because they now differ from what the unit
    // held before.
    if (!r.allSucceeded()) {
        QString why = r.errors.join(QStringLiteral("; "));
        if (why.isEmpty())
            why = endMessage(r.message, r.status, r.outcome == UploadOutcome::Refused);
        std::vector<int> accepted;
        for (const SectionResult& s : r.sections)
            if (s.ok)
                accepted.push_back(s.section);
        if (!accepted.empty())
            why += QStringLiteral("; %1 accepted, not read back").arg(sectionList(accepted));
        end(ApplyEnd::Failed, why);
        return;
    }
    // Set before the read-back is posted, so that download's finished signal reaches readBack
    // rather than downloaded.
    readingBack_ = true;
    QTimer::singleShot(0, this, [this] {
        if (running_)
            download_.startSections(target_, result_.after, result_.changedSections);
    });
}

void UnitApply::readBack(const DownloadResult& r)
{
    if (!running_)
        return;
    if (r.outcome == DownloadOutcome::Cancelled) {
        end(ApplyEnd::Cancelled);
        return;
    }
    const QString sent = sectionList(result_.changedSections) + QStringLiteral(" sent");
    // A read-back that completed with parts missing fails too, and those missing parts replace the
    // general download problem in the message.
    QString problem = downloadProblem(r, target_.host);
    if (r.completed() && !r.missing.empty())
        problem = incompleteDownloadText(target_.host, r.missing);
    if (!problem.isEmpty()) {
        end(ApplyEnd::Failed, sent + QStringLiteral(", but reading them back failed: ") + problem);
        return;
    }
    // Compares what was sent against what the unit now reports, over the changed sections only.
    // Each differing path is listed in the failure.
    result_.mismatches = settingDifferences(result_.after, download_.record(), result_.changedSections);
    if (!result_.mismatches.empty()) {
        QStringList paths;
        for (const ConfigDifference& d : result_.mismatches)
            paths << d.path;
        end(ApplyEnd::Failed,
            sent + QStringLiteral(", but the unit holds something else: ") + paths.join(QStringLiteral(", ")));
        return;
    }
    // A reboot is requested only when the plan asks for it and an accepted section takes effect
    // after a restart. Otherwise the run ends here as done.
    if (!plan_.reboot || !result_.rebootNeeded) {
        succeed();
        return;
    }
    QTimer::singleShot(0, this, [this] {
        if (running_)
            upload_.startReboot(target_, result_.before.version);
    });
}

void UnitApply::rebooted(const RebootResult& r)
{
    if (!running_)
        return;
    if (r.outcome == UploadOutcome::Cancelled) {
        end(ApplyEnd::Cancelled);
        return;
    }
    // At this point the settings are already on the unit, so the message says so before giving why
    // the reboot request failed.
    if (!r.accepted()) {
        end(ApplyEnd::Failed, sectionList(result_.changedSections) +
                                  QStringLiteral(" sent and read back, but the reboot request failed: ") +
                                  endMessage(r.message, r.status, r.outcome == UploadOutcome::Refused));
        return;
    }
    result_.rebooted = true;
    succeed();
}

// For example, Time and Syslog sent, with a restart needed but no --reboot, gives "Time and Syslog
// sent and read back; the unit applies some of it after a restart (--reboot, or relvoctl reboot
// HOST)".
void UnitApply::succeed()
{
    QString what = sectionList(result_.changedSections) + QStringLiteral(" sent and read back");
    if (result_.rebooted)
        what += QStringLiteral("; the unit restarts");
    else if (result_.rebootNeeded)
        what += QStringLiteral("; the unit applies some of it after a restart (--reboot, or relvoctl reboot %1)")
                    .arg(target_.host);
    end(ApplyEnd::Done, what);
}

// Only the first call after start() has any effect. Clearing readingBack_ makes the next start
// begin with a first download.
void UnitApply::end(ApplyEnd end, const QString& message)
{
    if (!running_)
        return;
    running_ = false;
    readingBack_ = false;
    result_.end = end;
    result_.message = message;
    emit finished(result_);
}

} // namespace relvo::cli
