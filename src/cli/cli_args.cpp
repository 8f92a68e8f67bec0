/*
 * Gives relvoctl's commands their word handling. Options and flags are first taken out of the
 * argument list. The operand readers then reject any option-like word still there and enforce the
 * operand count. Every error prints one line and gives kExitUsage.
 */
#include "cli/cli_args.h"

#include "cli/commands.h"

#include <string_view>

namespace relvo::cli {

// A command missing from the table gets its own name as its synopsis.
QLatin1String synopsisOf(const char* command)
{
    for (const CommandInfo& c : commandTable())
        if (std::string_view(c.name) == command)
            return QLatin1String(c.synopsis);
    return QLatin1String(command);
}

int usageError(CliIo& io, const char* command, const QString& what)
{
    return fail(io,
                QStringLiteral("%1: %2 (usage: relvoctl %3)").arg(QLatin1String(command), what, synopsisOf(command)),
                kExitUsage);
}

int optionError(CliIo& io, const char* command, const QString& what)
{
    return fail(io, QStringLiteral("%1: %2").arg(QLatin1String(command), what), kExitUsage);
}

// Removing a matched word shifts the next word into place, so i advances only past words that were
// not taken. The scan stops at "--", and duplicates are counted across all the names, so an alias
// given together with its long name is rejected.
bool takeOptionValue(QStringList& args, std::initializer_list<const char*> names, std::optional<QString>& value,
                     CliIo& io, const char* command)
{
    bool seen = false;
    for (qsizetype i = 0; i < args.size();) {
        const QString word = args[i];
        const char* matched = nullptr;
        std::optional<QString> found;
        for (const char* name : names) {
            const QLatin1String option(name);
            if (word == option) {
                matched = name;
                // The option as the last word has no value to take.
                if (i + 1 >= args.size()) {
                    optionError(io, command, QStringLiteral("%1 needs a value").arg(option));
                    return false;
                }
                found = args[i + 1];
                args.remove(i, 2);
                break;
            }
            // Takes the "NAME=VALUE" form, so "--out=a.txt" gives "a.txt" and "--out=" gives an
            // empty value.
            if (word.startsWith(option + QLatin1Char('='))) {
                matched = name;
                found = word.mid(option.size() + 1);
                args.remove(i, 1);
                break;
            }
        }
        if (!matched) {
            // After "--" everything is an operand of the command, never one of its options.
            if (word == QLatin1String("--"))
                break;
            ++i;
            continue;
        }
        if (seen) {
            optionError(io, command, QStringLiteral("%1 is given more than once").arg(QLatin1String(matched)));
            return false;
        }
        seen = true;
        // value is assigned only when the option appears, which leaves a preset default alone
        // otherwise.
        value = std::move(found);
    }
    return true;
}

bool takeFlag(QStringList& args, const char* flag)
{
    // Every occurrence is removed, so a flag given twice is accepted.
    return args.removeAll(QLatin1String(flag)) > 0;
}

namespace {

// Between minimum and maximum operands (maximum -1: no limit).
std::optional<QStringList> operandsWithin(const QStringList& args, int minimum, int maximum, CliIo& io,
                                          const char* command, const QString& missing)
{
    QStringList operands;
    bool operandsOnly = false;
    for (const QString& word : args) {
        // Only the first "--" switches to operands, and any later "--" is itself an operand.
        if (!operandsOnly && word == QLatin1String("--")) {
            operandsOnly = true;
        } else if (!operandsOnly && word.startsWith(QLatin1Char('-')) && word.size() > 1) {
            usageError(io, command, QStringLiteral("unknown option \"%1\"").arg(word));
            return std::nullopt;
        } else {
            operands << word;
        }
    }
    // With minimum 1 and maximum 1, the words "a b" fail with "too many arguments", and no words
    // fail with the caller's missing text. A maximum of -1 drops the upper bound.
    if (operands.size() < minimum || (maximum >= 0 && operands.size() > maximum)) {
        usageError(io, command, operands.size() < minimum ? missing : QStringLiteral("too many arguments"));
        return std::nullopt;
    }
    return operands;
}

} // namespace

std::optional<QStringList> takeOperands(const QStringList& args, int count, CliIo& io, const char* command,
                                        const QString& missing)
{
    return operandsWithin(args, count, count, io, command, missing);
}

std::optional<QStringList> takeOperandsFrom(const QStringList& args, int minimum, CliIo& io, const char* command,
                                            const QString& missing)
{
    return operandsWithin(args, minimum, -1, io, command, missing);
}

} // namespace relvo::cli
