/*
 * Turns the simulator's command-line words into a SimCommandLine: one SimUnitOptions per unit plus
 * the help and verbose flags. parseSimArguments reads the words once and always edits the last
 * unit in the list, so options before the first --unit shape the unit that exists from the start,
 * and each --unit appends a new one with the next default loopback address. Helpers check numbers,
 * selector lists, outlet lists, keys and users, and every rejection goes through refuse, which
 * throws SimUsageError, so parsing stops at the first bad word. The discovery port and
 * --discovery-from networks are gathered over the whole line and copied into every unit after the
 * loop.
 */
#include "sim/sim_options.h"

#include "model/catalogue.h"
#include "protocol/discovery.h"

#include <QHostAddress>

namespace relvo {

namespace {

// The address a unit gets when none is given: 127.0.0.2 for the first, 127.0.0.3 for the second, ...
QString defaultAddress(std::size_t unit)
{
    return QStringLiteral("127.0.0.%1").arg(2 + unit);
}

// Every usage error ends here; [[noreturn]] lets callers such as number refuse in a branch without
// a return after it.
[[noreturn]] void refuse(const QString& text)
{
    throw SimUsageError(text.toStdString());
}

// Accepts only a whole number inside the closed range low..high; a failed conversion and an
// out-of-range value both refuse with the option name and both bounds, e.g. "--split 0" reports
// "from 1 to 1024".
int number(const QString& option, const QString& value, int low, int high)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < low || n > high)
        refuse(QStringLiteral("%1 wants a number from %2 to %3, not \"%4\"").arg(option).arg(low).arg(high).arg(value));
    return n;
}

// "all" or a comma-separated list of selectors, added to what the filter holds.
void addSelectors(SelectorFilter& filter, const QString& option, const QString& value)
{
    // "all", in any letter case, sets the filter's all flag instead of adding selectors; selectors
    // added by earlier options stay in the set.
    if (value.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        filter.all = true;
        return;
    }
    // Each trimmed part must be a number 0..255 and is added to what the filter already holds, so
    // repeating an option such as --mute adds to it; an empty part, as in "3,,4", fails the number
    // check.
    for (const QString& part : value.split(QLatin1Char(',')))
        filter.selectors.insert(number(option, part.trimmed(), 0, 255));
}

// A comma-separated list of outlet numbers 1..8, as a mask with bit i for outlet i + 1.
std::uint8_t outletList(const QString& option, const QString& value)
{
    // Outlet n sets bit n - 1, so "1,3" gives 0b101 = 5; number checks 1..kOutletCount before the
    // shift, so the shift amount is never negative.
    unsigned mask = 0;
    for (const QString& part : value.split(QLatin1Char(',')))
        mask |= 1u << (number(option, part.trimmed(), 1, kOutletCount) - 1);
    return static_cast<std::uint8_t>(mask);
}

UnitKey parseKey(const QString& value)
{
    // QByteArray::fromHex skips characters that are not hex digits, so the decoded size alone
    // cannot prove the text is valid; the check also needs exactly twice kUnitKeySize characters
    // and re-encoding that gives back the lower-cased input, which rejects any stray character.
    const QByteArray bytes = QByteArray::fromHex(value.toLatin1());
    if (value.size() != 2 * static_cast<qsizetype>(kUnitKeySize) ||
        bytes.size() != static_cast<qsizetype>(kUnitKeySize) || bytes.toHex() != value.toLower().toLatin1())
        refuse(QStringLiteral("--key wants 12 hexadecimal digits, not \"%1\"").arg(value));
    UnitKey key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(bytes[static_cast<qsizetype>(i)]);
    return key;
}

