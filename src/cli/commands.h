#pragma once
// The table of relvoctl commands. Each command parses its own arguments (the words after its name).

#include "cli/cli_io.h"

#include <span>

namespace relvo::cli {

using CommandFn = int (*)(const QStringList& args, CliIo& io);

struct CommandInfo {
    const char* name;
    const char* synopsis;
    const char* summary;
    CommandFn run;
};

std::span<const CommandInfo> commandTable();

// The whole program: args holds the words after "relvoctl".
int runRelvoctl(const QStringList& args, CliIo& io);

// Commands on configuration files.
int cmdNew(const QStringList& args, CliIo& io);
int cmdShow(const QStringList& args, CliIo& io);
int cmdConvert(const QStringList& args, CliIo& io);
// Fields of a configuration file by their path, through the setting pages' rules.
int cmdGet(const QStringList& args, CliIo& io);
int cmdSet(const QStringList& args, CliIo& io);
int cmdCheck(const QStringList& args, CliIo& io);

// Commands on the device list.
int cmdList(const QStringList& args, CliIo& io);
int cmdDiscover(const QStringList& args, CliIo& io);

// Commands that talk to a unit.
int cmdDownload(const QStringList& args, CliIo& io);
int cmdUpload(const QStringList& args, CliIo& io);
int cmdReboot(const QStringList& args, CliIo& io);

// Commands that switch a unit's outlets and read its meters.
int cmdStatus(const QStringList& args, CliIo& io);
int cmdOn(const QStringList& args, CliIo& io);
int cmdOff(const QStringList& args, CliIo& io);
int cmdCycle(const QStringList& args, CliIo& io);
int cmdResetEnergy(const QStringList& args, CliIo& io);

// Commands on the whole device list's units at once, and on two configurations.
int cmdBackup(const QStringList& args, CliIo& io);
int cmdStatusAll(const QStringList& args, CliIo& io); // status --all
int cmdDiff(const QStringList& args, CliIo& io);
int cmdApply(const QStringList& args, CliIo& io);
int cmdDrift(const QStringList& args, CliIo& io);

} // namespace relvo::cli
