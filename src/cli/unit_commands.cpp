// Commands that talk to a unit: download, upload, reboot. They drive the same engines as the window and print
// the window's messages, one line each on stderr.
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/config_open.h"
#include "cli/list_support.h"
#include "cli/unit_text.h"

#include "model/config_sections.h"
#include "model/text_field.h"
#include "protocol/download_engine.h"
#include "protocol/section_transfer.h"
#include "protocol/unit_messages.h"
#include "protocol/upload_engine.h"
#include "storage/config_file.h"
#include "storage/field_text.h"
#include "workflow/device_list_rules.h"
#include "workflow/reboot_request.h"
#include "workflow/upload_check.h"

#include <memory>
#include <optional>

namespace relvo::cli {

namespace {

constexpr int kBarWidth = 40;

// A unit command's line: its operands, the value of its one value option, the unit to talk to, and the device
// list when its file exists.
struct UnitCommandLine {
    QStringList operands;
    std::optional<QString> value;
    UnitTarget target;
    QString listFile;
    std::unique_ptr<DeviceListStore> list; // null: the list file does not exist
};

// Takes the credential options, --list and the value option (valueNames) out of args, checks that count operands
// remain, opens the device list when its file exists, and makes the target of operand hostAt (an address, or the
// name or key of a unit of the list) with credentials from the options or the unit's entry. Nothing, after one line,
// when the line is malformed or names no usable credentials (status kExitUsage) or the list file cannot be read
// (kExitFailed).
std::optional<UnitCommandLine> parseUnitCommand(QStringList args, const char* command, int count, int hostAt,
                                                std::initializer_list<const char*> valueNames, CliIo& io, int& status)
{
    status = kExitUsage;
    UnitCommandLine line;
    CredentialOptions given;
    const auto listFile = takeListFile(args, io, command);
    if (!listFile || !takeCredentialOptions(args, given, io, command) ||
        !takeOptionValue(args, valueNames, line.value, io, command))
        return std::nullopt;
    const auto words = takeOperands(args, count, io, command);
    if (!words)
        return std::nullopt;
    line.operands = *words;
    line.listFile = *listFile;
    if (!openListIfPresent(line.listFile, line.list, io, command)) {
        status = kExitFailed;
        return std::nullopt;
    }
    const auto unit = resolveUnit(words->at(hostAt), line.list.get(), io, command);
    if (!unit)
        return std::nullopt;
    const QString& host = unit->host;
    const auto credentials =
        resolveCredentials(given, unit->entry >= 0 ? &line.list->at(unit->entry) : nullptr, host, io, command);
    if (!credentials)
        return std::nullopt;
    line.target = {host, credentials->loginName, credentials->loginPassword};
    status = kExitOk;
    return line;
}

// The entry of host as the list file holds it now (another run may have changed the file since it was opened),
// or -1 when the list has none.
int currentEntryOf(DeviceListStore* list, const QString& host)
{
    if (!list)
        return -1;
    list->ReloadDeviceList();
    return findEntryByAddress(*list, host);
}

// The unit applies some uploaded settings only after a restart: its entry keeps the reboot-needed mark in the
// list file, so that the window and relvoctl list show it until the unit is rebooted.
void markEntryRebootNeeded(const UnitCommandLine& line, CliIo& io)
{
    const QString& host = line.target.host;
    const int index = currentEntryOf(line.list.get(), host);
    if (index < 0) {
        progress(io, QStringLiteral("upload: %1 has no entry in the device list %2; no reboot-needed mark was set")
                         .arg(host, line.listFile));
        return;
    }
    markRebootNeeded(*line.list, index);
}

// A reboot was accepted: the entry of host loses its reboot-needed mark and is listed under the address the
// configuration given with the request (config) gives the unit; without one the unit keeps its address as far as
// anyone here knows.
void clearRebootMark(const UnitCommandLine& line, const std::optional<TConfigRecord>& config, CliIo& io)
{
    const QString& host = line.target.host;
    const int index = currentEntryOf(line.list.get(), host);
    if (index < 0)
        return;
    std::optional<QString> newAddress;
    if (config) {
        newAddress = addressAfterRestart(*config);
        if (!newAddress)
            progress(io, QStringLiteral("reboot: the IP Address page of \"%1\" gives the unit no fixed address; its "
                                        "device list entry keeps %2")
                             .arg(*line.value, host));
    }
    if (applyRebootAccepted(*line.list, index, newAddress))
        io.out << "The device list " << line.listFile << " now lists " << host << " as " << *newAddress << Qt::endl;
}

// The upload changed the password of the user it logged in as and the unit now takes the new one: the entry's saved
// login follows when it is the one the upload used, and a note says so.
void followSavedLogin(const UnitCommandLine& line, const LoginPasswordChange& change, CliIo& io)
{
    const int index = currentEntryOf(line.list.get(), change.host);
    const bool saved = index >= 0 && followLoginPassword(*line.list, index, change);
    io.err << "relvoctl: note: " << change.host << " now takes the new password of user \"" << change.userName
           << "\" from the configuration";
    if (saved)
        io.err << "; its saved login in the device list " << line.listFile << " has it too";
    io.err << Qt::endl;
}

// Draws the download's progress on stderr: a bar on a terminal, one line per section with --verbose elsewhere, and
// nothing at all otherwise (a script hears only of failures).
void showProgress(DownloadEngine& engine, CliIo& io)
{
    QObject::connect(&engine, &DownloadEngine::sectionStarted, &engine, [&io](int section) {
        if (!io.errIsTerminal)
            progress(io, QStringLiteral("download: %1").arg(QString::fromLatin1(sectionTitle(section))));
    });
    if (!io.errIsTerminal)
        return;
    const auto draw = [&io](int value, int maximum) {
        const int filled = maximum > 0 ? value * kBarWidth / maximum : 0;
        io.err << "\r[" << QString(filled, QLatin1Char('#')) << QString(kBarWidth - filled, QLatin1Char('.')) << "] "
               << (maximum > 0 ? value * 100 / maximum : 0) << '%';
        io.err.flush();
    };
    QObject::connect(&engine, &DownloadEngine::progress, &engine, draw);
    // The gauge counts the record's bytes, and free user slots are never read: a whole download fills the bar.
    QObject::connect(&engine, &DownloadEngine::finished, &engine, [&io, draw](const DownloadResult& result) {
        if (result.completed() && result.missing.empty())
            draw(kBarWidth, kBarWidth);
        io.err << Qt::endl;
    });
}

// The sections named by --sections: "all", or a comma-separated list of upload-box titles or record keys.
std::optional<std::vector<int>> chosenSections(const std::optional<QString>& list, CliIo& io)
{
    if (!list || list->compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
        return allUploadSections();
    std::vector<int> chosen;
    for (const QString& word : list->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const SectionInfo* s = sectionByName(word.trimmed().toStdString());
        if (!s || s->number == kVersionSection) {
            QStringList titles;
            for (const int n : allUploadSections())
                titles << QString::fromLatin1(sectionTitle(n));
            fail(io,
                 QStringLiteral("upload: unknown section \"%1\"; give all or some of: %2")
                     .arg(word.trimmed(), titles.join(QStringLiteral(", "))),
                 kExitUsage);
            return std::nullopt;
        }
        chosen.push_back(s->number);
    }
    if (chosen.empty()) {
        fail(io, QStringLiteral("upload: --sections names no section"), kExitUsage);
        return std::nullopt;
    }
    return chosen;
}

} // namespace

int cmdDownload(const QStringList& args, CliIo& io)
{
    int status = kExitOk;
    const auto line = parseUnitCommand(args, "download", 1, 0, {"-o", "--output"}, io, status);
    if (!line)
        return status;
    const auto& output = line->value;
    if (!output || output->isEmpty())
        return usageError(io, "download", QStringLiteral("missing -o FILE"));
    const UnitTarget& target = line->target;

    return runGuarded(io, "download", [&] {
        TConfigRecord rec = zeroRecord();
        DownloadEngine engine;
        showProgress(engine, io);
        const DownloadResult result = engine.run(target, rec);
        if (const QString problem = downloadProblem(result, target.host); !problem.isEmpty())
            return unitFail(io, "download", target.host, problem);
        WriteConfigFile(*output, rec);
        io.out << "wrote \"" << *output << "\": the configuration of \"" << fieldText(rec.device.deviceName) << "\" at "
               << target.host << Qt::endl;
        return kExitOk;
    });
}

int cmdUpload(const QStringList& args, CliIo& io)
{
    QStringList rest = args;
    UploadOptions options;
    options.baudRateChanged = takeFlag(rest, "--baud-rate-changed");
    const bool force = takeFlag(rest, "--force");
    int status = kExitOk;
    const auto line = parseUnitCommand(rest, "upload", 2, 1, {"-s", "--sections"}, io, status);
    if (!line)
        return status;
    const auto sections = chosenSections(line->value, io);
    if (!sections)
        return kExitUsage;
    options.sections = *sections;
    const QString file = line->operands.at(0);
    const UnitTarget& target = line->target;

    return runGuarded(io, "upload", [&] {
        const OpenedConfig opened = readConfigFile(file);
        TConfigRecord rec = openedRecord(opened);
        if (opened.needsConversion())
            progress(io, QStringLiteral("upload: \"%1\" has the %2 layout, converted to 1.60 for the upload")
                             .arg(file, layoutName(opened.layout)));
        // The file carries no checksum: its values are checked as the setting pages check them before any is sent.
        if (const QList<FieldProblem> problems = uploadProblems(rec, options.sections); !problems.isEmpty()) {
            if (!force) {
                for (const QString& problem : problemLines(problems))
                    fail(io, QStringLiteral("upload: %1: %2").arg(quoted(file), printable(problem)));
                return unitFail(io, "upload", target.host,
                                QStringLiteral("nothing was sent: %1 value(s) of the sections to send are not ones "
                                               "the setting pages could give (above); mend them with relvoctl set, "
                                               "or give --force to send them anyway")
                                    .arg(problems.size()));
            }
            note(io, QStringLiteral("upload: --force: sending %1 value(s) the setting pages would refuse")
                         .arg(problems.size()));
        }

        UploadEngine engine;
        QObject::connect(&engine, &UploadEngine::errorMessage, &engine,
                         [&io, &target](const QString& text) { unitFail(io, "upload", target.host, text); });
        QObject::connect(&engine, &UploadEngine::sectionFinished, &engine, [&io](int section, bool ok) {
            io.out << QString::fromLatin1(sectionTitle(section)) << ": " << (ok ? msg::kSectionOk : msg::kSectionFailed)
                   << Qt::endl;
        });
        QObject::connect(&engine, &UploadEngine::information, &engine,
                         [&io](const QString& text) { io.out << text << Qt::endl; });
        const UploadResult result = engine.run(target, rec, options);
        if (!result.completed() && result.message.isEmpty())
            unitFail(io, "upload", target.host,
                     endMessage(result.message, result.status, result.outcome == UploadOutcome::Refused));
        if (result.loginPasswordChange)
            followSavedLogin(*line, *result.loginPasswordChange, io);
        if (result.rebootNeeded) {
            io.out << "The unit applies some of these settings after a restart: relvoctl reboot " << target.host
                   << Qt::endl;
            markEntryRebootNeeded(*line, io);
        }
        return result.allSucceeded() ? kExitOk : kExitFailed;
    });
}

int cmdReboot(const QStringList& args, CliIo& io)
{
    int status = kExitOk;
    const auto line = parseUnitCommand(args, "reboot", 1, 0, {"-c", "--config"}, io, status);
    if (!line)
        return status;
    const auto& config = line->value;
    const UnitTarget& target = line->target;

    return runGuarded(io, "reboot", [&] {
        // The request carries a version block: the given configuration's, else the one the unit reports.
        TVersionBlock version{};
        std::optional<TConfigRecord> rec;
        if (config) {
            rec = openedRecord(readConfigFile(*config));
            version = rec->version;
        } else {
            DownloadEngine reader;
            const DownloadResult read = reader.readVersionBlock(target, version);
            if (const std::optional<RebootResult> failed = versionReadFailure(read, target.host))
                return unitFail(io, "reboot", target.host,
                                endMessage(failed->message, failed->status, read.outcome == DownloadOutcome::Refused));
        }
        UploadEngine engine;
        const RebootResult result = engine.requestReboot(target, version);
        if (!result.accepted())
            return unitFail(io, "reboot", target.host,
                            endMessage(result.message, result.status, result.outcome == UploadOutcome::Refused));
        io.out << target.host << " accepted the reboot request" << Qt::endl;
        clearRebootMark(*line, rec, io);
        return kExitOk;
    });
}

} // namespace relvo::cli
