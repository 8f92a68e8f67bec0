// relvoctl status --watch against in-process simulated units on 127.0.7.110 to 127.0.7.129: a line per poll, CSV
// and JSON, a unit that falls silent, --count, Ctrl-C, and the options' checks.
#include "cli/cli_test_support.h"
#include "cli/commands.h"

#include "protocol/control_request.h"
#include "sim/simulated_unit.h"
#include "support/temp_dir.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>
#include <memory>

namespace relvo::cli {
namespace {

using test::CommandRun;

// Fixture for the watch tests. Each test starts one simulated unit, kept in `unit`, and runs
// relvoctl in process. Every run is given the same device-list path, l.zbx in the test's scratch
// folder, so the progress line checked in ProgressShowsOnATerminalOrWithVerbose names that path.
class StatusWatchTest : public test::TempDirTest {
protected:
    // Captures exit status, stdout and stderr of one relvoctl run. The device list is always the
    // scratch folder's l.zbx, whatever the arguments say.
    CommandRun run(const QStringList& args) { return test::runRelvoctlCaptured(args, path(QStringLiteral("l.zbx"))); }

    // A unit with outlets 1 and 3 on and outlet 2 not fitted.
    SimulatedUnit& startUnit(const char* address, SimFaults faults = {})
    {
        // Options are built fresh on each call, so a unit started here has only the fields set
        // below plus the given faults.
        SimUnitOptions options;
        options.address = QString::fromLatin1(address);
        options.name = QStringLiteral("Closet");
        // Bit n-1 stands for outlet n. 0xFD clears only bit 1, so outlet 2 is the one not fitted,
        // and 0x05 sets bits 0 and 2, so outlets 1 and 3 are on. This is why the text line lists
        // "1 On, 3 On, 4 Off … 8 Off" and the CSV leaves outlet2 empty.
        options.control.presentMask = 0xFD;
        options.control.onMask = 0x05;
        options.faults = faults;
        // Assigning replaces any unit a test started before, which destroys the earlier one.
        unit = std::make_unique<SimulatedUnit>(options);
        // EXPECT rather than ASSERT, so a failed start is reported with the unit's own error text
        // while the helper still returns the unit.
        EXPECT_TRUE(unit->start()) << unit->errorText().toStdString();
        return *unit;
    }

    // "status HOST -u admin -p kelpo --watch SECONDS" and more.
    QStringList watch(const QString& seconds, const QStringList& more = {}) const
    {
        // Reads unit->address(), so watch() may only be called after startUnit. Extra words go
        // after the interval, for example --count 3 or --csv.
        return QStringList{QStringLiteral("status"),  unit->address(),
                           QStringLiteral("-u"),      QStringLiteral("admin"),
                           QStringLiteral("-p"),      QStringLiteral("kelpo"),
                           QStringLiteral("--watch"), seconds} +
               more;
    }

