#pragma once
// How every relvoctl command reads the words after its name: options with a value, flags, the operands left
// over, and the one form of a usage line.

#include "cli/cli_io.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

namespace relvo::cli {

// The synopsis the command table gives for command, for its usage lines.
QLatin1String synopsisOf(const char* command);

// Prints "COMMAND: WHAT (usage: relvoctl SYNOPSIS)" on stderr and returns kExitUsage.
int usageError(CliIo& io, const char* command, const QString& what);

// Prints "COMMAND: WHAT" on stderr, for a malformed option, and returns kExitUsage.
int optionError(CliIo& io, const char* command, const QString& what);

// Takes every "NAME VALUE" and "NAME=VALUE" word (NAME any of names) out of args and stores the value. False,
// after printing one usage line, when the value is missing or the option is given twice. Absent: value untouched.
bool takeOptionValue(QStringList& args, std::initializer_list<const char*> names, std::optional<QString>& value,
                     CliIo& io, const char* command);

// Takes a flag without a value out of args; true when it was there.
bool takeFlag(QStringList& args, const char* flag);

// The operands of a command whose options were already taken out of args: every word after "--", and before it
// every word that does not look like an option ("-" alone is an operand). Nothing, after one usage line, when an
// unknown option is left or there are not exactly count operands (missing says what too few lack).
std::optional<QStringList> takeOperands(const QStringList& args, int count, CliIo& io, const char* command,
                                        const QString& missing = QStringLiteral("missing argument"));
// The same for a command that takes minimum operands or more.
std::optional<QStringList> takeOperandsFrom(const QStringList& args, int minimum, CliIo& io, const char* command,
                                            const QString& missing = QStringLiteral("missing argument"));

} // namespace relvo::cli
