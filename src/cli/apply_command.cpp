// relvoctl apply: a template's chosen sections on many units at once, each unit downloaded first, only what differs
// sent, and what was sent read back (apply_run.h), N units at a time (fleet_run.h).
#include "cli/commands.h"

#include "cli/apply_run.h"
#include "cli/cli_args.h"
#include "cli/cli_text.h"
#include "cli/config_open.h"
#include "cli/difference_text.h"
#include "cli/fleet_report.h"
#include "cli/fleet_run.h"
#include "cli/list_support.h"
#include "cli/section_choice.h"
#include "model/config_sections.h"
#include "workflow/device_list_rules.h"
#include "workflow/upload_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <memory>

namespace relvo::cli {

namespace {

constexpr char kCommand[] = "apply";

// What is kept of one unit once its run has ended: the words and lines to print, and what the list must learn.
struct AppliedUnit {
    ApplyEnd end = ApplyEnd::Failed;
    // Text output prints these lines indented under the unit's result line; `changes` holds the
    // JSON form of the same differences.
    QStringList changeLines;
    QJsonArray changes;
    QJsonArray changedSections;
    // Each element is an object with path, sent and holds, built from differenceJson's old and
    // new.
    QJsonArray mismatches;
    // These four fields are read only by updateList, once all runs have ended.
    bool rebootNeeded = false;
    bool rebooted = false;
    std::optional<QString> addressAfterRestart;
    std::optional<LoginPasswordChange> passwordChange;
};

// Any unit end other than Done gives the UnitEnd's own name. For Done, the ApplyEnd decides, and
// any value besides Unchanged and WouldChange reads "done".
QString resultWord(UnitEnd end, ApplyEnd applied)
{
    if (end != UnitEnd::Done)
        return endName(end, "");
    switch (applied) {
    case ApplyEnd::Unchanged:
        return QStringLiteral("unchanged");
    case ApplyEnd::WouldChange:
        return QStringLiteral("would change");
    default:
        return QStringLiteral("done");
    }
}

// The entry of a unit in the list as the file holds it now, found by key, else by address (-1: none).
int entryNow(const DeviceListStore& list, const FleetUnit& unit)
{
    // A zero key is never looked up. The address is the fallback when the key is zero or missing
    // from the list.
    if (!isZeroKey(unit.key))
        if (const int i = list.findByKey(unit.key); i >= 0)
            return i;
    return findEntryByAddress(list, unit.address);
}

// What the runs taught the device list: reboot-needed marks, a reboot accepted, a new password of the saved login.
// Written once at the end, after the file is read afresh (another program may have changed it meanwhile).
void updateList(DeviceListStore& list, const std::vector<FleetUnit>& units, const std::vector<AppliedUnit>& applied,
                CliIo& io)
{
    // When no unit taught the list anything, the list is neither reloaded nor changed.
    const bool any = std::ranges::any_of(
        applied, [](const AppliedUnit& a) { return a.rebootNeeded || a.rebooted || a.passwordChange.has_value(); });
    if (!any)
        return;
    // The reload must come before entryNow, so that the indices found refer to the contents just
    // read.
    list.ReloadDeviceList();
    for (std::size_t i = 0; i < units.size(); ++i) {
        const AppliedUnit& a = applied[i];
        const int index = entryNow(list, units[i]);
        // The note is printed even when the unit has no entry, because the unit took the password
        // regardless. The clause about the saved login is added only when an entry was found and
        // followLoginPassword returned true.
        if (a.passwordChange) {
            const bool saved = index >= 0 && followLoginPassword(list, index, *a.passwordChange);
            note(io, QStringLiteral("%1: %2 now takes the new password of user \"%3\" from the template%4")
                         .arg(QLatin1String(kCommand), a.passwordChange->host, printable(a.passwordChange->userName),
                              saved ? QStringLiteral("; its saved login in the device list has it too") : QString()));
        }
        // Reboot marks need an entry, so units missing from the list are passed over.
        if (index < 0)
            continue;
        // An accepted reboot takes precedence over a needed one; applyRebootAccepted also receives
        // the address the unit has after restarting.
        if (a.rebooted)
            applyRebootAccepted(list, index, a.addressAfterRestart);
        else if (a.rebootNeeded)
            markRebootNeeded(list, index);
    }
}

} // namespace

// Flags and the --sections value are taken out of the arguments before the operands, so only
// TEMPLATE and the hosts are left. With --all at least one operand is needed (the template),
// otherwise two. For example, "apply t.cfg a b" gives templateFile t.cfg and hosts {a, b}.
int cmdApply(const QStringList& arguments, CliIo& io)
{
    QStringList args = arguments;
    const bool all = takeFlag(args, "--all");
    ApplyPlan plan;
    plan.dryRun = takeFlag(args, "--dry-run");
    plan.force = takeFlag(args, "--force");
    plan.reboot = takeFlag(args, "--reboot");
    const bool allowAddress = takeFlag(args, "--allow-address");
    const bool secrets = takeFlag(args, "--show-secrets");
    std::optional<QString> sectionWords;
    if (!takeOptionValue(args, {"-s", "--sections"}, sectionWords, io, kCommand))
        return kExitUsage;
    const auto options = takeFleetOptions(args, io, kCommand);
    if (!options)
        return kExitUsage;
    const auto operands =
        takeOperandsFrom(args, all ? 1 : 2, io, kCommand, QStringLiteral("give TEMPLATE and HOST... or --all"));
    if (!operands)
        return kExitUsage;
    // With --all, every operand after the template would be a host, so any extra operand is
    // refused.
    if (all && operands->size() > 1)
        return usageError(io, kCommand, QStringLiteral("give HOST... or --all, not both"));
    if (!sectionWords)
        return usageError(io, kCommand, QStringLiteral("missing --sections: the sections of the template to apply"));
    const auto sections = chosenSections(sectionWords, io, kCommand);
    if (!sections)
        return kExitUsage;
    plan.sections = *sections;
    // The sections are sorted so the summary titles and the JSON "sections" array come out in
    // section-number order.
    std::ranges::sort(plan.sections);
    // The IP section is refused unless --allow-address is given; the check runs before the
    // template is even opened.
    if (!allowAddress && std::ranges::find(plan.sections, kIpSection) != plan.sections.end())
        return usageError(io, kCommand,
                          QStringLiteral("the IP Address section can take many units off the network at once; give "
                                         "--allow-address to send it (each unit keeps its own address)"));
    const QString templateFile = operands->first();
    const QStringList hosts = operands->mid(1);

    // runGuarded wraps the body, and what the body returns becomes the exit code.
    return runGuarded(io, kCommand, [&] {
        plan.tmpl = openConfigRecord(io, templateFile);
        // A template whose own values the pages would refuse fails every unit alike: said once, before any is asked.
        if (const QList<FieldProblem> problems = uploadProblems(plan.tmpl, plan.sections);
            !problems.isEmpty() && !plan.force) {
            // Without --force, every problem is printed with the quoted template name. Then one
            // summary ends the run before any unit is chosen or contacted.
            for (const QString& problem : problemLines(problems))
                fail(io, QStringLiteral("%1: %2: %3")
                             .arg(QLatin1String(kCommand), quoted(templateFile), printable(problem)));
            return fail(io, QStringLiteral("%1: nothing was sent: %2 value(s) of the sections to apply are not ones "
                                           "the setting pages could give (above); mend them with relvoctl set, or "
                                           "give --force to send them anyway")
                                .arg(QLatin1String(kCommand))
                                .arg(problems.size()));
        }
        ChosenUnits chosen;
        // chooseFleetUnits fills `chosen`. A list failure exits as failed, and a refused host
        // exits as a usage error.
        switch (chooseFleetUnits(hosts, all, *options, io, kCommand, chosen)) {
        case UnitChoice::ListFailed:
            return kExitFailed;
        case UnitChoice::HostRefused:
            return kExitUsage;
        case UnitChoice::Chosen:
            break;
        }
        auto& [list, units] = chosen;
        std::vector<UnitEnd> ends;
        std::vector<QString> messages;
        // applied and endedOnItsOwn are indexed like units. endedOnItsOwn lets markNotDone, after
        // an interrupt, tell apart the runs that finished by themselves.
        std::vector<AppliedUnit> applied(units.size());
        std::vector<bool> endedOnItsOwn(units.size(), false);
        // unitsToAsk gives ends and messages an entry for every unit and returns the indices of
        // the units that are to be contacted.
        const std::vector<std::size_t> asked = unitsToAsk(units, ends, messages, !all);

        FleetProgress progress(io, static_cast<int>(asked.size()));
        // Units already marked Failed before any run get their line printed up front.
        for (std::size_t i = 0; i < units.size(); ++i)
            if (ends[i] == UnitEnd::Failed)
                progress.line(unitLine(kCommand, units[i].address, messages[i]));
        // ended turns one finished run into its AppliedUnit and message. Only a Failed run changes
        // the unit's UnitEnd (to Failed), and that run is printed with line, not progressLine.
        const auto ended = [&](std::size_t i, const ApplyResult& r) {
            endedOnItsOwn[i] = true;
            AppliedUnit& a = applied[i];
            a.end = r.end;
            for (const ConfigDifference& d : r.changes) {
                a.changeLines << differenceLine(r.before, r.after, d, secrets);
                a.changes.append(differenceJson(d, secrets));
            }
            for (const int n : r.changedSections)
                a.changedSections.append(sectionTitles({n}));
            for (const ConfigDifference& d : r.mismatches) {
                const QJsonObject shown = differenceJson(d, secrets);
                // differenceJson's "old" and "new" become "sent" and "holds". The masked flag is
                // carried over when differenceJson masked a secret.
                QJsonObject mismatch{{QStringLiteral("path"), d.path},
                                     {QStringLiteral("sent"), shown[QStringLiteral("old")]},
                                     {QStringLiteral("holds"), shown[QStringLiteral("new")]}};
                if (shown.contains(QStringLiteral("masked")))
                    mismatch.insert(QStringLiteral("masked"), true);
                a.mismatches.append(mismatch);
            }
            a.rebootNeeded = r.rebootNeeded;
            a.rebooted = r.rebooted;
            a.addressAfterRestart = addressAfterRestart(r.after);
            a.passwordChange = r.passwordChange;
            messages[i] = r.message;
            const QString& host = units[i].target->host;
            if (r.end == ApplyEnd::Failed) {
                ends[i] = UnitEnd::Failed;
                progress.line(unitLine(kCommand, host, r.message));
            } else {
                progress.progressLine(
                    unitLine(kCommand, host, r.message.isEmpty() ? resultWord(UnitEnd::Done, r.end) : r.message));
            }
            progress.advance();
        };
        // runFleet starts asked.size() jobs, options->parallel at a time, and returns whether it
        // was interrupted. Its last argument cancels a job that is still running.
        const bool interrupted = runFleet(
            static_cast<int>(asked.size()), options->parallel,
            [&](int job, std::function<void()> done) {
                const std::size_t i = asked[static_cast<std::size_t>(job)];
                // The run is handed back to runFleet, which owns it. Connecting `finished` with
                // the run as context ties the connection's life to the run.
                auto run = std::make_unique<UnitApply>(plan);
                QObject::connect(run.get(), &UnitApply::finished, run.get(), [&, i, done](const ApplyResult& r) {
                    // A cancelled run is kept out of `ended`, so endedOnItsOwn stays false and
                    // markNotDone can mark it. Only its password change is kept, so updateList can
                    // still record it.
                    if (r.end == ApplyEnd::Cancelled)
                        applied[i].passwordChange = r.passwordChange; // what Ctrl-C left the unit taking
                    else
                        ended(i, r);
                    done();
                });
                run->start(*units[i].target);
                return run;
            },
            [](QObject& job) { static_cast<UnitApply&>(job).cancel(); });
        progress.close();
        if (interrupted)
            markNotDone(asked, endedOnItsOwn, ends, messages);
        // The list is updated once, after every run has ended; it is skipped when no list was
        // chosen.
        if (list)
            updateList(*list, units, applied, io);

        // count gives the number of units with the given UnitEnd and, when applies is set, also
        // that ApplyEnd. For example, count(UnitEnd::Done, ApplyEnd::Unchanged) gives the
        // "unchanged" figure.
        const auto count = [&](UnitEnd end, std::optional<ApplyEnd> applies = std::nullopt) {
            int n = 0;
            for (std::size_t i = 0; i < units.size(); ++i)
                n += ends[i] == end && (!applies || applied[i].end == *applies) ? 1 : 0;
            return n;
        };
        const int done = count(UnitEnd::Done, ApplyEnd::Done);
        const int unchanged = count(UnitEnd::Done, ApplyEnd::Unchanged);
        const int wouldChange = count(UnitEnd::Done, ApplyEnd::WouldChange);
        const QString titles = sectionTitles(plan.sections);
        if (options->json) {
            QJsonArray rows;
            for (std::size_t i = 0; i < units.size(); ++i) {
                const AppliedUnit& a = applied[i];
                rows.append(unitRow(units[i], {{QStringLiteral("result"), resultWord(ends[i], a.end)},
                                               {QStringLiteral("message"), textOrNull(messages[i])},
                                               {QStringLiteral("sections"), a.changedSections},
                                               {QStringLiteral("changes"), a.changes},
                                               {QStringLiteral("mismatches"), a.mismatches},
                                               {QStringLiteral("rebootNeeded"), a.rebootNeeded},
                                               {QStringLiteral("rebooted"), a.rebooted}}));
            }
            QJsonArray chosen;
            for (const int n : plan.sections)
                chosen.append(sectionTitles({n}));
            // The "list" field is null when no device list took part.
            io.out << QJsonDocument(
                          QJsonObject{{QStringLiteral("template"), templateFile},
                                      {QStringLiteral("sections"), chosen},
                                      {QStringLiteral("dryRun"), plan.dryRun},
                                      {QStringLiteral("list"), list ? QJsonValue(list->path()) : QJsonValue()},
                                      {QStringLiteral("done"), done},
                                      {QStringLiteral("unchanged"), unchanged},
                                      {QStringLiteral("wouldChange"), wouldChange},
                                      {QStringLiteral("failed"), count(UnitEnd::Failed)},
                                      {QStringLiteral("skipped"), count(UnitEnd::Skipped)},
                                      {QStringLiteral("notDone"), count(UnitEnd::NotDone)},
                                      {QStringLiteral("interrupted"), interrupted},
                                      {QStringLiteral("units"), rows}})
                          .toJson(QJsonDocument::Indented);
        } else {
            for (std::size_t i = 0; i < units.size(); ++i) {
                const AppliedUnit& a = applied[i];
                io.out << resultWord(ends[i], a.end) << ": " << printable(units[i].address) << " \""
                       << printable(units[i].name) << '"';
                if (!messages[i].isEmpty())
                    io.out << ": " << messages[i];
                io.out << '\n';
                for (const QString& line : a.changeLines)
                    io.out << "    " << line << '\n';
            }
            // A dry run reports "would change" in place of "done"; the remaining counts follow in
            // both cases.
            if (plan.dryRun)
                io.out << "Dry run of " << quoted(templateFile) << " (" << titles
                       << "), nothing was sent: " << wouldChange << " would change, ";
            else
                io.out << "Apply " << quoted(templateFile) << " (" << titles << "): " << done << " done, ";
            io.out << unchanged << " unchanged, " << count(UnitEnd::Failed) << " failed, " << count(UnitEnd::Skipped)
                   << " skipped";
            if (interrupted)
                io.out << ", " << count(UnitEnd::NotDone) << " not done (interrupted)";
            io.out << '\n';
        }
        io.out.flush();
        // interruptedEnd chooses the exit code after an interrupt; otherwise any failed unit makes
        // the whole command fail.
        if (interrupted)
            return interruptedEnd(io, kCommand, ends);
        return count(UnitEnd::Failed) == 0 ? kExitOk : kExitFailed;
    });
}

} // namespace relvo::cli
