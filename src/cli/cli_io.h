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
    int discoveryLimitMs = 0;   // how long a discovery listens in all (0: the usual limit); tests shorten it
};

// Exit statuses of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Prints one line on stderr and returns kExitFailed (or the given status).
int fail(CliIo& io, const QString& message, int status = kExitFailed);
// Prints one "note:" line on stderr: something the user should know about a run that goes on.
void note(CliIo& io, const QString& text);

// The failure line of a command about one unit: "relvoctl: COMMAND: ADDRESS: TEXT", the system's text kept word for
// word after the address, so that among the lines of many units each says whose it is. Returns status.
int unitFail(CliIo& io, const char* command, const QString& host, const QString& text, int status = kExitFailed);
// The text of that line after "relvoctl: ".
QString unitLine(const char* command, const QString& host, const QString& text);

} // namespace relvo::cli
