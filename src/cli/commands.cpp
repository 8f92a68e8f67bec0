#include "cli/commands.h"

#include <array>

namespace relvo::cli {

int fail(CliIo& io, const QString& message, int status)
{
    io.err << "relvoctl: " << message << Qt::endl;
    return status;
}

namespace {

int cmdHelp(const QStringList&, CliIo& io);

// One row per command, in the order the help lists them.
const std::array kCommands = {
    CommandInfo{"new", "new MODEL -o FILE", "write a new configuration for a catalogue model (name or 0..15)", cmdNew},
    CommandInfo{"show", "show FILE", "print a configuration file as JSON", cmdShow},
    CommandInfo{"convert", "convert IN -o OUT", "open a configuration file, converting an old layout, save as 1.60",
                cmdConvert},
    CommandInfo{"list", "list [--list FILE] [--json]", "show the known units of the device list", cmdList},
    CommandInfo{"discover", "discover [--target ADDRESS] [--port N] [--list FILE] [--json]",
                "find units on the network (broadcast) and merge them into the device list", cmdDiscover},
    CommandInfo{"download", "download HOST [-u USER -p PASS] [--list FILE] -o FILE",
                "download a unit's whole configuration and save it as a configuration file (credentials not given "
                "come from the unit's device-list entry, as for upload and reboot)",
                cmdDownload},
    CommandInfo{"upload",
                "upload FILE HOST [-u USER -p PASS] [--list FILE] [--sections LIST|all] [--baud-rate-changed]",
                "send all or the listed sections of a configuration file to a unit (--baud-rate-changed: the "
                "Device section changed the serial speed); marks the unit's device-list entry when it must restart",
                cmdUpload},
    CommandInfo{"reboot", "reboot HOST [-u USER -p PASS] [--list FILE] [--config FILE]",
                "ask a unit to restart; clears the mark of its device-list entry, which takes the address of the "
                "IP Address page of --config FILE",
                cmdReboot},
    CommandInfo{"status", "status HOST [-u USER -p PASS] [--list FILE] [--save-login] [--json]",
                "show a unit's outlets and meters; a unit not yet in the device list is added (on, off, cycle and "
                "reset-energy take the same options and do the same)",
                cmdStatus},
    CommandInfo{"on", "on HOST --outlets LIST [--delay N] [--cycle N] [--wait]",
                "switch outlets on (LIST: 1,3,8, all or none; delay and cycle time default to the unit's; --wait "
                "follows the outlets until they settle)",
                cmdOn},
    CommandInfo{"off", "off HOST --outlets LIST [--delay N] [--cycle N] [--wait]", "switch outlets off", cmdOff},
    CommandInfo{"cycle", "cycle HOST --outlets LIST [--delay N] [--cycle N] [--wait]",
                "switch outlets off for the cycle time, then on again", cmdCycle},
    CommandInfo{"reset-energy", "reset-energy HOST", "set a unit's energy count back to zero, then show its status",
                cmdResetEnergy},
    CommandInfo{"help", "help", "print this help", cmdHelp},
};

constexpr int kHelpWidth = 100;

int cmdHelp(const QStringList&, CliIo& io)
{
    io.out << "Usage: relvoctl COMMAND [ARGUMENTS]\n\n"
           << "Relvo Setup's command-line companion: configuration files and units on the network.\n\n"
           << "Commands:\n";
    // Each command: its synopsis, then its summary indented below it, folded to stay readable on a terminal.
    for (const auto& c : kCommands) {
        io.out << "  " << c.synopsis << '\n';
        QString line = QStringLiteral("      ");
        for (const QString& word : QString::fromLatin1(c.summary).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (line.size() + word.size() > kHelpWidth && line.size() > 6) {
                io.out << line << '\n';
                line = QStringLiteral("      ");
            }
            line += (line.size() > 6 ? QStringLiteral(" ") : QString()) + word;
        }
        io.out << line << '\n';
    }
    io.out << "\nExit status: 0 when everything asked for succeeded, 1 on a failure, 2 on a usage error.\n";
    io.out.flush();
    return kExitOk;
}

} // namespace

std::span<const CommandInfo> commandTable()
{
    return kCommands;
}

int runRelvoctl(const QStringList& args, CliIo& io)
{
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))
        return cmdHelp(args, io);
    for (const auto& c : kCommands)
        if (args.first() == QLatin1String(c.name))
            return c.run(args.mid(1), io);
    fail(io, QStringLiteral("unknown command \"%1\"; see relvoctl --help").arg(args.first()), kExitUsage);
    return kExitUsage;
}

} // namespace relvo::cli