    // SkipEmptyParts drops the empty piece after the final newline, so the size equals the number
    // of printed lines. Because it also hides whether the output ended in '\n', tests check that
    // separately with endsWith.
    static QStringList linesOf(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    // True when the text parses as a Qt::ISODateWithMs date-time, the form the watch prints as
    // each line's or row's time.
    static bool isTime(const QString& text) { return QDateTime::fromString(text, Qt::ISODateWithMs).isValid(); }

    // Owned here so that tests can reset it to leave an address with nothing listening.
    std::unique_ptr<SimulatedUnit> unit;
};

// Three polls 0.1 s apart must give three stdout lines, each a full reading, and three separate
// query exchanges at the unit.
TEST_F(StatusWatchTest, ThreePollsGiveThreeLinesAndThreeQueriesThatNeverOverlap)
{
    startUnit("127.0.7.110");
    const CommandRun r = run(watch(QStringLiteral("0.1"), {QStringLiteral("--count"), QStringLiteral("3")}));
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    const QStringList lines = linesOf(r.out);
    // --count 3 ends the watch by itself, so exactly three lines are expected with no interrupt.
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    // Group 1 captures the leading timestamp. Fields are separated by two spaces, outlet 2 is
    // absent from the outlet list, and energy is matched only as a number with three decimals.
    static const QRegularExpression line(
        QStringLiteral("^(\\S+)  127\\.0\\.7\\.110  outlets 1 On, 3 On, 4 Off, 5 Off, 6 Off, 7 Off, 8 Off  "
                       "Current \\(A\\) 0\\.8  Voltage \\(V\\) 120\\.0  Power \\(W\\) 96\\.0  Energy Usage \\(kWh\\) "
                       "\\d+\\.\\d{3}$"));
    QDateTime previous;
    for (const QString& l : lines) {
        const auto m = line.match(l);
        ASSERT_TRUE(m.hasMatch()) << l.toStdString();
        const QDateTime time = QDateTime::fromString(m.captured(1), Qt::ISODateWithMs);
        ASSERT_TRUE(time.isValid()) << l.toStdString();
        // The first line has no previous time (an invalid QDateTime), so only later lines are
        // compared, and equal times are allowed.
        EXPECT_TRUE(!previous.isValid() || previous <= time);
        previous = time;
    }
    EXPECT_TRUE(r.out.endsWith(QLatin1Char('\n')));
    // That the unit was added to the list is progress, shown on a terminal or with --verbose (see
    // ProgressShowsOnATerminalOrWithVerbose): a watch that goes well says nothing on stderr.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

    // The unit's log holds one entry per request it received, in arrival order.
    const auto& log = unit->log();
    ASSERT_EQ(log.size(), 3u);
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].command, kCommandControl);
        EXPECT_EQ(log[i].selector, kQuerySelector);
        if (i > 0) {
            // Each request must arrive after the previous reply was sent, which shows the polls
            // run one after another and never overlap.
            EXPECT_GT(log[i].receivedNs, log[i - 1].repliedNs) << "a poll starts after the one before ended";
            EXPECT_NE(log[i].connection, log[i - 1].connection) << "each poll is an exchange of its own";
        }
    }
}

// With silentAfterReplies set to 1, the unit answers the first poll and gives no reply to the
// second. The handler below lets the third poll be answered again, so the expected result is two
// reading lines, one failure line and a failed exit status.
TEST_F(StatusWatchTest, AUnitThatFallsSilentGetsAFailureLineAndTheWatchGoesOn)
{
    SimFaults faults;
    faults.silentAfterReplies = 1;
    startUnit("127.0.7.111", faults);
    // The unit answers again from the third poll on.
    QObject::connect(unit.get(), &SimulatedUnit::requestLogged, unit.get(), [this](const SimLogEntry& e) {
        // Runs as each request is logged. Setting -1 when request 3 arrives makes the unit reply
        // to that poll.
        if (e.number == 3)
            unit->faults().silentAfterReplies = -1;
    });
    const CommandRun r = run(watch(QStringLiteral("0.1"), {QStringLiteral("--count"), QStringLiteral("3")}));
    // The watch carries on after a silent poll, but its exit status still reports that one of the
    // counted polls failed.
    EXPECT_EQ(r.status, kExitFailed) << "a poll of the counted ones failed";
    const QStringList lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String("Voltage (V) 120.0")));
    EXPECT_TRUE(lines[1].contains(QLatin1String("Voltage (V) 120.0")));
    ASSERT_EQ(unit->log().size(), 3u);
    // The first space-separated field is the ISO timestamp. Strings in one ISO format sort as
    // their times do, so this shows the second line came from a later poll than the first.
    EXPECT_LT(lines[0].section(QLatin1Char(' '), 0, 0), lines[1].section(QLatin1Char(' '), 0, 0));

    // A failed poll names the host, the time of the poll and the reason.
    static const QRegularExpression failure(
        QStringLiteral("^relvoctl: status: 127\\.0\\.7\\.111: (\\S+): No response from 127\\.0\\.7\\.111$"));
    int failures = 0;
    // Other stderr lines are ignored. Exactly one line must match, for the single silent poll.
    for (const QString& l : linesOf(r.err)) {
        const auto m = failure.match(l);
        if (m.hasMatch()) {
            ++failures;
            EXPECT_TRUE(isTime(m.captured(1))) << l.toStdString();
        }
    }
    EXPECT_EQ(failures, 1) << r.err.toStdString();
}