SimUser parseUser(const QString& value)
{
    // Splitting on ':' means a password cannot hold a colon: "ann:pw" and "ann:pw:user" pass,
    // "ann", ":pw", "a:b:c:d" and "ann:pw:guest" are refused, and an empty password ("ann:") is
    // allowed.
    const QStringList parts = value.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3 || parts[0].isEmpty() ||
        (parts.size() == 3 && parts[2] != QLatin1String("admin") && parts[2] != QLatin1String("user")))
        refuse(QStringLiteral("--user wants NAME:PASSWORD or NAME:PASSWORD:admin|user, not \"%1\"").arg(value));
    // Without a third part the user is an admin; with one, only "admin" makes it so, and the check
    // above has already limited it to admin or user.
    return {parts[0], parts[1], parts.size() < 3 || parts[2] == QLatin1String("admin")};
}

} // namespace

SimCommandLine parseSimArguments(const QStringList& args)
{
    // The first unit exists before any word is read, so options given before any --unit apply to
    // it; its discovery port is reconciled after the loop.
    SimCommandLine line;
    line.units.emplace_back();
    line.units.back().address = defaultAddress(0);
    line.units.back().discoveryPort = kDiscoveryPort;
    // One port for all units: a --discovery-port anywhere on the line applies to every unit,
    // including units described before it.
    int discoveryPort = kDiscoveryPort;
    QList<QPair<QHostAddress, int>> discoveryFrom;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        // Taken again on each pass because --unit may have appended; the --unit branch does not
        // use unit or faults after emplace_back, which may move the vector's elements.
        SimUnitOptions& unit = line.units.back();
        SimFaults& faults = unit.faults;
        // Options with a value take the next word.
        const auto value = [&]() -> QString {
            // Moves i past the value word, so the loop's ++i continues with the word after it; an
            // option that is the last word is refused instead of reading past the end.
            if (i + 1 >= args.size())
                refuse(QStringLiteral("%1 wants a value").arg(option));
            return args[++i];
        };
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            line.help = true;
        } else if (option == QLatin1String("--verbose") || option == QLatin1String("-v")) {
            line.verbose = true;
        } else if (option == QLatin1String("--unit")) {
            line.units.emplace_back();
            line.units.back().address = defaultAddress(line.units.size() - 1);
            line.units.back().discoveryPort = kDiscoveryPort;
        } else if (option == QLatin1String("--address")) {
            unit.address = value();
            // Text that QHostAddress cannot parse, and IPv6 text, both fail this check; only an
            // IPv4 address passes.
            if (QHostAddress(unit.address).protocol() != QAbstractSocket::IPv4Protocol)
                refuse(QStringLiteral("--address wants a dotted IPv4 address, not \"%1\"").arg(unit.address));
        } else if (option == QLatin1String("--model")) {
            // Valid models are the positions of kCatalogue, from 0 to its size minus one.
            unit.model = number(option, value(), 0, static_cast<int>(kCatalogue.size()) - 1);
        } else if (option == QLatin1String("--name")) {
            unit.name = value();
        } else if (option == QLatin1String("--key")) {
            unit.key = parseKey(value());
        } else if (option == QLatin1String("--hidden-outlets")) {
            // Hiding clears the listed bits with AND and the complement, so repeated
            // --hidden-outlets add up; e.g. 0xff without outlets 2 and 4 (0b1010) leaves 0xf5.
            unit.control.presentMask =
                static_cast<std::uint8_t>(unit.control.presentMask & ~outletList(option, value()));
        } else if (option == QLatin1String("--outlets-on")) {
            // ORs into onMask, so each --outlets-on adds to the outlets already set to start on.
            unit.control.onMask = static_cast<std::uint8_t>(unit.control.onMask | outletList(option, value()));
        } else if (option == QLatin1String("--voltage")) {
            // Only whole volts: the text goes through number, so "120.5" is refused.
            unit.control.voltage = static_cast<float>(number(option, value(), 0, 1000));
        } else if (option == QLatin1String("--no-discovery")) {
            // 0 marks the unit as opted out; the loop after parsing keeps 0 and overwrites any
            // other value with the shared port.
            unit.discoveryPort = 0;
        } else if (option == QLatin1String("--discovery-port")) {
            // Kept outside unit because it is shared; 0 here makes the final loop set every unit's
            // port to 0.
            discoveryPort = number(option, value(), 0, 65535);
        } else if (option == QLatin1String("--discovery-from")) {
            const QString text = value();
            const QPair<QHostAddress, int> network = QHostAddress::parseSubnet(text);
            // The '/' check rejects a bare address, and text that cannot be parsed gives a null
            // address, whose protocol is not IPv4.
            if (network.first.protocol() != QAbstractSocket::IPv4Protocol || !text.contains(QLatin1Char('/')))
                refuse(QStringLiteral("--discovery-from wants an IPv4 network A.B.C.D/N, not \"%1\"").arg(text));
            discoveryFrom.append(network);
        } else if (option == QLatin1String("--user")) {
            // Repeatable; the users keep the order they were given in.
            unit.users.push_back(parseUser(value()));
        } else if (option == QLatin1String("--delay-ms")) {
            faults.replyDelayMs = number(option, value(), 0, 600000);
        } else if (option == QLatin1String("--delay-on")) {
            // Reset first, so a later --delay-on replaces an earlier one for the same unit instead
            // of adding to it, unlike the other selector options.
            faults.delayOn = {};
            addSelectors(faults.delayOn, option, value());
        } else if (option == QLatin1String("--silent")) {
            faults.mute.all = true;
        } else if (option == QLatin1String("--mute")) {
            addSelectors(faults.mute, option, value());
        } else if (option == QLatin1String("--hang-up")) {
            addSelectors(faults.hangUp, option, value());
        } else if (option == QLatin1String("--split")) {
            faults.splitPieces = number(option, value(), 1, 1024);
        } else if (option == QLatin1String("--split-gap-ms")) {
            faults.splitGapMs = number(option, value(), 0, 60000);
        } else if (option == QLatin1String("--short")) {
            addSelectors(faults.shortReplies, option, value());
        } else if (option == QLatin1String("--long")) {
            addSelectors(faults.longReplies, option, value());
        } else if (option == QLatin1String("--refuse")) {
            addSelectors(faults.refuse, option, value());
        } else if (option == QLatin1String("--refuse-set")) {
            addSelectors(faults.refuseSets, option, value());
        } else if (option == QLatin1String("--ignore-set")) {
            addSelectors(faults.ignoreSets, option, value());
        } else if (option == QLatin1String("--refuse-status")) {
            faults.refuseStatus = number(option, value(), 0, 65535);
        } else if (option == QLatin1String("--silent-after")) {
            faults.silentAfterReplies = number(option, value(), 0, 1000000);
        } else if (option == QLatin1String("--port")) {
            // The range starts at 1, so port 0 is refused.
            unit.port = static_cast<std::uint16_t>(number(option, value(), 1, 65535));
        } else if (option == QLatin1String("--login-status")) {
            faults.loginStatus = number(option, value(), 0, 65535);
        } else if (option == QLatin1String("--bad-firmware")) {
            faults.badFirmware = true;
        } else if (option == QLatin1String("--users-on-restart")) {
            faults.usersOnRestart = true;
        } else {
            // Any word that is not an option, a stray value included, ends parsing.
            refuse(QStringLiteral("unknown option \"%1\"; see relvo-sim --help").arg(option));
        }
    }
    // Runs after every word is read, so --discovery-port and --discovery-from apply to all units
    // wherever they appear; a unit given --no-discovery keeps 0.
    for (SimUnitOptions& unit : line.units) {
        if (unit.discoveryPort != 0)
            unit.discoveryPort = static_cast<std::uint16_t>(discoveryPort);
        unit.discoveryFrom = discoveryFrom;
    }
    return line;
}

