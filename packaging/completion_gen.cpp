// relvoctl-completion-gen: writes relvoctl's bash completion from the command table, the global options of its help
// and the model catalogue, so the completion knows exactly the commands, options and models relvoctl has.
// Usage: relvoctl-completion-gen TEMPLATE OUTPUT (the template's @RELVOCTL_COMPLETION_DATA@ line is replaced).
#include "cli/commands.h"
#include "model/catalogue.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

using relvo::cli::CliIo;
using relvo::cli::CommandInfo;
using relvo::cli::commandTable;

constexpr char kPlaceholder[] = "@RELVOCTL_COMPLETION_DATA@\n";
// The entry of the options before the command (bash has no empty array keys).
constexpr char kGlobalEntry[] = "relvoctl";

// What the completion needs of one table entry ("status" and "status --all" are two entries of one command).
struct EntryWords {
    QStringList options;               // in synopsis order, without repeats
    QStringList operands;              // the value words of the operands: MODEL, FILE, HOST, ...
    QMap<QString, QString> valueWords; // option -> the word naming its value (FILE, N, LIST|all, ...)
};

bool isValueWord(const QString& token)
{
    return !token.isEmpty() && token.front().isUpper();
}

// The words of a synopsis without the brackets and parentheses that group them; "|" only separates alternatives.
// Brackets inside a word stay ("--delete SECTION[N]"), and so does the "..." of a value word that may be repeated
// ("HOST...": every operand from there on is one).
QStringList synopsisTokens(const QString& synopsis)
{
    QStringList tokens;
    for (QString token : synopsis.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        while (token.startsWith(QLatin1Char('[')) || token.startsWith(QLatin1Char('(')))
            token.remove(0, 1);
        bool repeated = false;
        for (;;) {
            if (token.endsWith(QLatin1String("..."))) {
                token.chop(3);
                repeated = true;
            } else if (token.endsWith(QLatin1Char(')')) ||
                       (token.endsWith(QLatin1Char(']')) &&
                        token.count(QLatin1Char(']')) > token.count(QLatin1Char('['))))
                token.chop(1);
            else
                break;
        }
        if (repeated && isValueWord(token))
            token += QLatin1String("...");
        if (!token.isEmpty() && token != QLatin1String("|"))
            tokens.append(token);
    }
    return tokens;
}

// Options (each with the value word after it, if any) and operands of the synopsis words from `first` on.
EntryWords entryWords(const QStringList& tokens, qsizetype first)
{
    EntryWords words;
    for (qsizetype i = first; i < tokens.size(); ++i) {
        const QString& token = tokens[i];
        if (token.startsWith(QLatin1Char('-'))) {
            if (!words.options.contains(token))
                words.options.append(token);
            if (i + 1 < tokens.size() && isValueWord(tokens[i + 1]))
                words.valueWords.insert(token, tokens[++i]);
        } else if (isValueWord(token)) {
            words.operands.append(token);
        }
    }
    return words;
}

// The global options of relvoctl's help: the bracketed options of its first line, before COMMAND.
EntryWords globalWords()
{
    QString help;
    QString errors;
    QTextStream out(&help);
    QTextStream err(&errors);
    CliIo io{out, err, false, {}};
    relvo::cli::runRelvoctl({QStringLiteral("--help")}, io);
    out.flush();
    const QString usage = help.section(QLatin1Char('\n'), 0, 0);
    const QString beforeCommand = usage.section(QStringLiteral("COMMAND"), 0, 0);
    EntryWords words = entryWords(synopsisTokens(beforeCommand), 1);
    words.options.append({QStringLiteral("--help"), QStringLiteral("-h"), QStringLiteral("--version")});
    return words;
}

QString quoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// One bash associative array, declared global: bash-completion sources the file from inside a function.
QString bashArray(const char* name, const QMap<QString, QString>& entries)
{
    QString text = QStringLiteral("declare -gA %1=(\n").arg(QLatin1String(name));
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        text += QStringLiteral("    [%1]=%2\n").arg(quoted(it.key()), quoted(it.value()));
    return text + QStringLiteral(")\n");
}

QString completionData()
{
    QStringList commands;
    QMap<QString, QString> options;    // entry name -> its options
    QMap<QString, QString> operands;   // entry name -> the value words of its operands
    QMap<QString, QString> valueWords; // "entry option" -> the option's value word
    QMap<QString, EntryWords> entries;

    entries.insert(QLatin1String(kGlobalEntry), globalWords());
    for (const CommandInfo& info : commandTable()) {
        const QString name = QString::fromLatin1(info.name);
        const QStringList nameWords = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QStringList tokens = synopsisTokens(QString::fromLatin1(info.synopsis));
        EntryWords words = entryWords(tokens, nameWords.size());
        words.options.append(QStringLiteral("--help"));
        if (!commands.contains(nameWords.front()))
            commands.append(nameWords.front());
        // "status --all" is chosen by its option: the plain entry offers that option too.
        for (qsizetype i = 1; i < nameWords.size(); ++i) {
            EntryWords& base = entries[nameWords.front()];
            if (!base.options.contains(nameWords[i]))
                base.options.prepend(nameWords[i]);
        }
        EntryWords& entry = entries[name];
        for (const QString& option : words.options)
            if (!entry.options.contains(option))
                entry.options.append(option);
        entry.operands = words.operands;
        entry.valueWords.insert(words.valueWords);
    }
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        options.insert(it.key(), it->options.join(QLatin1Char(' ')));
        operands.insert(it.key(), it->operands.join(QLatin1Char(' ')));
        for (auto value = it->valueWords.cbegin(); value != it->valueWords.cend(); ++value)
            valueWords.insert(it.key() + QLatin1Char(' ') + value.key(), value.value());
    }

    QStringList models;
    for (const auto& entry : relvo::kCatalogue)
        models.append(QString::fromLatin1(entry.modelName.data(), static_cast<qsizetype>(entry.modelName.size())));

    QString text = QStringLiteral(
        "# The commands, the models of the catalogue, and per command (\"relvoctl\" before the command) its\n"
        "# options, the value words of its operands and the value word of each option that takes one.\n");
    text += QStringLiteral("_relvoctl_commands=%1\n").arg(quoted(commands.join(QLatin1Char(' '))));
    text += QStringLiteral("_relvoctl_models=%1\n").arg(quoted(models.join(QLatin1Char(' '))));
    text += bashArray("_relvoctl_options", options);
    text += bashArray("_relvoctl_operands", operands);
    text += bashArray("_relvoctl_values", valueWords);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fputs("usage: relvoctl-completion-gen TEMPLATE OUTPUT\n", stderr);
        return 2;
    }
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "relvoctl-completion-gen: %s: %s\n", qPrintable(args[1]), qPrintable(in.errorString()));
        return 1;
    }
    QString script = QString::fromUtf8(in.readAll());
    if (script.count(QLatin1String(kPlaceholder)) != 1) {
        std::fprintf(stderr, "relvoctl-completion-gen: %s: needs the placeholder line once\n", qPrintable(args[1]));
        return 1;
    }
    script.replace(QLatin1String(kPlaceholder), completionData());
    QSaveFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text) || out.write(script.toUtf8()) < 0 || !out.commit()) {
        std::fprintf(stderr, "relvoctl-completion-gen: %s: %s\n", qPrintable(args[2]), qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
