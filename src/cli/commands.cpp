/*
 * Implements relvoctl's shared stderr lines, its command table and help, and its entry point.
 * runRelvoctl strips every --verbose before "--" and a leading --trace option. runCommand then
 * matches the first word against the names in kCommands and hands the remaining words to that
 * row's function, or prints the row's help when "--help" stands before "--". fail, note, progress
 * and unitFail each write one "relvoctl: " line to io.err, while results go to io.out. With
 * --trace, the command runs while an ActiveTrace over a ProtocolTrace exists, and the trace is
 * saved to the file afterwards whatever the command's status.
 */
#include "cli/commands.h"

#include "cli/cli_text.h"
#include "cli/credentials.h"
#include "protocol/protocol_trace.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace relvo::cli {

// Every stderr line of relvoctl begins with "relvoctl: ". Qt::endl flushes io.err, so the line is
// out before the caller goes on or the process exits. The status is passed straight through, so a
// caller can write return fail(...).
int fail(CliIo& io, const QString& message, int status)
{
    io.err << "relvoctl: " << message << Qt::endl;
    return status;
}

QString unitLine(const char* command, const QString& host, const QString& text)
{
    return QStringLiteral("%1: %2: %3").arg(QLatin1String(command), printable(host), text);
}

int unitFail(CliIo& io, const char* command, const QString& host, const QString& text, int status)
{
    return fail(io, unitLine(command, host, text), status);
}

// Notes are written whether or not progress is shown, unlike progress lines.
void note(CliIo& io, const QString& text)
{
    io.err << "relvoctl: note: " << text << Qt::endl;
}

