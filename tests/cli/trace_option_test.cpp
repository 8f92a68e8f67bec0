// relvoctl --trace FILE: the trace of a whole run against in-process simulated units on 127.0.7.100 to 127.0.7.109,
// what it names, what it never holds, and when it is written.
#include "cli/cli_test_support.h"
#include "cli/commands.h"

#include "sim/simulated_unit.h"
#include "storage/block_cipher.h"
#include "storage/field_text.h"
#include "support/temp_dir.h"
#include "support/trace_reading.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace relvo::cli {
namespace {

using test::CommandRun;

// Fixture for --trace. Each test writes its trace to run.trace in the scratch folder and may start
// one simulated unit.
class TraceOptionTest : public test::TempDirTest {
protected:
    // Every run uses l.zbx in the scratch folder as its device list.
    CommandRun run(const QStringList& args) { return test::runRelvoctlCaptured(args, path(QStringLiteral("l.zbx"))); }

    // options is taken by value so a caller can set users first. The address given here always
    // overrides any address in it.
    SimulatedUnit& startUnit(const char* address, SimUnitOptions options = {})
    {
        options.address = QString::fromLatin1(address);
        unit = std::make_unique<SimulatedUnit>(options);
        EXPECT_TRUE(unit->start()) << unit->errorText().toStdString();
        return *unit;
    }

    QString traceFile() const { return path(QStringLiteral("run.trace")); }

    // True only when the owner can read and write and no group or other bit is set. For example,
    // 0600 passes and 0640 fails.
    static bool ownerOnly(const QString& file)
    {
        const QFileDevice::Permissions mode = QFileInfo(file).permissions();
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        return mode.testFlag(QFileDevice::ReadOwner) && mode.testFlag(QFileDevice::WriteOwner) && !(mode & others);
    }

    std::unique_ptr<SimulatedUnit> unit;
};

using RequestHead = std::tuple<char, int, int>; // command letter, selector, index

// A download's trace must list every request the unit received, in the same order, each with its
// reply. It must hold neither login names nor passwords, nor the enciphered bytes that carried
// them.
TEST_F(TraceOptionTest, ADownloadsTraceNamesEveryRequestInOrderAndHoldsNoCredential)
{
    SimUnitOptions options;
    // A second user with its own password, so the check below covers credentials the download
    // receives as well as the one it logs in with.
    options.users.push_back({QStringLiteral("operator"), QStringLiteral("op-Secret-77"), true});
    startUnit("127.0.7.100", options);
    const CommandRun r = run({QStringLiteral("--trace"), traceFile(), QStringLiteral("download"), unit->address(),
                              QStringLiteral("-u"), QStringLiteral("admin"), QStringLiteral("-p"),
                              QStringLiteral("kelpo"), QStringLiteral("-o"), path(QStringLiteral("unit.zbxcfg"))});
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(traceFile()));
    // The trace may carry traffic details, so its file must be readable by the owner only.
    EXPECT_TRUE(ownerOnly(traceFile()));
    const QString text = QString::fromUtf8(readAll(traceFile()));

    // Every request line, in order, against what the unit logged.
    static const QRegularExpression requestLine(QStringLiteral(
        "127\\.0\\.7\\.100:13131 -> request (\\d+): (\\w) selector (\\d+)(?: \\(\\w+\\))? index (\\d+)"));
    std::vector<RequestHead> traced;
    std::vector<int> numbers;
    // globalMatch walks every request line in file order. Numbers are kept so that each one's
    // reply line can be looked for.
    for (auto it = requestLine.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        numbers.push_back(m.captured(1).toInt());
        traced.emplace_back(m.captured(2).at(0).toLatin1(), m.captured(3).toInt(), m.captured(4).toInt());
    }
    std::vector<RequestHead> logged;
    for (const SimLogEntry& e : unit->log())
        logged.emplace_back(static_cast<char>(e.command), e.selector, e.index);
    // A lower bound only, so adding requests per section keeps the test passing.
    ASSERT_GE(logged.size(), 14u) << "one request per section at least";
    // Equal vectors mean the same requests in the same order, with none missing and none extra.
    EXPECT_EQ(traced, logged);
    for (int n : numbers) {
        EXPECT_TRUE(text.contains(QStringLiteral("<- reply %1 to ").arg(n))) << "request " << n << " has its reply";
    }

