// fleet_bench: what a fleet backup costs beside single downloads. In one run, against simulated units on loopback
// (200 on 127.0.8.1-200 and 20 silent ones on 127.0.9.1-20, in a thread of their own):
// - 200/8 single downloads one after another (DownloadEngine::run), beside relvoctl backup of 200 units with
//   --parallel 8 (goal: within 1.3x);
// - the backup of 180 answering and 20 silent units, beside what it costs when the silent units' bounded waits run
//   beside the others (goal: close to that, not 20 waits one after another);
// - the peak memory of a relvoctl process backing up 200 units beside one downloading a single unit (goal: within
//   1.5x).
// Prints figures, asserts nothing. Build without sanitizers for figures worth comparing.
#include "cli/commands.h"
#include "protocol/download_engine.h"
#include "storage/device_list.h"
#include "storage/field_text.h"

#include "unit_thread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>

using namespace relvo;

namespace {

constexpr int kUnits = 200;
constexpr int kSilentUnits = 20;
constexpr int kParallel = 8;
// A unit on loopback answers in microseconds, and all simulated units here share one thread: without a delay the
// figures would measure that thread's CPU, not what running units side by side saves. A real unit takes
// milliseconds per reply; this much is the time the runs overlap.
constexpr int kUnitReplyDelayMs = 5;

QString goodAddress(int i)
{
    return QStringLiteral("127.0.8.%1").arg(i + 1);
}
QString silentAddress(int i)
{
    return QStringLiteral("127.0.9.%1").arg(i + 1);
}

UnitKey keyOf(int series, int i)
{
    return {0xBE,
            0x4C,
            static_cast<std::uint8_t>(series),
            0,
            static_cast<std::uint8_t>(i >> 8),
            static_cast<std::uint8_t>(i)};
}

SimUnitOptions unitAt(const QString& address, const UnitKey& key, bool silent)
{
    SimUnitOptions o;
    o.address = address;
    o.key = key;
    o.name = QStringLiteral("Bench");
    o.faults.replyDelayMs = kUnitReplyDelayMs;
    if (silent)
        o.faults.mute = SelectorFilter::every();
    return o;
}

TDeviceEntry entryFor(const QString& address, const UnitKey& key)
{
    TDeviceEntry e = zeroEntry();
    setUnitKey(e, key);
    setFieldText(e.unitName, QStringLiteral("Bench"));
    setFieldText(e.addressText, address);
    setFieldText(e.loginName, QStringLiteral("admin"));
    setFieldText(e.loginPassword, QStringLiteral("kelpo"));
    return e;
}

void writeList(const QString& file, const std::vector<std::pair<QString, UnitKey>>& units)
{
    QFile::remove(file);
    DeviceListStore list(file);
    list.LoadDeviceList();
    for (const auto& [address, key] : units)
        list.append(entryFor(address, key));
}

// relvoctl in this process, its output kept out of the way; the exit status.
int relvoctl(const QStringList& args)
{
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    cli::CliIo io{outStream, errStream, false, {}};
    return cli::runRelvoctl(args, io);
}

double secondsOf(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// Runs the relvoctl program with args and gives its peak resident memory in KiB (-1 when it could not run).
long peakKiB(const QStringList& args)
{
    std::vector<QByteArray> words{QByteArray(RELVOCTL_PATH)};
    for (const QString& a : args)
        words.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child)
        return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127)
        return -1;
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const QString allGood = scratch.filePath(QStringLiteral("good.zbxData"));
    const QString withSilent = scratch.filePath(QStringLiteral("silent.zbxData"));

    std::vector<SimUnitOptions> options;
    std::vector<std::pair<QString, UnitKey>> good;
    std::vector<std::pair<QString, UnitKey>> mixed;
    for (int i = 0; i < kUnits; ++i) {
        options.push_back(unitAt(goodAddress(i), keyOf(1, i), false));
        good.emplace_back(goodAddress(i), keyOf(1, i));
        if (i < kUnits - kSilentUnits)
            mixed.emplace_back(goodAddress(i), keyOf(1, i));
    }
    for (int i = 0; i < kSilentUnits; ++i) {
        options.push_back(unitAt(silentAddress(i), keyOf(2, i), true));
        mixed.emplace_back(silentAddress(i), keyOf(2, i));
    }
    writeList(allGood, good);
    writeList(withSilent, mixed);
    const UnitThread units(options);

    const auto target = [](const QString& address) {
        return UnitTarget{address, QStringLiteral("admin"), QStringLiteral("kelpo")};
    };
    DownloadEngine engine;
    TConfigRecord rec = zeroRecord();
    engine.run(target(goodAddress(0)), rec); // warm up
    constexpr int kSingles = kUnits / kParallel;
    int completed = 0;
    const double singles = secondsOf([&] {
        for (int i = 0; i < kSingles; ++i)
            completed += engine.run(target(goodAddress(i)), rec).completed() ? 1 : 0;
    });
    const double oneDownload = singles / kSingles;
    std::printf("units answer each request after %d ms\n%d single downloads one after another: %.3f s (%.1f ms each, "
                "%d completed)\n",
                kUnitReplyDelayMs, kSingles, singles, oneDownload * 1000, completed);

    const QString folder = scratch.filePath(QStringLiteral("backup"));
    const QString parallel = QString::number(kParallel);
    int status = 0;
    const double backup = secondsOf([&] {
        status = relvoctl({QStringLiteral("backup"), folder, QStringLiteral("--list"), allGood,
                           QStringLiteral("--parallel"), parallel});
    });
    std::printf("backup of %d units, --parallel %d: %.3f s (exit %d, %lld files) = %.2fx the %d single downloads "
                "(goal: within 1.3x)\n",
                kUnits, kParallel, backup, status, static_cast<long long>(QDir(folder).entryList(QDir::Files).size()),
                backup / singles, kSingles);

    const double silentWait = secondsOf([&] { engine.run(target(silentAddress(0)), rec); });
    const double silentBackup = secondsOf([&] {
        status = relvoctl({QStringLiteral("backup"), scratch.filePath(QStringLiteral("backup2")),
                           QStringLiteral("--list"), withSilent, QStringLiteral("--parallel"), parallel});
    });
    const double side = ((kUnits - kSilentUnits) * oneDownload + kSilentUnits * silentWait) / kParallel;
    const double inTurn = (kUnits - kSilentUnits) * oneDownload / kParallel + kSilentUnits * silentWait;
    std::printf("backup of %d units of which %d silent (each given up after %.2f s), --parallel %d: %.3f s (exit %d)\n"
                "  the silent units' waits side by side would take about %.3f s, one after another %.3f s\n",
                kUnits, kSilentUnits, silentWait, kParallel, silentBackup, status, side, inTurn);

    const long single = peakKiB({QStringLiteral("download"), goodAddress(0), QStringLiteral("-u"),
                                 QStringLiteral("admin"), QStringLiteral("-p"), QStringLiteral("kelpo"),
                                 QStringLiteral("-o"), scratch.filePath(QStringLiteral("one.zbxcfg"))});
    const long fleet = peakKiB({QStringLiteral("backup"), scratch.filePath(QStringLiteral("backup3")),
                                QStringLiteral("--list"), allGood, QStringLiteral("--parallel"), parallel});
    std::printf("peak memory: relvoctl download %ld KiB, relvoctl backup of %d units %ld KiB = %.2fx (goal: within "
                "1.5x)\n",
                single, kUnits, fleet, single > 0 ? static_cast<double>(fleet) / static_cast<double>(single) : 0.0);
    return 0;
}