// A failed fstat, a pipe or terminal (not S_ISREG) and an empty regular file all give false. So
// the first run of ">> meters.csv" into a new or empty file still writes its CSV header.
bool isFileWithData(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

// With stderr not a terminal and no --verbose, nothing is written, so a script that succeeds sees
// an empty stderr.
void progress(CliIo& io, const QString& text)
{
    if (io.showsProgress())
        io.err << "relvoctl: " << text << Qt::endl;
}

namespace {

// Declared ahead because kCommands holds cmdHelp, while cmdHelp, defined after the table, reads
// kCommands and calls commandHelp.
int cmdHelp(const QStringList& args, CliIo& io);
int commandHelp(const QString& command, CliIo& io);

// One row per command, in the order the help lists them. Every command that logs in to a unit lists the credential
// options in its synopsis, so its help and the completion know them.
const std::array kCommands = {
    CommandInfo{"new", "new MODEL -o FILE", "write a new configuration for a catalogue model (name or 0..15)", cmdNew},
    CommandInfo{"show", "show FILE [--show-secrets]",
                "print a configuration file as JSON; the users' passwords and PINs, the mail password and the SNMP "
                "communities show as \"(set)\" (or \"\" when empty) unless --show-secrets is given",
                cmdShow},
    CommandInfo{"convert", "convert IN -o OUT", "open a configuration file, converting an old layout, save as 1.60",
                cmdConvert},
    CommandInfo{"get", "get FILE PATH... [--json]",
                "print fields of a configuration file, one line each, by their path in the JSON view of show "
                "(device.cycleTime, users[1].name, outlets[2].initialState); a field of a setting page as the page "
                "shows it (\"Off\", \"20.0\"), any other path as show has it; --json prints an object path -> value",
                cmdGet},
    CommandInfo{"set", "set FILE (PATH=VALUE | --add SECTION | --delete SECTION[N])... [-o OUT]",
                "change fields of a configuration file as the setting pages do, in the order given, and save it "
                "(to OUT when given; owner only): a value the window would refuse refuses the whole command with "
                "the window's message and nothing is written, and so does a file that check would refuse "
                "afterwards (the list is printed). A list takes its item text or stored value, a check box 0 or 1, "
                "outlet and group masks a number 0 to 255. --add users|groups|events adds one at the first free "
                "slot as the page does (its path printed); in the paths after it SECTION[+] names the element the "
                "last --add of that section added (--add users 'users[+].name=ops'), and a SECTION[+] path without "
                "an --add before it adds one; --delete users[N]|groups[N]|events[N] deletes one (the later users "
                "and groups move down)",
                cmdSet},
    CommandInfo{"check", "check FILE [--json]",
                "list every value of a configuration file that the setting pages would refuse or could not show or "
                "give (a list value outside its list, an address that is no address, a text with control bytes, a "
                "count beyond its slots, a number outside its range), with its path and message (--json: and the "
                "value); exits 0 when there is none, 1 when there are, 2 on an error",
                cmdCheck},
    CommandInfo{"list", "list [--list FILE] [--json]", "show the known units of the device list", cmdList},
    CommandInfo{"discover", "discover [--target ADDRESS] [--port N] [--quiet-time SECONDS] [--list FILE] [--json]",
                "find units on the network (broadcast) and merge them into the device list; it listens until no "
                "answer came for SECONDS (default 1, up to 30: more on a slow network); addresses that answer with "
                "one key (a cloned or misconfigured unit) are named",
                cmdDiscover},
    CommandInfo{"download", "download HOST " RELVO_LOGIN_SYNOPSIS " [--list FILE] -o FILE",
                "download a unit's whole configuration and save it as a configuration file", cmdDownload},
    CommandInfo{"upload",
                "upload FILE HOST " RELVO_LOGIN_SYNOPSIS " [--list FILE] [--sections LIST|all] [--baud-rate-changed] "
                "[--force]",
                "send all or the listed sections of a configuration file to a unit (--baud-rate-changed: the "
                "Device section changed the serial speed); marks the unit's device-list entry when it must restart. "
                "The values of the sections to send are checked first as check checks them: when one would be "
                "refused nothing is sent, unless --force is given",
                cmdUpload},
    CommandInfo{"reboot", "reboot HOST " RELVO_LOGIN_SYNOPSIS " [--list FILE] [--config FILE]",
                "ask a unit to restart; clears the mark of its device-list entry, which takes the address of the "
                "IP Address page of --config FILE",
                cmdReboot},
    CommandInfo{"status",
                "status HOST " RELVO_LOGIN_SYNOPSIS " [--list FILE] [--save-login] [--json] [--watch SECONDS "
                "[--count N] [--csv [--no-header]]]",
                "show a unit's outlets and meters; a unit not yet in the device list is added (on, off, cycle and "
                "reset-energy take the same options and do the same); fields a short reply did not carry show as "
                "unknown (\"-\", null in JSON). --watch asks again every SECONDS (0.1 and up) and prints one line "
                "per poll, a time and the readings (--csv: comma-separated with a header line, left out when "
                "standard output is a file that holds data already, as with >>, or with --no-header; --json: one "
                "object per line), until Ctrl-C (exit 0) or N polls; a failed poll prints its failure line on "
                "stderr and the watch goes on",
                cmdStatus},
    CommandInfo{
        "status --all", "status --all [--list FILE] " RELVO_LOGIN_SYNOPSIS " [--parallel N] [--json | --prometheus]",
        "show the outlets and meters of every unit of the device list that has saved credentials (or, with "
        "-u, every unit), N at once (default 8, at most 256), in one table; --prometheus prints the Prometheus text "
        "format (relvo_up, relvo_outlet_state, relvo_current_amperes, relvo_voltage_volts, "
        "relvo_power_watts, relvo_energy_kwh_total, labelled unit and address) for a textfile collector; "
        "the device list is not changed; exits 1 when a unit failed, after printing every unit, and 130 "
        "after Ctrl-C, with the units not asked named",
        cmdStatusAll},
    CommandInfo{"on", "on HOST --outlets LIST [--delay N] [--cycle N] [--wait] " RELVO_LOGIN_SYNOPSIS " [--list FILE]",
                "switch outlets on (LIST: 1,3,8, all or none; delay 0 to 99 and cycle time 1 to 99 seconds, "
                "default the unit's; --wait follows the outlets until they settle)",
                cmdOn},
    CommandInfo{"off",
                "off HOST --outlets LIST [--delay N] [--cycle N] [--wait] " RELVO_LOGIN_SYNOPSIS " [--list FILE]",
                "switch outlets off", cmdOff},
    CommandInfo{"cycle",
                "cycle HOST --outlets LIST [--delay N] [--cycle N] [--wait] " RELVO_LOGIN_SYNOPSIS " [--list FILE]",
                "switch outlets off for the cycle time, then on again", cmdCycle},
    CommandInfo{"reset-energy", "reset-energy HOST " RELVO_LOGIN_SYNOPSIS " [--list FILE]",
                "set a unit's energy count back to zero, then show its status", cmdResetEnergy},
    CommandInfo{"backup", "backup DIR [--list FILE] " RELVO_LOGIN_SYNOPSIS " [--parallel N] [--json]",
                "download every unit of the device list that has saved credentials (or, with -u, every unit), N at "
                "once (default 8, at most 256), into folder DIR, one file per unit named as the window names a "
                "download (a unit "
                "whose IP Address page gives another address than the one it answered at gets its key added); a "
                "unit that fails keeps its earlier file; units without credentials are skipped and named; exits 1 "
                "when a unit failed, and 130 after Ctrl-C, with the units not saved named",
                cmdBackup},
    CommandInfo{"diff", "diff A B " RELVO_LOGIN_SYNOPSIS " [--list FILE] [--json] [--show-secrets]",
                "list the fields that differ between two configurations, each as its path in the JSON view of "
                "show, old and new value as get shows them (stored values with --json; passwords, PINs and "
                "communities as \"(changed)\" unless --show-secrets is given); A and B are files or units (downloaded "
                "first); exits 0 when equal, 1 when they differ, 2 on an error",
                cmdDiff},
    CommandInfo{"apply",
                "apply TEMPLATE --sections LIST|all (HOST... | --all) [--list FILE] " RELVO_LOGIN_SYNOPSIS
                " [--parallel N] [--dry-run] [--allow-address] [--reboot] [--force] [--json] [--show-secrets]",
                "put the chosen sections of the configuration file TEMPLATE into each unit named (HOST: an address, "
                "or a name or key of the device list) or, with --all, into every unit of the device list that has "
                "saved credentials (or, with -u, every unit), N at once (default 8, at most 256). Each unit is "
                "downloaded and its "
                "changes are listed field by field as diff lists them; then the sections that differ are uploaded "
                "(a unit that holds them already is unchanged and gets nothing) and read back, and a unit is done only "
                "when it holds what was sent. A unit keeps its own name, its own address and its Time section's "
                "clock; everything outside the chosen sections stays its own. The Users section may be applied (when "
                "it changes the password relvoctl logs in with, the rest of the run and the saved login use the new "
                "one); the IP Address section needs --allow-address. The values to send are checked as check checks "
                "them (--force sends them anyway). --dry-run lists the changes and sends nothing. A unit that applies "
                "some of the settings after a restart is marked in the device list, and rebooted with --reboot. One "
                "line per unit (done, unchanged, failed with the reason), then a summary; exits 0 when every unit is "
                "done or unchanged, 1 when one failed, and 130 after Ctrl-C",
                cmdApply},
    CommandInfo{"drift",
                "drift DIR (HOST... | --all) [--list FILE] " RELVO_LOGIN_SYNOPSIS
                " [--parallel N] [--json] [--show-secrets]",
                "compare the configuration of each unit named (or, with --all, of every unit of the device list with "
                "saved credentials), N at once (default 8, at most 256), with the file backup DIR wrote for it, found "
                "through the unit's address and key "
                "in the device list and never through the name it reports now (a unit renamed since shows as drift "
                "in its name). One line per unit: same, differs with the fields (backup -> unit, as diff shows them), "
                "or not compared and why (no backup, no answer). The clock of the Time section (time.hour, "
                "time.minute, time.day, time.month, time.year) changes by itself and is no drift; the configuration "
                "holds no counters (the energy count is status's). Exits 0 when every unit is the same, 1 when one "
                "differs, 2 when one could not be compared or on an error, and 130 after Ctrl-C",
                cmdDrift},
    CommandInfo{"help", "help [COMMAND]", "print this help, or the help of one command", cmdHelp},
};

// What every command that logs in says about its credential options.
constexpr char kLoginHelp[] =
    "HOST is a unit's address, or the name or key of a unit of the device list. The user name is -u's, else the "
    "saved login's of the unit's device-list entry. The password is -p's (seen by every user of this machine in the "
    "process list), --password-file's (the file's first line; a file others can read is refused) or that of the "
    "RELVO_PASSWORD environment variable; else the saved login's when it is for that user; else, on a terminal, "
    "relvoctl asks for it without echo";

// The folding width of summaries and help paragraphs; synopsis lines are printed unfolded and may
// be longer.
constexpr int kHelpWidth = 100;

// text folded into lines of at most kHelpWidth characters, each starting with indent.
void printFolded(const QString& text, const QString& indent, CliIo& io)
{
    // line always starts with indent, so line.size() > indent.size() tells whether a word is on it
    // yet.
    QString line = indent;
    // Only spaces split words, and SkipEmptyParts drops the empty parts that runs of spaces would
    // make.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A break happens only when the line already holds a word. A single word wider than
        // kHelpWidth therefore goes alone on its own line instead of leaving an empty line before
        // it.
        if (line.size() + word.size() > kHelpWidth && line.size() > indent.size()) {
            io.out << line << '\n';
            line = indent;
        }
        // The first word on a line follows the indent directly; each later word gets one space
        // before it.
        line += (line.size() > indent.size() ? QStringLiteral(" ") : QString()) + word;
    }
    // The last line is printed even when text is empty, so an empty text yields one line holding
    // only the indent.
    io.out << line << '\n';
}

// A command's synopsis, then its summary indented below it, folded to stay readable on a terminal.
void printCommand(const CommandInfo& c, CliIo& io)
{
    // Synopsis at two spaces, unfolded; summary folded below it at six spaces.
    io.out << "  " << c.synopsis << '\n';
    printFolded(QString::fromLatin1(c.summary), QStringLiteral("      "), io);
}

// A row counts as logging in when its synopsis contains kLoginSynopsis. commandHelp uses this to
// decide whether to add kLoginHelp, so a row's credential help follows from its synopsis text
// alone.
bool logsIn(const CommandInfo& c)
{
    return std::string_view(c.synopsis).find(kLoginSynopsis) != std::string_view::npos;
}

// Printed only by the general help, not by a single command's help.
constexpr char kOutputHelp[] =
    "Results go to standard output. Standard error holds failure lines (\"relvoctl: COMMAND: HOST: TEXT\") and "
    "notes (\"relvoctl: note: ...\"); progress (a bar or lines saying what was done) shows only on a terminal or "
    "with --verbose, so a script or a cron job that succeeds prints nothing there.";

// With an argument, "help X" is answered by commandHelp exactly as "X --help" is; words after the
// first are ignored.
int cmdHelp(const QStringList& args, CliIo& io)
{
    if (!args.isEmpty())
        return commandHelp(args.first(), io);
    // General help: global options, every row of kCommands in table order, then the login, output
    // and exit-status sections, all on io.out.
    io.out << "Usage: relvoctl [--trace FILE] [--verbose] COMMAND [ARGUMENTS]\n"
           << "  or:  relvoctl --version | --help | help COMMAND\n\n"
           << "Relvo Setup's command-line companion: configuration files and units on the network.\n\n"
           << "  --trace FILE\n"
           << "      write a protocol trace of the whole run to FILE (owner only), also when the command fails:\n"
           << "      every connection, request, reply and discovery datagram, in hex with an ASCII column; user\n"
           << "      names, passwords and other credentials are masked\n"
           << "  --verbose\n"
           << "      progress lines on standard error also when it is no terminal (it may stand anywhere before\n"
           << "      \"--\")\n"
           << "  --version\n"
           << "      print the program's name and version\n\n"
           << "Commands:\n";
    for (const auto& c : kCommands)
        printCommand(c, io);
    io.out << "\nLogging in:\n";
    // kLoginHelp has no closing full stop, so each place that prints it adds one.
    printFolded(QString::fromLatin1(kLoginHelp) + QStringLiteral("."), QStringLiteral("  "), io);
    io.out << "\nOutput:\n";
    printFolded(QString::fromLatin1(kOutputHelp), QStringLiteral("  "), io);
    io.out << "\nExit status: 0 when everything asked for succeeded, 1 on a failure, 2 on a usage error, 130 when\n"
           << "Ctrl-C ended a command on many units (diff, check and drift give their own meaning to 1 and 2).\n";
    // The lines end in '\n' rather than Qt::endl, so the stream is flushed once here.
    io.out.flush();
    return kExitOk;
}

// relvoctl COMMAND --help and relvoctl help COMMAND: the entries of that command (status has two forms), and how
// a command that logs in gets its credentials.
int commandHelp(const QString& command, CliIo& io)
{
    // Rows are matched by the first word of their name, so "status" collects both the "status" and
    // the "status --all" rows, in table order.
    std::vector<const CommandInfo*> entries;
    for (const auto& c : kCommands)
        if (QString::fromLatin1(c.name).section(QLatin1Char(' '), 0, 0) == command)
            entries.push_back(&c);
    // An unknown name is a usage error (exit 2), also when it comes through "help X".
    if (entries.empty())
        return fail(io, QStringLiteral("help: unknown command \"%1\"; see relvoctl --help").arg(command), kExitUsage);
    io.out << "Usage:\n";
    for (const CommandInfo* c : entries)
        printCommand(*c, io);
    // The login paragraph is printed once when at least one collected row logs in; "help new"
    // prints none.
    if (std::ranges::any_of(entries, [](const CommandInfo* c) { return logsIn(*c); })) {
        io.out << '\n';
        printFolded(QString::fromLatin1(kLoginHelp) + QStringLiteral("."), QStringLiteral("  "), io);
    }
    io.out.flush();
    return kExitOk;
}

} // namespace