    // No credential: the login, the other user's password and name, nor the enciphered requests that carried them.
    test::expectNotShown(text, {"kelpo", "admin", "op-Secret-77", "operator"});
    // Each logged plain request is enciphered again. The size check against the wire length shows
    // this reproduces what was sent, and then no cipher block of it may appear in the trace.
    for (const SimLogEntry& e : unit->log()) {
        const QByteArray wire = encipherBlock(byteSpan(e.plain));
        ASSERT_EQ(wire.size(), e.wireLength);
        for (qsizetype at = 0; at < wire.size(); at += kCipherBlock)
            test::expectNotShown(text, {wire.mid(at, kCipherBlock)});
    }
    // At least some bytes must be shown masked, so the trace does leave out content rather than
    // holding nothing.
    EXPECT_GT(test::shownBytes(text).masked, 0);
}

// The trace is written both when the unit cannot be reached and when the command line is refused.
TEST_F(TraceOptionTest, TheTraceIsWrittenAlsoWhenTheCommandFails)
{
    // Nothing listens on 127.0.7.101.
    const CommandRun failed =
        run({QStringLiteral("--trace=") + traceFile(), QStringLiteral("status"), QStringLiteral("127.0.7.101"),
             QStringLiteral("-u"), QStringLiteral("admin"), QStringLiteral("-p"), QStringLiteral("kelpo")});
    EXPECT_EQ(failed.status, kExitFailed);
    ASSERT_TRUE(QFileInfo::exists(traceFile()));
    EXPECT_TRUE(ownerOnly(traceFile()));
    EXPECT_TRUE(QString::fromUtf8(readAll(traceFile())).contains(QLatin1String("127.0.7.101:13131 not connected")));

    const QString second = path(QStringLiteral("usage.trace"));
    // download with no host is a usage error, and the trace file must still be written.
    const CommandRun usage = run({QStringLiteral("--trace"), second, QStringLiteral("download")});
    EXPECT_EQ(usage.status, kExitUsage);
    ASSERT_TRUE(QFileInfo::exists(second)) << "a usage error ends the run too";
    // The trace ends with an entry count, zero here since nothing was exchanged.
    EXPECT_TRUE(QString::fromUtf8(readAll(second)).contains(QLatin1String("\n0 entries.")));
}

// FILE and DIR in words are replaced before the run, so the cases can be written before the
// scratch folder exists.
struct BadTraceCase {
    const char* name;
    QStringList words; // FILE stands for a trace file in the scratch folder, DIR for the folder itself
    int status;
    const char* says;
};

void PrintTo(const BadTraceCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadTraceOptionTest : public TraceOptionTest, public ::testing::WithParamInterface<BadTraceCase> {};

// A bad --trace is refused before the command runs, with one error line and no trace file left
// behind.
TEST_P(BadTraceOptionTest, IsRefusedBeforeTheCommandRuns)
{
    const BadTraceCase& c = GetParam();
    QStringList words;
    for (QString w : c.words)
        words << w.replace(QLatin1String("FILE"), traceFile()).replace(QLatin1String("DIR"), dir.path());
    const CommandRun r = run(words);
    // The error is tagged with "--trace" rather than a command name.
    test::expectOneErrorLine(r, "--trace", c.status); // and nothing on stdout: the list command did not run
    EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(traceFile()));
}

// A missing name and a repeated option are usage errors. A folder that does not exist and a path
// that is a folder are run failures.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadTraceOptionTest,
    ::testing::Values(
        BadTraceCase{"NoFile", {QStringLiteral("--trace")}, kExitUsage, "a file name is missing"},
        BadTraceCase{
            "EmptyFile", {QStringLiteral("--trace="), QStringLiteral("list")}, kExitUsage, "a file name is missing"},
        BadTraceCase{
            "Twice",
            {QStringLiteral("--trace"), QStringLiteral("FILE"), QStringLiteral("--trace=FILE"), QStringLiteral("list")},
            kExitUsage,
            "given more than once"},
        BadTraceCase{"MissingFolder",
                     {QStringLiteral("--trace"), QStringLiteral("DIR/none/t.trace"), QStringLiteral("list")},
                     kExitFailed,
                     "its folder does not exist"},
        BadTraceCase{"AFolder",
                     {QStringLiteral("--trace"), QStringLiteral("DIR"), QStringLiteral("list")},
                     kExitFailed,
                     "it is a folder"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace relvo::cli
