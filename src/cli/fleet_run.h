#pragma once
// What the fleet commands (backup, status --all) share: the units of the device list they ask, the --parallel
// option, the runner that keeps a limited number of asynchronous engine runs going on this thread's event loop, and
// the progress lines. No threads: every engine waits on socket signals and timers of the one event loop, so a
// silent unit costs its bounded waits beside the others instead of before them.

#include "cli/cli_io.h"
#include "cli/credentials.h"
#include "model/unit_key.h"
#include "protocol/unit_link.h"
#include "storage/device_list.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace relvo::cli {

// At most this many units are asked at once unless --parallel says otherwise, and never more than the maximum:
// each run holds a socket, and a process has a limited number of them.
inline constexpr int kDefaultParallel = 8;
inline constexpr int kMaxParallel = 256;

// The options every fleet command takes.
struct FleetOptions {
    QString listFile;
    int parallel = kDefaultParallel;
    bool json = false;
    CredentialOptions login; // -u and the password given, for every unit (credentials.h)
};

// Takes --list FILE, --parallel N (1..kMaxParallel), --json and the credential options out of args; nothing (usage
// line printed) when malformed. A user name given without a password is asked for once on a terminal.
std::optional<FleetOptions> takeFleetOptions(QStringList& args, CliIo& io, const char* command);

// Opens the list file a fleet command works through. Nothing, after one line naming the file, when it does not
// exist (a mistyped --list must not pass for a fleet without units) or cannot be read.
std::unique_ptr<DeviceListStore> openFleetList(const QString& path, CliIo& io, const char* command);

// One unit of the device list as a fleet command asks it.
struct FleetUnit {
    int listIndex = -1;
    QString name;    // the entry's unit name
    QString address; // the entry's address text
    UnitKey key{};   // all zero for an entry made by hand
    // The unit to talk to, with the credentials the rule of credentials.h gives (the options', else the entry's
    // saved ones); nothing when none apply (the unit is skipped, skipReason says why).
    std::optional<UnitTarget> target;
    QString skipReason;
};

// The units of the list in list order, one per address: entries that repeat an address are folded into the first
// one, which takes the first credentials among them.
std::vector<FleetUnit> fleetUnits(const DeviceListStore& list, const CredentialOptions& login = {});

// The units a command names with HOST... (each an address, or the name or key of a unit of list, which may be
// null): each once, in the order given, with its list entry when it has one and the credentials of the same rule.
// A HOST that names no unit or several is refused: nothing, after its line.
std::optional<std::vector<FleetUnit>> namedFleetUnits(const QStringList& hosts, const DeviceListStore* list,
                                                      const CredentialOptions& login, CliIo& io, const char* command);

// The units a command given HOST... or --all runs on, and the list they came from (with HOST..., the list when it
// exists, for names, keys and saved logins; else null).
struct ChosenUnits {
    std::unique_ptr<DeviceListStore> list;
    std::vector<FleetUnit> units;
};
enum class UnitChoice { Chosen, ListFailed, HostRefused };

// Fills chosen with the whole list's units (all) or the hosts named; ListFailed or HostRefused after the line
// that says why.
UnitChoice chooseFleetUnits(const QStringList& hosts, bool all, const FleetOptions& options, CliIo& io,
                            const char* command, ChosenUnits& chosen);

// Starts job index (an asynchronous engine run) and returns the object that must live until it has ended; the job
// calls done() once when it has ended.
using FleetJob = std::function<std::unique_ptr<QObject>(int index, std::function<void()> done)>;

// Gives up the run of a job's object at once (its engine's cancel()); the job still calls done().
using FleetCancel = std::function<void(QObject& job)>;

// Runs jobs 0..count-1 in order on this thread's event loop, at most limit at a time, and returns when all have
// ended. A job's object is destroyed from the event loop once the job has ended, before the next job starts, so at
// most limit engines (and sockets) exist at any time. With cancel, Ctrl-C (SIGINT) starts no more jobs and cancels
// the ones under way; the result is then true (interrupted), and the jobs never started never called done().
bool runFleet(int count, int limit, const FleetJob& start, const FleetCancel& cancel = {});

// The lines of a fleet command on stderr while its units end: one line per unit; on a terminal a bar below them
// that counts the units that have ended.
class FleetProgress {
public:
    FleetProgress(CliIo& io, int total);
    // One line on stderr ("relvoctl: " is put before it), above the bar on a terminal.
    void line(const QString& text);
    // The same for a line that only says what went well: shown only on a terminal or with --verbose.
    void progressLine(const QString& text);
    // One more unit has ended.
    void advance();
    // Removes the bar.
    void close();

private:
    void drawBar();

    CliIo& io_;
    int total_;
    int ended_ = 0;
    bool barShown_ = false;
};

} // namespace relvo::cli