// The same array as a span, its rows in help order.
std::span<const CommandInfo> commandTable()
{
    return kCommands;
}

namespace {

constexpr char kTraceOption[] = "--trace";
// Appended to the failure line of a --trace without a file name.
constexpr char kTraceUsage[] = "(usage: relvoctl --trace FILE COMMAND [ARGUMENTS])";

constexpr char kVerboseOption[] = "--verbose";

// Takes every --verbose before "--" out of args.
void takeVerbose(QStringList& args, CliIo& io)
{
    // indexOf returns -1 when there is no "--", and then every word is searched. Words after "--"
    // are operands and keep a literal --verbose.
    const qsizetype end = args.indexOf(QLatin1String("--"));
    // Walking backwards lets removeAt drop a word without shifting the indices still to visit.
    // Example: ["status", "--verbose", "h", "--", "--verbose"] loses index 1 only, and io.verbose
    // becomes true.
    for (qsizetype i = (end < 0 ? args.size() : end) - 1; i >= 0; --i)
        if (args[i] == QLatin1String(kVerboseOption)) {
            args.removeAt(i);
            io.verbose = true;
        }
}

int runCommand(const QStringList& words, CliIo& io)
{
    const QStringList& args = words;
    // No words at all, or --help or -h as the first word, print the general help and exit 0.
    // --version is likewise recognised only as the first word.
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))
        return cmdHelp({}, io);
    if (args.first() == QLatin1String("--version")) {
        io.out << "relvoctl " << RELVO_VERSION << Qt::endl;
        return kExitOk;
    }
    // Names are compared whole against the first word, so the "status --all" row, whose name holds
    // a space, never matches here. "status" reaches cmdStatus, which passes --all on to
    // cmdStatusAll.
    for (const auto& c : kCommands)
        if (args.first() == QLatin1String(c.name)) {
            // The command's function gets the words after its name. A --help before "--" wins over
            // every other argument; rest.mid(0, -1) is the whole list when there is no "--".
            const QStringList rest = args.mid(1);
            // Before "--", where every word is an operand.
            if (rest.mid(0, rest.indexOf(QLatin1String("--"))).contains(QLatin1String("--help")))
                return commandHelp(args.first(), io);
            return c.run(rest, io);
        }
    // fail's returned status is dropped and kExitUsage returned directly; both are 2.
    fail(io, QStringLiteral("unknown command \"%1\"; see relvoctl --help").arg(args.first()), kExitUsage);
    return kExitUsage;
}

