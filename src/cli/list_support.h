#pragma once
// What every relvoctl command that works with the device list shares: choosing and opening the list file and
// finding a unit's entry; the credentials to log in with are credentials.h's.

#include "cli/cli_args.h"
#include "cli/cli_io.h"
#include "cli/credentials.h"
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

// A unit as a command line names it, found: the address to talk to and its entry in the list (-1: none).
struct UnitRef {
    QString host;
    int entry = -1;
};

// The unit named by text: text itself when it is an address a unit can be reached at (its entry, when the list
// holds one at that address text); else the list's unit whose name is text (exactly, else ignoring case) or whose
// key is text in hexadecimal (with or without ':' or '-' between the bytes). Entries that repeat one address are
// one unit. Nothing, after one failure line, when several units match ("2 units are named Rack1: ...") or none
// does (list may be null).
std::optional<UnitRef> resolveUnit(const QString& text, const DeviceListStore* list, CliIo& io, const char* command);
// Whether text is the name or key of a unit of the list (list may be null).
bool namesListedUnit(const QString& text, const DeviceListStore* list);

// Runs a command body; a storage error or any other exception becomes one line on stderr and failStatus
// (kExitFailed, or 2 for the commands whose 1 means a result, such as diff and check).
int runGuarded(CliIo& io, const char* command, const std::function<int()>& body, int failStatus = kExitFailed);

} // namespace relvo::cli
