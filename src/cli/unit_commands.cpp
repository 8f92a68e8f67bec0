// Commands that talk to a unit: download, upload, reboot. They drive the same engines as the window and print
// the window's messages, one line each on stderr.
#include "cli/commands.h"
#include "cli/list_support.h"

#include "model/config_sections.h"
#include "model/text_field.h"
#include "protocol/download_engine.h"
#include "protocol/section_transfer.h"
#include "protocol/unit_messages.h"
#include "protocol/upload_engine.h"
#include "storage/config_file.h"

#include <optional>

namespace relvo::cli {

namespace {

constexpr int kBarWidth = 40;

// The words of a unit command after its options were taken out: exactly count operands.
std::optional<QStringList> operands(const QStringList& rest, int count, const char* command, const char* synopsis,
                                    CliIo& io)
{
    QStringList words;
    bool operandsOnly = false;
    for (const QString& word : rest) {
        if (!operandsOnly && word == QLatin1String("--")) {
            operandsOnly = true;
        } else if (!operandsOnly && word.startsWith(QLatin1Char('-')) && word.size() > 1) {
            fail(io,
                 QStringLiteral("%1: unknown option \"%2\" (usage: relvoctl %3)")
                     .arg(QLatin1String(command), word, QLatin1String(synopsis)),
                 kExitUsage);
            return std::nullopt;
        } else {
            words << word;
        }
    }
    if (words.size() != count) {
        fail(io,
             QStringLiteral("%1: %2 (usage: relvoctl %3)")
                 .arg(QLatin1String(command),
                      words.size() < count ? QStringLiteral("missing argument") : QStringLiteral("too many arguments"),
                      QLatin1String(synopsis)),
             kExitUsage);
        return std::nullopt;
    }
    return words;
}

// Takes a flag without a value out of args.
bool takeFlag(QStringList& args, const char* name)
{
    return args.removeAll(QLatin1String(name)) > 0;
}

// The target of a command: the host and the credentials from -u and -p.
std::optional<UnitTarget> unitTarget(const QString& host, const CredentialOptions& given, CliIo& io,
                                     const char* command)
{
    const auto credentials = resolveCredentials(given, nullptr, host, io, command);
    if (!credentials)
        return std::nullopt;
    return UnitTarget{host, credentials->loginName, credentials->loginPassword};
}

QString sectionTitle(int number)
{
    const std::string_view title = kSections[static_cast<std::size_t>(number - 1)].title;
    return QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size()));
}

// The message of an engine's early end; the window shows nothing for some of them, a command always says why.
QString endMessage(const QString& message, std::uint16_t status, bool refused)
{
    if (!message.isEmpty())
        return message;
    return refused ? QStringLiteral("the unit refused the request with status %1").arg(status)
                   : QStringLiteral("the request was not carried out");
}