QString simUsage()
{
    // This text states the defaults that the parser and SimUnitOptions set, so a change to either
    // one needs the matching change here.
    return QStringLiteral(
        "Usage: relvo-sim [UNIT OPTIONS] [--unit UNIT OPTIONS]... [--verbose]\n"
        "\n"
        "Simulated Relvo units for development and tests. Each unit listens on TCP port 13131 of its own\n"
        "address, answers discovery from loopback senders on UDP port 19191, keeps its own configuration (factory\n"
        "defaults of its model, user \"admin\" with password \"kelpo\"), answers \"G\", \"S\" and \"C\" requests\n"
        "and prints each request with --verbose. Options before the first --unit describe the first unit; each\n"
        "--unit starts the next one. Runs until interrupted. Outlets switched On with a delay report \"Pend On\"\n"
        "until it has passed; a Cycle reports \"Pend Cycle\" for the delay, then \"Cycle\" (off) for the cycle\n"
        "time, then \"On\".\n"
        "\n"
        "Unit:\n"
        "  --address A          IPv4 address to listen on (default 127.0.0.2, then 127.0.0.3, ...)\n"
        "  --model N            catalogue model 0..15 of the factory defaults (default 0, KM-PR15)\n"
        "  --name TEXT          device name (default: the model name)\n"
        "  --key HEX            unit key, 12 hexadecimal digits (default 0a0b0c0d0e0f)\n"
        "  --port N             TCP port of the unit's requests (default 13131)\n"
        "  --user N:P[:ROLE]    one more user, ROLE admin (default) or user; repeatable\n"
        "  --hidden-outlets L   outlets (comma-separated numbers 1..8) reported as not fitted; they ignore\n"
        "                       commands and are not shown\n"
        "  --outlets-on L       outlets that are on at start (the others start off unless configured On)\n"
        "  --voltage V          what the voltage meter reads, volts (default 120); each outlet that is on\n"
        "                       draws 0.4 A, and the energy count grows with the power drawn\n"
        "  --no-discovery       do not answer discovery\n"
        "\n"
        "Faults (SEL is \"all\" or a comma-separated list of selectors 0..255, of any command; repeatable):\n"
        "  --delay-ms N         hold every reply back N milliseconds\n"
        "  --delay-on SEL       hold back only the replies to these selectors\n"
        "  --silent             answer nothing at all (--mute all)\n"
        "  --mute SEL           never answer these selectors\n"
        "  --hang-up SEL        close the connection instead of answering these selectors\n"
        "  --split N            write each reply in N pieces\n"
        "  --split-gap-ms N     pause between two pieces (default 10)\n"
        "  --short SEL          cut the replies to these selectors to half their length\n"
        "  --long SEL           follow the replies to these selectors with 16 stray bytes\n"
        "  --refuse SEL         answer these selectors with a status (--refuse-status, default 1) and ignore them\n"
        "  --refuse-status N    the status --refuse and --refuse-set answer with\n"
        "  --refuse-set SEL     refuse to store these sections (selectors 2..14 of \"S\"): answer the status of\n"
        "                       --refuse-status; the sections can still be downloaded\n"
        "  --ignore-set SEL     answer \"S\" of these sections with Ok but keep the old values (a unit that\n"
        "                       says it took a setting and did not)\n"
        "  --silent-after N     answer the first N requests, then nothing at all\n"
        "  --login-status N     answer N to the first download step, the upload login and the reboot request\n"
        "  --bad-firmware       report a firmware the utility refuses\n"
        "  --users-on-restart   check logins against the users as they were at the last restart: stored user\n"
        "                       records (a new password too) take effect after a reboot request\n"
        "\n"
        "Other:\n"
        "  --discovery-port N   UDP port every unit answers discovery on, shared by all (default 19191;\n"
        "                       0: no unit answers)\n"
        "  --discovery-from NET also answer discovery from senders in the IPv4 network NET (A.B.C.D/N, as a\n"
        "                       network namespace's); repeatable. Only senders on this machine's loopback\n"
        "                       network (127.0.0.0/8) are answered otherwise\n"
        "  --verbose, -v        print every request: unit, command, selector, index, user, payload length\n"
        "  --help, -h           print this help\n"
        "\n"
        "Example: relvo-sim --address 127.0.0.2 --model 3 --name Lab --key 0a0b0c0d0e0f --split 5 \\\n"
        "                   --unit --address 127.0.0.3 --silent\n");
}

} // namespace relvo
