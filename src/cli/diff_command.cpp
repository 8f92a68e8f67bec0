// relvoctl diff: the fields that differ between two configurations, each a file or a unit downloaded first. Exit
// statuses as diff has them: 0 equal, 1 different, 2 trouble.
#include "cli/commands.h"

#include "cli/cli_args.h"
#include "cli/cli_text.h"
#include "cli/difference_text.h"
#include "cli/list_support.h"
#include "cli/unit_text.h"
#include "components/ipedit/ip_addr_utils.h"
#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "protocol/control_request.h"
#include "protocol/download_engine.h"
#include "storage/config_file.h"
#include "storage/config_json.h"
#include "workflow/page_rules.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>
#include <memory>
#include <optional>

namespace relvo::cli {

namespace {

constexpr char kCommand[] = "diff";
constexpr int kExitDiffer = 1;
constexpr int kExitTrouble = 2;

// One side of the comparison: a file when one exists under that name, else the unit at that address or of that
// name or key in the list, downloaded whole; a text that is neither is opened as a file (and its failure says so).
// Nothing after one line on stderr.
std::optional<TConfigRecord> loadSide(const QString& side, const CredentialOptions& given, const DeviceListStore* list,
                                      CliIo& io)
{
    if (QFileInfo::exists(side) || (!isUsableUnitAddress(side.toStdString()) && !namesListedUnit(side, list)))
        return openedRecord(readConfigFile(side));
    const auto unit = resolveUnit(side, list, io, kCommand);
    if (!unit)
        return std::nullopt;
    const QString host = canonicalHost(unit->host);
    const auto credentials =
        resolveCredentials(given, unit->entry >= 0 ? &list->at(unit->entry) : nullptr, unit->host, io, kCommand);
    if (!credentials)
        return std::nullopt;
    TConfigRecord rec = zeroRecord();
    DownloadEngine engine;
    const DownloadResult result = engine.run({host, credentials->loginName, credentials->loginPassword}, rec);
    if (const QString problem = downloadProblem(result, host); !problem.isEmpty()) {
        unitFail(io, kCommand, host, problem);
        return std::nullopt;
    }
    // Compared as it would be saved, so that a file saved from the same unit is equal to it.
    setText(rec.fileVersion, kCurrentFileVersion);
    return rec;
}

} // namespace

int cmdDiff(const QStringList& arguments, CliIo& io)
{
    QStringList args = arguments;
    CredentialOptions given;
    const auto listFile = takeListFile(args, io, kCommand);
    if (!listFile || !takeCredentialOptions(args, given, io, kCommand))
        return kExitUsage;
    const bool json = takeFlag(args, "--json");
    const bool secrets = takeFlag(args, "--show-secrets");
    const auto operands = takeOperands(args, 2, io, kCommand, QStringLiteral("give two configurations, A and B"));
    if (!operands)
        return kExitUsage;

    try {
        std::unique_ptr<DeviceListStore> list;
        if (!openListIfPresent(*listFile, list, io, kCommand))
            return kExitTrouble;
        const auto before = loadSide(operands->at(0), given, list.get(), io);
        if (!before)
            return kExitTrouble;
        const auto after = loadSide(operands->at(1), given, list.get(), io);
        if (!after)
            return kExitTrouble;
        const std::vector<ConfigDifference> differences = configDifferences(*before, *after);
        if (json) {
            QJsonArray rows;
            for (const ConfigDifference& d : differences)
                rows.append(differenceJson(d, secrets));
            io.out << QJsonDocument(QJsonObject{{QStringLiteral("a"), operands->at(0)},
                                                {QStringLiteral("b"), operands->at(1)},
                                                {QStringLiteral("equal"), differences.empty()},
                                                {QStringLiteral("differences"), rows}})
                          .toJson(QJsonDocument::Indented);
        } else {
            for (const ConfigDifference& d : differences)
                io.out << differenceLine(*before, *after, d, secrets) << '\n';
        }
        io.out.flush();
        return differences.empty() ? kExitOk : kExitDiffer;
    } catch (const std::exception& e) {
        return fail(io, QStringLiteral("%1: %2").arg(QLatin1String(kCommand), QString::fromStdString(e.what())),
                    kExitTrouble);
    }
}

} // namespace relvo::cli