// With --csv, the output is one header line and then one row per poll: 1 + 2 = 3 lines for --count
// 2.
TEST_F(StatusWatchTest, CsvHasAHeaderAndOneRowPerPoll)
{
    startUnit("127.0.7.112");
    const CommandRun r =
        run(watch(QStringLiteral("0.1"), {QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--csv")}));
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    const QStringList lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    const QStringList header = lines[0].split(QLatin1Char(','));
    EXPECT_EQ(header, QStringList({"time", "address", "outlet1", "outlet2", "outlet3", "outlet4", "outlet5", "outlet6",
                                   "outlet7", "outlet8", "current1", "current2", "voltage", "power", "energy"}));
    for (const QString& row : lines.mid(1)) {
        const QStringList f = row.split(QLatin1Char(','));
        ASSERT_EQ(f.size(), header.size()) << row.toStdString();
        // Looks up a field by its header name, so these checks follow the header wherever a column
        // sits.
        const auto at = [&](const char* column) { return f[header.indexOf(QLatin1String(column))]; };
        EXPECT_TRUE(isTime(at("time"))) << row.toStdString();
        EXPECT_EQ(at("address"), QStringLiteral("127.0.7.112"));
        EXPECT_EQ(at("outlet1"), QStringLiteral("On"));
        // The unfitted outlet's column is present but empty, which keeps every row the width of
        // the header.
        EXPECT_EQ(at("outlet2"), QString()) << "not fitted";
        EXPECT_EQ(at("outlet3"), QStringLiteral("On"));
        EXPECT_EQ(at("outlet8"), QStringLiteral("Off"));
        EXPECT_EQ(at("current1"), QStringLiteral("0.8"));
        EXPECT_EQ(at("current2"), QString()) << "one meter";
        EXPECT_EQ(at("voltage"), QStringLiteral("120.0"));
        EXPECT_EQ(at("power"), QStringLiteral("96.0"));
        bool ok = false;
        // Energy is only required to parse as a number, since the unit's count can change between
        // polls.
        at("energy").toDouble(&ok);
        EXPECT_TRUE(ok) << row.toStdString();
    }
}

// "status --watch 5 --csv >> meters.csv" run again: the file has its header from the first run.
TEST_F(StatusWatchTest, TheCsvHeaderIsLeftOutWhenAppendingToAFileWithDataOrWhenAsked)
{
    // Covers three things: leaving the header out when appending to a file that already has data,
    // leaving it out on request, and the stdout probe that makes the choice.
    startUnit("127.0.7.120");
    const QStringList csv =
        watch(QStringLiteral("0.1"), {QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--csv")});
    // outAppendsToData tells the run that stdout is a file that already holds data, as with ">>
    // meters.csv" on a non-empty file.
    const CommandRun appended = test::runRelvoctlWith(
        csv, [](CliIo& io) { io.outAppendsToData = true; }, path(QStringLiteral("l.zbx")));
    ASSERT_EQ(appended.status, kExitOk) << appended.err.toStdString();
    const QStringList rows = linesOf(appended.out);
    ASSERT_EQ(rows.size(), 2) << appended.out.toStdString();
    // Both lines must be data rows, each starting with a time, with no header before them.
    for (const QString& row : rows)
        EXPECT_TRUE(isTime(row.section(QLatin1Char(','), 0, 0))) << row.toStdString();

    const CommandRun asked = run(csv + QStringList{QStringLiteral("--no-header")});
    ASSERT_EQ(asked.status, kExitOk) << asked.err.toStdString();
    EXPECT_EQ(linesOf(asked.out).size(), 2) << asked.out.toStdString();
    // A plain CSV run, with no flag and no appending, still prints the header.
    EXPECT_EQ(linesOf(run(csv).out).size(), 3) << "a new or empty file gets the header";

    // --no-header without --csv is refused as a usage error.
    const CommandRun alone = run(watch(QStringLiteral("0.1"), {QStringLiteral("--no-header")}));
    EXPECT_EQ(alone.status, kExitUsage);
    EXPECT_TRUE(alone.err.contains(QLatin1String("--no-header goes with --csv"))) << alone.err.toStdString();

    // What standard output is: a file with data, an empty file, a pipe.
    const QString file = path(QStringLiteral("meters.csv"));
    // The file is created empty and then opened for appending, as a shell's ">>" would leave
    // stdout.
    writeAll(file, QByteArray());
    QFile empty(file);
    ASSERT_TRUE(empty.open(QIODevice::Append));
    // An empty regular file counts as having no data, so the header would be written.
    EXPECT_FALSE(isFileWithData(empty.handle()));
    empty.write("time,address\n");
    empty.flush();
    // After one flushed line the same handle counts as a file with data.
    EXPECT_TRUE(isFileWithData(empty.handle()));
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    // One unread byte sits in the pipe, yet the probe still says no, so only a regular file counts
    // as holding data.
    ASSERT_EQ(::write(pipe[1], "x", 1), 1);
    EXPECT_FALSE(isFileWithData(pipe[0]));
    ::close(pipe[0]);
    ::close(pipe[1]);
}

// --verbose brings out the progress line that a plain run keeps off stderr. That line is the only
// one on stderr here, and it names the fixture's list path.
TEST_F(StatusWatchTest, ProgressShowsOnATerminalOrWithVerbose)
{
    startUnit("127.0.7.121");
    const CommandRun r = run(
        watch(QStringLiteral("0.1"), {QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--verbose")}));
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    EXPECT_EQ(linesOf(r.err),
              QStringList{QStringLiteral("relvoctl: status: added \"Closet\" at 127.0.7.121 to the device "
                                         "list %1 as a new unit")
                              .arg(path(QStringLiteral("l.zbx")))});
}

// With --json, each poll prints one line that parses on its own as a JSON object.
TEST_F(StatusWatchTest, JsonIsOneObjectPerLine)
{
    startUnit("127.0.7.113");
    const CommandRun r =
        run(watch(QStringLiteral("0.1"), {QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--json")}));
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    const QStringList lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    for (const QString& l : lines) {
        QJsonParseError error{};
        const QJsonObject o = QJsonDocument::fromJson(l.toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << l.toStdString();
        EXPECT_TRUE(isTime(o.value(QStringLiteral("time")).toString())) << l.toStdString();
        EXPECT_EQ(o.value(QStringLiteral("address")).toString(), QStringLiteral("127.0.7.113"));
        EXPECT_DOUBLE_EQ(o.value(QStringLiteral("voltage")).toDouble(), 120.0);
        // The outlets array has 8 entries, one per outlet position, the unfitted outlet 2
        // included.
        EXPECT_EQ(o.value(QStringLiteral("outlets")).toArray().size(), 8);
    }
}

// A SIGINT raised while poll 2 is waiting for its reply must cancel that poll, keep the line
// already printed, end with status ok and restore the earlier SIGINT handler. It must also record
// the cancelled exchange in the trace.
TEST_F(StatusWatchTest, CtrlCCancelsThePollUnderWayAndEndsCleanlyWithItsTrace)
{
    SimFaults faults;
    // 300 ms keeps poll 2 waiting long enough for the signal to come before any reply.
    faults.replyDelayMs = 300; // the second poll is still waiting for its reply when Ctrl-C comes
    startUnit("127.0.7.114", faults);
    // Raises SIGINT in this process as the unit logs request 2, which is while the watch waits on
    // that poll.
    QObject::connect(unit.get(), &SimulatedUnit::requestLogged, unit.get(), [](const SimLogEntry& e) {
        if (e.number == 2)
            std::raise(SIGINT);
    });
    // The disposition before the run is kept so it can be compared once the watch ends.
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGINT, nullptr, &before), 0);

    const QString trace = path(QStringLiteral("watch.trace"));
    // No --count is given, so only the interrupt can end this watch. --trace goes before the
    // command word.
    const CommandRun r = run(QStringList{QStringLiteral("--trace"), trace} + watch(QStringLiteral("0.1")));
    EXPECT_EQ(r.status, kExitOk) << r.err.toStdString();
    const QStringList lines = linesOf(r.out);
    // Only poll 1 finished, so exactly one reading line is expected.
    ASSERT_EQ(lines.size(), 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QLatin1Char('\n'))) << "the last line is whole";
    EXPECT_TRUE(lines[0].contains(QLatin1String("Energy Usage (kWh)")));
    EXPECT_FALSE(r.err.contains(QLatin1String("No response"))) << "a cancelled poll is no failure";
    EXPECT_TRUE(r.err.isEmpty()) << "an interrupted watch is no failure: " << r.err.toStdString();

    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGINT, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "Ctrl-C acts as before once the watch is over";

    // No poll follows.
    QEventLoop loop;
    // Waits 400 ms, more than both the 0.1 s interval and the 300 ms delay. Any poll the watch had
    // left scheduled would reach the unit in this time.
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(unit->log().size(), 2u);

    ASSERT_TRUE(QFileInfo::exists(trace));
    const QString text = QString::fromUtf8(readAll(trace));
    // Both requests appear in the trace, including the one whose reply never came.
    EXPECT_EQ(text.count(QLatin1String("-> request")), 2);
    // The cancelled exchange is traced as given up because the link was closed before the reply.
    EXPECT_TRUE(text.contains(QLatin1String("<- reply 2 to C selector 1 index 0: given up: the link was closed first")))
        << text.toStdString();
}

// One refused command line. name labels the test, words starts with the command word, and says is
// text the error must contain.
struct BadWatchCase {
    const char* name;
    QStringList words; // after "status HOST -u admin -p kelpo"
    const char* says;
};

// Makes gtest print a case by its name when it reports a parameter.
void PrintTo(const BadWatchCase& c, std::ostream* os)
{
    *os << c.name;
}

// Reuses the watch fixture, so each case has a running unit whose log shows whether anything was
// sent.
class BadWatchTest : public StatusWatchTest, public ::testing::WithParamInterface<BadWatchCase> {};

TEST_P(BadWatchTest, IsAUsageErrorAndNothingIsSent)
{
    startUnit("127.0.7.119");
    const BadWatchCase& c = GetParam();
    // The command comes from the case. This lets the last case try --watch on a command other than
    // status.
    const QString command = c.words.front();
    QStringList words{command,
                      unit->address(),
                      QStringLiteral("-u"),
                      QStringLiteral("admin"),
                      QStringLiteral("-p"),
                      QStringLiteral("kelpo")};
    // The case's words after the command go after the host and login, as in real use.
    words += c.words.mid(1);
    const CommandRun r = run(words);
    // Exactly one error line, prefixed with the command, and a usage status.
    test::expectOneErrorLine(r, command.toLatin1().constData(), kExitUsage);
    EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    // An empty log shows the options were checked before any connection was made.
    EXPECT_TRUE(unit->log().empty());
}

// The allowed interval is 0.1 to 86400 seconds, so 0 and 0.05 fail just as a word does. The count
// must be at least 1. --count and --csv need --watch, and --csv and --json exclude each other.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadWatchTest,
    ::testing::Values(
        BadWatchCase{"Zero", {"status", "--watch", "0"}, "--watch wants the seconds between polls, 0.1 to 86400"},
        BadWatchCase{"TooOften", {"status", "--watch", "0.05"}, "not \"0.05\""},
        BadWatchCase{"NotANumber", {"status", "--watch", "soon"}, "not \"soon\""},
        BadWatchCase{"NoSeconds", {"status", "--watch"}, "--watch needs a value"},
        BadWatchCase{"CountZero", {"status", "--watch", "1", "--count", "0"}, "--count wants a number of polls"},
        BadWatchCase{"CountWithoutWatch", {"status", "--count", "2"}, "--count and --csv go with --watch"},
        BadWatchCase{"CsvWithoutWatch", {"status", "--csv"}, "--count and --csv go with --watch"},
        BadWatchCase{"CsvAndJson", {"status", "--watch", "1", "--csv", "--json"}, "cannot go together"},
        BadWatchCase{"OnlyStatusWatches", {"on", "--outlets", "1", "--watch", "1"}, "--watch"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace relvo::cli