// Takes the leading "--trace FILE" or "--trace=FILE" out of args. False after a usage line when it is malformed
// or given twice.
bool takeTraceOption(QStringList& args, std::optional<QString>& file, CliIo& io)
{
    // Only words at the front count: a --trace after the command name is left in args for the
    // command. The loop runs a second time only to refuse a repeated --trace.
    const QLatin1String option(kTraceOption);
    while (!args.isEmpty() && (args.first() == option || args.first().startsWith(option + QLatin1Char('=')))) {
        if (file) {
            fail(io, QStringLiteral("%1: given more than once").arg(option), kExitUsage);
            return false;
        }
        QString value;
        if (args.first() == option) {
            value = args.value(1);
            // "--trace" as the last word leaves value empty and removes just itself, and the empty
            // value then fails below. Otherwise the next word is taken as the file name whatever
            // it looks like.
            args.remove(0, std::min<qsizetype>(2, args.size()));
        } else {
            // "--trace=" likewise gives an empty value and the same failure.
            value = args.first().mid(option.size() + 1);
            args.removeFirst();
        }
        if (value.isEmpty()) {
            fail(io, QStringLiteral("%1: a file name is missing %2").arg(option, QLatin1String(kTraceUsage)),
                 kExitUsage);
            return false;
        }
        file = value;
    }
    // Also true when no --trace was given; file then stays empty.
    return true;
}

} // namespace

