#pragma once
// What a relvoctl command writes to: standard output for results, standard error for messages and progress.

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>

namespace relvo::cli {

struct CliIo {
    QTextStream& out;
    QTextStream& err;
    bool errIsTerminal = false; // progress is shown on a terminal (a bar, or lines that say what goes on)
    QString listFile;           // device list file for commands that use it (empty: the window's default)
    int discoveryLimitMs = 0;   // how long a discovery listens in all (0: the usual limit); tests shorten it
    bool verbose = false;       // --verbose: progress lines on stderr also when it is no terminal
    // Standard output is a regular file that already holds data (">> file"): a table's header is there already.
    bool outAppendsToData = false;
    // Asks for a password without echo; set only when standard input is a terminal. Nothing at the end of input.
    std::function<std::optional<QString>(const QString& prompt)> askPassword = {};
    // Whether progress lines are shown: on a terminal, or with --verbose.
    bool showsProgress() const { return errIsTerminal || verbose; }
};

// Whether fd is a regular file that holds data already: standard output appended to a file (">> meters.csv").
bool isFileWithData(int fd);

// Exit statuses of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// A fleet command ended by Ctrl-C, after its summary (128 + SIGINT, as a shell reports it).
inline constexpr int kExitInterrupted = 130;

// Prints one line on stderr and returns kExitFailed (or the given status).
int fail(CliIo& io, const QString& message, int status = kExitFailed);
// Prints one "note:" line on stderr: something the user should know about a run that goes on (a damaged file,
// something left undone), also when everything asked for succeeded.
void note(CliIo& io, const QString& text);
// Prints one progress line ("relvoctl: TEXT") on stderr when io.showsProgress(): what a successful run did, which a
// script or a cron job does not want to hear.
void progress(CliIo& io, const QString& text);

// The failure line of a command about one unit: "relvoctl: COMMAND: ADDRESS: TEXT", the system's text kept word for
// word after the address, so that among the lines of many units each says whose it is. Returns status.
int unitFail(CliIo& io, const char* command, const QString& host, const QString& text, int status = kExitFailed);
// The text of that line after "relvoctl: ".
QString unitLine(const char* command, const QString& host, const QString& text);

} // namespace relvo::cli
