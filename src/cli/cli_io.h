#pragma once
// What a relvoctl command writes to: standard output for results, standard error for messages and progress.

#include <QStringList>
#include <QTextStream>

namespace relvo::cli {

struct CliIo {
    QTextStream& out;
    QTextStream& err;
    bool errIsTerminal = false; // progress is drawn as a bar only on a terminal
    QString listFile;           // device list file for commands that use it (empty: the window's default)
};

// Exit statuses of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Prints one line on stderr and returns kExitFailed (or the given status).
int fail(CliIo& io, const QString& message, int status = kExitFailed);

} // namespace relvo::cli