// Draws the download's progress on stderr: a bar on a terminal, one line per section elsewhere.
void showProgress(DownloadEngine& engine, CliIo& io)
{
    QObject::connect(&engine, &DownloadEngine::sectionStarted, &engine, [&io](int section) {
        if (!io.errIsTerminal)
            io.err << "relvoctl: download: " << sectionTitle(section) << Qt::endl;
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

QString missingList(const std::vector<MissingElement>& missing)
{
    QStringList names;
    for (const MissingElement& m : missing) {
        const SectionInfo& s = kSections[static_cast<std::size_t>(m.section - 1)];
        names << (s.elementCount > 1 ? QStringLiteral("%1 %2").arg(sectionTitle(m.section)).arg(m.index)
                                     : sectionTitle(m.section));
    }
    return names.join(QStringLiteral(", "));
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
                titles << sectionTitle(n);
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
    const char* synopsis = "download HOST -u USER -p PASSWORD -o FILE";
    QStringList rest = args;
    CredentialOptions given;
    std::optional<QString> output;
    if (!takeCredentialOptions(rest, given, io, "download") ||
        !takeOptionValue(rest, {"-o", "--output"}, output, io, "download"))
        return kExitUsage;
    const auto words = operands(rest, 1, "download", synopsis, io);
    if (!words)
        return kExitUsage;
    if (!output || output->isEmpty())
        return fail(io, QStringLiteral("download: missing -o FILE (usage: relvoctl %1)").arg(QLatin1String(synopsis)),
                    kExitUsage);
    const auto target = unitTarget(words->first(), given, io, "download");
    if (!target)
        return kExitUsage;

    return runGuarded(io, "download", [&] {
        TConfigRecord rec = zeroRecord();
        DownloadEngine engine;
        showProgress(engine, io);
        const DownloadResult result = engine.run(*target, rec);
        if (!result.completed())
            return fail(io, QStringLiteral("download: ") +
                                endMessage(result.message, result.status, result.outcome == DownloadOutcome::Refused));
        if (!result.missing.empty())
            return fail(io, QStringLiteral("download: no reply from %1 for %2; nothing was written")
                                .arg(target->host, missingList(result.missing)));
        WriteConfigFile(*output, rec);
        io.out << "wrote \"" << *output << "\": the configuration of \""
               << QString::fromStdString(textOf(rec.device.deviceName)) << "\" at " << target->host << Qt::endl;
        return kExitOk;
    });
}

int cmdUpload(const QStringList& args, CliIo& io)
{
    const char* synopsis = "upload FILE HOST -u USER -p PASSWORD [--sections LIST|all] [--baud-rate-changed]";
    QStringList rest = args;
    CredentialOptions given;
    std::optional<QString> sectionList;
    if (!takeCredentialOptions(rest, given, io, "upload") ||
        !takeOptionValue(rest, {"-s", "--sections"}, sectionList, io, "upload"))
        return kExitUsage;
    UploadOptions options;
    options.baudRateChanged = takeFlag(rest, "--baud-rate-changed");
    const auto words = operands(rest, 2, "upload", synopsis, io);
    if (!words)
        return kExitUsage;
    const auto sections = chosenSections(sectionList, io);
    if (!sections)
        return kExitUsage;
    options.sections = *sections;
    const QString file = words->at(0);
    const auto target = unitTarget(words->at(1), given, io, "upload");
    if (!target)
        return kExitUsage;

    return runGuarded(io, "upload", [&] {
        const OpenedConfig opened = readConfigFile(file);
        TConfigRecord rec = openedRecord(opened);
        if (opened.needsConversion())
            io.err << "relvoctl: note: \"" << file << "\" has the " << layoutName(opened.layout)
                   << " layout, converted to 1.60 for the upload" << Qt::endl;

        UploadEngine engine;
        QObject::connect(&engine, &UploadEngine::errorMessage, &engine,
                         [&io](const QString& text) { fail(io, QStringLiteral("upload: ") + text); });
        QObject::connect(&engine, &UploadEngine::sectionFinished, &engine, [&io](int section, bool ok) {
            io.out << sectionTitle(section) << ": " << (ok ? msg::kSectionOk : msg::kSectionFailed) << Qt::endl;
        });
        QObject::connect(&engine, &UploadEngine::information, &engine,
                         [&io](const QString& text) { io.out << text << Qt::endl; });
        const UploadResult result = engine.run(*target, rec, options);
        if (!result.completed() && result.message.isEmpty())
            fail(io, QStringLiteral("upload: ") +
                         endMessage(result.message, result.status, result.outcome == UploadOutcome::Refused));
        if (result.rebootNeeded)
            io.out << "The unit applies some of these settings after a restart: relvoctl reboot " << target->host
                   << Qt::endl;
        return result.allSucceeded() ? kExitOk : kExitFailed;
    });
}

int cmdReboot(const QStringList& args, CliIo& io)
{
    const char* synopsis = "reboot HOST -u USER -p PASSWORD [--config FILE]";
    QStringList rest = args;
    CredentialOptions given;
    std::optional<QString> config;
    if (!takeCredentialOptions(rest, given, io, "reboot") ||
        !takeOptionValue(rest, {"-c", "--config"}, config, io, "reboot"))
        return kExitUsage;
    const auto words = operands(rest, 1, "reboot", synopsis, io);
    if (!words)
        return kExitUsage;
    const auto target = unitTarget(words->first(), given, io, "reboot");
    if (!target)
        return kExitUsage;

    return runGuarded(io, "reboot", [&] {
        // The request carries a version block: the given configuration's, else the one the unit reports.
        TVersionBlock version{};
        if (config) {
            version = openedRecord(readConfigFile(*config)).version;
        } else {
            DownloadEngine reader;
            const DownloadResult read = reader.readVersionBlock(*target, version);
            if (read.outcome == DownloadOutcome::Refused) // in the words of the reboot request
                return fail(io,
                            QStringLiteral("reboot: ") + endMessage(setStatusMessage(read.status), read.status, true));
            if (!read.completed())
                return fail(io, QStringLiteral("reboot: ") + endMessage(read.message, read.status, false));
            if (!read.missing.empty())
                return fail(io, QStringLiteral("reboot: ") + QString::fromLatin1(msg::kNoResponseLogin) + target->host);
        }
        UploadEngine engine;
        const RebootResult result = engine.requestReboot(*target, version);
        if (!result.accepted())
            return fail(io, QStringLiteral("reboot: ") +
                                endMessage(result.message, result.status, result.outcome == UploadOutcome::Refused));
        io.out << target->host << " accepted the reboot request" << Qt::endl;
        return kExitOk;
    });
}

} // namespace relvo::cli
