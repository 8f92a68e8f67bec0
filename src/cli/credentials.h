#pragma once
// The one place where a relvoctl command gets the credentials it logs in with. The user name comes from -u/--user,
// else from the unit's saved login in the device list. The password comes from -p/--password (seen by every user of
// the machine in the process list), --password-file FILE (its first line; a file others can read is refused), or
// the RELVO_PASSWORD environment variable, in that order; else from the saved login when its user is the one
// chosen; else, when standard input is a terminal, from a prompt that does not echo. Every command that logs in
// (download, upload, reboot, status, on, off, cycle, reset-energy, diff, backup, status --all, apply, drift) takes the
// same options through takeCredentialOptions and lists them in its help with kLoginSynopsis.

#include "cli/cli_io.h"
#include "storage/device_list.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace relvo::cli {

// The credential options as a command's synopsis lists them.
#define RELVO_LOGIN_SYNOPSIS "[-u USER] [-p PASS | --password-file FILE]"
inline constexpr char kLoginSynopsis[] = RELVO_LOGIN_SYNOPSIS;
// The environment variable that gives the password when no option does.
inline constexpr char kPasswordVariable[] = "RELVO_PASSWORD";

// What the command line and the environment give: the user name of -u, and the password of -p, of the file of
// --password-file or of RELVO_PASSWORD (none of them: nothing).
struct CredentialOptions {
    std::optional<QString> loginName;
    std::optional<QString> loginPassword;
    QString passwordSource = {}; // where loginPassword came from, for messages: "-p", "--password-file F", ...
};

// Takes -u/--user, -p/--password and --password-file out of args, reads the password file (first line, without
// its line end) or RELVO_PASSWORD when -p is not given. False, after one line on stderr (usage status), when an
// option is malformed, -p and --password-file are both given, or the file cannot be read, is not a regular file,
// is empty, or can be read by others than its owner.
bool takeCredentialOptions(QStringList& args, CredentialOptions& options, CliIo& io, const char* command);

struct Credentials {
    QString loginName;
    QString loginPassword;
};

// The credentials to log in to host with: each of the two from the options when given, else from the list entry
// whose addressText is host (list may be null). A saved password is used only together with its own saved user
// name, never for a different -u. A missing password is asked for without echo when standard input is a terminal
// (io.askPassword). Nothing, after one failure line naming host, when a user name or password is still missing or
// longer than the 20 characters a request can carry.
std::optional<Credentials> resolveCredentials(const CredentialOptions& given, const DeviceListStore* list,
                                              const QString& host, CliIo& io, const char* command);
// The same for a known entry of the list (entry may be null: a unit the list does not hold).
std::optional<Credentials> resolveCredentials(const CredentialOptions& given, const TDeviceEntry* entry,
                                              const QString& host, CliIo& io, const char* command);

// The credentials a fleet command uses for one entry, by the same rule, without a prompt: nothing (the unit is
// skipped) when no user name or no password applies; why is then in skipReason.
std::optional<Credentials> fleetCredentials(const CredentialOptions& given, const TDeviceEntry& entry,
                                            QString& skipReason);
// Before a fleet command starts: -u given without a password is asked for once when standard input is a terminal.
// False, after one line, when the answer was refused (end of input).
bool askFleetPassword(CredentialOptions& given, CliIo& io, const char* command);

// Reads one line from the terminal at inFd without echo, after writing prompt to outFd (the terminal's echo is
// put back afterwards, also when Ctrl-C ends the program while it waits). Nothing at the end of input. When inFd is
// no terminal the line is read as it comes.
std::optional<QString> readHiddenLine(int inFd, int outFd, const QString& prompt);

} // namespace relvo::cli