int runRelvoctl(const QStringList& words, CliIo& io)
{
    // A copy, because takeVerbose and takeTraceOption remove words from it.
    QStringList args = words;
    // --verbose is taken out first, so in "--verbose --trace F status" the --trace option is at
    // the front when takeTraceOption looks.
    takeVerbose(args, io);
    std::optional<QString> traceFile;
    if (!takeTraceOption(args, traceFile, io))
        return kExitUsage;
    // Without --trace, the command runs with no trace recorded.
    if (!traceFile)
        return runCommand(args, io);

    // Found out before the command runs, so an upload is not sent only to lose its trace afterwards.
    const QFileInfo target(*traceFile);
    // Only a folder in the way or a missing parent folder is caught here. A file that cannot be
    // written fails at save, after the command ran. This failure exits with kExitFailed, not
    // kExitUsage.
    if (target.isDir() || !QFileInfo(target.absolutePath()).isDir())
        return fail(io, QStringLiteral("%1: cannot write \"%2\": %3")
                            .arg(QLatin1String(kTraceOption), *traceFile,
                                 target.isDir() ? QStringLiteral("it is a folder")
                                                : QStringLiteral("its folder does not exist")));

    // The braces end ActiveTrace's lifetime before trace.save, so the save comes after the
    // command's recording scope has closed.
    ProtocolTrace trace;
    int status = kExitFailed;
    {
        ActiveTrace active(trace);
        status = runCommand(args, io);
    }
    // The trace is saved whatever status the command returned, so a failed command leaves its
    // trace too.
    try {
        trace.save(*traceFile);
    } catch (const std::exception& e) {
        fail(io, QStringLiteral("%1: %2").arg(QLatin1String(kTraceOption), QString::fromStdString(e.what())));
        // A failed save turns success into kExitFailed but keeps a command's own failure: status 2
        // stays 2, and 130 stays 130.
        return status == kExitOk ? kExitFailed : status;
    }
    return status;
}

} // namespace relvo::cli
