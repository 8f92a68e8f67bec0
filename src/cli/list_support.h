#pragma once
// What every relvoctl command that works with the device list shares: choosing and opening the list file,
// finding a unit's entry by address, and choosing the credentials to log in with.

#include "cli/cli_args.h"
#include "cli/cli_io.h"
#include "storage/device_list.h"
#include "workflow/device_list_rules.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace relvo::cli {

// Takes "--list FILE" out of args and returns the list file the command uses: FILE when given, else io.listFile
// when set, else defaultDeviceListPath(). Nothing (usage line printed) when --list is malformed.
std::optional<QString> takeListFile(QStringList& args, CliIo& io, const char* command);

// Opens (creating when missing) and loads the list file; a damaged list gets its damage note on stderr. Nothing,
// after one clear line naming the file, when it can be neither opened nor created or cannot be read.
std::unique_ptr<DeviceListStore> openDeviceList(const QString& path, CliIo& io, const char* command);

// Opens and loads the list file only when it exists, leaving list null when it does not: a command that only
// reads or marks entries must never leave a new empty list behind (say for a mistyped --list). False, after one
// clear line naming the file, when it exists but cannot be read.
bool openListIfPresent(const QString& path, std::unique_ptr<DeviceListStore>& list, CliIo& io, const char* command);

// The -u/--user NAME and -p/--password PASSWORD options of a command that logs in.
struct CredentialOptions {
    std::optional<QString> loginName;
    std::optional<QString> loginPassword;
};

// Takes -u/--user and -p/--password out of args. False (usage line printed) when malformed.
bool takeCredentialOptions(QStringList& args, CredentialOptions& options, CliIo& io, const char* command);

struct Credentials {
    QString loginName;
    QString loginPassword;
};

// The credentials to log in to host with. Each of the two comes from its option when given, else from the list
// entry whose addressText is host (list may be null). A saved password is used only together with its own saved
// user name, never for a different -u. Nothing, after one failure line naming host, when a user name or password
// is still missing or longer than the 20 characters a request can carry.
std::optional<Credentials> resolveCredentials(const CredentialOptions& given, const DeviceListStore* list,
                                              const QString& host, CliIo& io, const char* command);

// Runs a command body; a storage error or any other exception becomes one line on stderr and failStatus
// (kExitFailed, or 2 for the commands whose 1 means a result, such as diff and check).
int runGuarded(CliIo& io, const char* command, const std::function<int()>& body, int failStatus = kExitFailed);

} // namespace relvo::cli
