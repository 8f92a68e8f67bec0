// Commands on configuration files: new, show, convert.
#include "cli/commands.h"
#include "cli/config_open.h"
#include "cli/list_support.h"

#include "model/catalogue.h"
#include "model/factory_defaults.h"
#include "storage/config_file.h"
#include "storage/config_json.h"
#include "storage/storage_error.h"

#include <QJsonDocument>

#include <optional>

namespace relvo::cli {

namespace {

// The words of a file command: its positional arguments and the file named by -o.
struct FileArgs {
    QStringList positional;
    std::optional<QString> output;
};

// Splits the arguments (-o FILE, --output FILE, -o=FILE as every relvoctl command takes its options); on a
// malformed line prints one usage line and gives nothing.
std::optional<FileArgs> parseFileArgs(QStringList args, const char* command, int positionalCount, bool wantsOutput,
                                      CliIo& io)
{
    FileArgs parsed;
    // Options are taken out of the list before the operands, so an option's value is never counted
    // as a positional word. A failure from either step ends parsing with nothing; both are given
    // io and the command name.
    if (wantsOutput && !takeOptionValue(args, {"-o", "--output"}, parsed.output, io, command))
        return std::nullopt;
    const auto operands = takeOperands(args, positionalCount, io, command);
    if (!operands)
        return std::nullopt;
    parsed.positional = *operands;
    const auto usage = [&](const QString& what) {
        usageError(io, command, what);
        return std::nullopt;
    };
    // With wantsOutput, -o is required. A value that is given but empty is refused on its own,
    // with a different usage line.
    if (wantsOutput && !parsed.output)
        return usage(QStringLiteral("missing -o FILE"));
    if (wantsOutput && parsed.output->isEmpty())
        return usage(QStringLiteral("the output file name is empty"));
    return parsed;
}

// A catalogue entry named by its model name or its number 0..15.
const CatalogueEntry* modelNamed(const QString& text)
{
    // Text that converts fully to an integer is looked up as a catalogue key: "3" goes to
    // catalogueEntry(3). Anything else is looked up by model name, and that includes "3x", because
    // toInt fails on trailing characters.
    bool isNumber = false;
    const int key = text.toInt(&isNumber);
    if (isNumber)
        return catalogueEntry(key);
    return catalogueEntryByName(text.toStdString());
}

// Joins the model names in catalogue order for the unknown-model message. Each name is read from
// its sized view, so it needs no terminator.
QString catalogueNames()
{
    QStringList names;
    for (const auto& e : kCatalogue)
        names << QString::fromLatin1(e.modelName.data(), static_cast<qsizetype>(e.modelName.size()));
    return names.join(QStringLiteral(", "));
}

} // namespace

int cmdNew(const QStringList& args, CliIo& io)
{
    const auto parsed = parseFileArgs(args, "new", 1, true, io);
    if (!parsed)
        return kExitUsage;
    const CatalogueEntry* model = modelNamed(parsed->positional.first());
    // An unknown model is a usage error (kExitUsage), not a failed run. The message lists the
    // names the catalogue accepts.
    if (!model)
        return fail(io,
                    QStringLiteral("new: unknown model \"%1\"; give a number 0 to 15 or one of: %2")
                        .arg(parsed->positional.first(), catalogueNames()),
                    kExitUsage);
    return runGuarded(io, "new", [&] {
        // The record is made from the model's key and the local clock. It is written before the
        // success line is printed, so that line appears only after WriteConfigFile returns.
        TConfigRecord rec = newConfiguration(model->key, localClockNow());
        WriteConfigFile(*parsed->output, rec);
        io.out << "wrote " << quoted(*parsed->output) << ": a new "
               << QString::fromLatin1(model->modelName.data(), static_cast<qsizetype>(model->modelName.size()))
               << " configuration, version " << kCurrentFileVersion << Qt::endl;
        return kExitOk;
    });
}

int cmdShow(const QStringList& args, CliIo& io)
{
    QStringList rest = args;
    // --show-secrets is removed before parsing so it is not taken as the file operand. Without it,
    // the JSON view passes through withSecretsMasked before printing.
    const bool secrets = takeFlag(rest, "--show-secrets");
    const auto parsed = parseFileArgs(rest, "show", 1, false, io);
    if (!parsed)
        return kExitUsage;
    const QString file = parsed->positional.first();
    return runGuarded(io, "show", [&] {
        const TConfigRecord rec = openConfigRecord(io, file);
        const QJsonObject view = configToJson(rec);
        io.out << QJsonDocument(secrets ? view : withSecretsMasked(view)).toJson(QJsonDocument::Indented);
        io.out.flush();
        return kExitOk;
    });
}

int cmdConvert(const QStringList& args, CliIo& io)
{
    const auto parsed = parseFileArgs(args, "convert", 1, true, io);
    if (!parsed)
        return kExitUsage;
    const QString in = parsed->positional.first();
    return runGuarded(io, "convert", [&] {
        // The input may be in any layout readConfigFile opens. It is always written back at
        // kCurrentFileVersion, and noteOpening reports on the input only after the write has
        // returned.
        const OpenedConfig opened = readConfigFile(in);
        TConfigRecord rec = openedRecord(opened);
        WriteConfigFile(*parsed->output, rec);
        noteOpening(io, in, opened);
        io.out << "wrote " << quoted(*parsed->output) << ": " << quoted(in) << " (" << layoutName(opened.layout)
               << ") saved as version " << kCurrentFileVersion << Qt::endl;
        return kExitOk;
    });
}

} // namespace relvo::cli
