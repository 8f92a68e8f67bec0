// fleet_bench: what the fleet commands cost beside single downloads, with 2,000 simulated units on loopback
// (127.1.0.1 to 127.1.7.250, in threads of their own; FB_UNITS=N for up to 10,000, to 127.1.39.250) and 20 silent
// ones (127.1.200.1-20). In one run:
// - single downloads one after another (DownloadEngine::run): one download's time, and the ideal of a fleet command,
//   N / parallel x one download;
// - relvoctl backup of the 2,000 units with --parallel 16, 32, 64 and on up to the limit, each beside its ideal
//   (goal at 64: within 1.2x), to see whether more than 64 at once pays;
// - relvoctl apply of two sections (Time and Syslog) to the 2,000 units with --parallel 64: download, upload of the
//   two sections and their read-back per unit, beside the same ideal (goal: within 1.3x);
// - the backup of 1,980 answering and 20 silent units, beside what it costs when the silent units' bounded waits
//   run beside the others;
// - the peak memory of each relvoctl process beside one downloading a single unit (goal: under 100 MB).
// relvoctl runs as a child process, so its time and memory are its own. The simulated units share the machine's
// cores with it (and, on a shared machine, with whatever else runs): the load average is printed before and after.
// Prints figures, asserts nothing. Build without sanitizers for figures worth comparing. FB_QUICK=1 runs the backup
// at --parallel 64 only, FB_PARALLEL=64,256 at the values given; FB_THREADS=N spreads the units over N threads
// (default 4).
#include "cli/fleet_run.h"
#include "model/config_sections.h"
#include "model/text_field.h"
#include "protocol/download_engine.h"
#include "storage/config_file.h"
#include "storage/device_list.h"
#include "storage/field_text.h"

#include "unit_thread.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace relvo;

namespace {

constexpr int kMaxUnits = 10000;
const int kUnits = qEnvironmentVariableIntValue("FB_UNITS") > 0
                       ? std::min(qEnvironmentVariableIntValue("FB_UNITS"), kMaxUnits)
                       : 2000;
constexpr int kSilentUnits = 20;
constexpr int kUnitsPerBlock = 250;
constexpr int kParallel = 64;
constexpr int kSingles = 20;
// Simulated units are spread over this many threads, so answering them is not one thread's work.
const int kUnitThreads = qEnvironmentVariableIntValue("FB_THREADS") > 0 ? qEnvironmentVariableIntValue("FB_THREADS")
                                                                        : 4;
// A unit on loopback answers in microseconds, and many simulated units share a thread: without a delay the figures
// would measure those threads' CPU, not what running units side by side saves. A real unit takes milliseconds per
// reply; this much is the time the runs overlap.
constexpr int kUnitReplyDelayMs = 5;

QString goodAddress(int i)
{
    return QStringLiteral("127.1.%1.%2").arg(i / kUnitsPerBlock).arg(i % kUnitsPerBlock + 1);
}
QString silentAddress(int i)
{
    return QStringLiteral("127.1.200.%1").arg(i + 1);
}

// The --parallel values the backup runs with: 16, 32, 64 and on up to the limit; FB_QUICK=1 only 64; FB_PARALLEL a
// comma-separated list of its own (values above the limit left out).
std::vector<int> backupParallels()
{
    std::vector<int> values;
    if (qEnvironmentVariableIsSet("FB_PARALLEL")) {
        for (const QString& word : qEnvironmentVariable("FB_PARALLEL").split(QLatin1Char(','), Qt::SkipEmptyParts))
            values.push_back(word.toInt());
    } else if (qEnvironmentVariableIsSet("FB_QUICK")) {
        values.push_back(kParallel);
    } else {
        for (int p = 16; p <= cli::kMaxParallel; p *= 2)
            values.push_back(p);
    }
    std::erase_if(values, [](int p) { return p < 1 || p > cli::kMaxParallel; });
    return values;
}

// The machine's load average over the last minute, as /proc/loadavg gives it ("?" where there is none).
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 0);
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

double secondsOf(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// One run of the relvoctl program: its wall time, CPU time, peak resident memory (KiB) and exit status (-1: it did
// not run).
struct ChildRun {
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKiB = -1;
    int status = -1;
};

// Starts relvoctl children for the bench. A process's peak memory counts what it held before it started another
// program, and a child forked from the bench holds the bench's thousands of units: so the children are forked by a
// launcher process forked first, while the bench is still small. It reads NUL-separated argument lists from a pipe
// and answers each with the child's ChildRun.
class Launcher {
public:
    Launcher()
    {
        int requests[2];
        int answers[2];
        if (::pipe(requests) != 0 || ::pipe(answers) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(requests[1]);
            ::close(answers[0]);
            serve(requests[0], answers[1]);
            ::_exit(0);
        }
        ::close(requests[0]);
        ::close(answers[1]);
        requests_ = requests[1];
        answers_ = answers[0];
    }
    ~Launcher()
    {
        if (pid_ <= 0)
            return;
        ::close(requests_); // the launcher ends at the end of its input
        ::close(answers_);
        ::waitpid(pid_, nullptr, 0);
    }

    ChildRun run(const QStringList& args)
    {
        QByteArray request;
        for (const QString& a : args)
            request += a.toLocal8Bit() + '\0';
        const auto length = static_cast<std::uint32_t>(request.size());
        ChildRun result;
        QElapsedTimer clock;
        clock.start();
        if (!writeAll(requests_, &length, sizeof length) || !writeAll(requests_, request.constData(), length) ||
            !readAll(answers_, &result, sizeof result))
            return {};
        result.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        return result;
    }

private:
    static bool writeAll(int fd, const void* data, std::size_t size)
    {
        const auto* p = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::write(fd, p, size);
            if (n <= 0)
                return false;
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    static bool readAll(int fd, void* data, std::size_t size)
    {
        auto* p = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t n = ::read(fd, p, size);
            if (n <= 0)
                return false;
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    static void serve(int requests, int answers)
    {
        std::uint32_t length = 0;
        while (readAll(requests, &length, sizeof length)) {
            std::vector<char> words(length);
            if (!readAll(requests, words.data(), length))
                break;
            std::vector<char*> argv{const_cast<char*>(RELVOCTL_PATH)};
            for (std::size_t at = 0; at < words.size(); at += std::strlen(&words[at]) + 1)
                argv.push_back(&words[at]);
            argv.push_back(nullptr);
            ChildRun run;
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
            if (child > 0 && ::wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
                WEXITSTATUS(status) != 127) {
                run.status = WEXITSTATUS(status);
                run.peakKiB = usage.ru_maxrss;
                run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            }
            if (!writeAll(answers, &run, sizeof run))
                break;
        }
    }

    pid_t pid_ = -1;
    int requests_ = -1;
    int answers_ = -1;
};

double mib(long kib)
{
    return static_cast<double>(kib) / 1024.0;
}

// Thousands of units hold a listening socket each, and the commands' connections come on top.
void allowManyFiles()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

} // namespace

int main(int argc, char** argv)
{
    allowManyFiles();
    Launcher launcher; // before anything else, while this process is small
    const auto relvoctl = [&launcher](const QStringList& args) { return launcher.run(args); };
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
    const UnitFleet units(options, kUnitThreads);

    const auto target = [](const QString& address) {
        return UnitTarget{address, QStringLiteral("admin"), QStringLiteral("kelpo")};
    };
    DownloadEngine engine;
    TConfigRecord rec = zeroRecord();
    engine.run(target(goodAddress(0)), rec); // warm up
    int completed = 0;
    const double singles = secondsOf([&] {
        for (int i = 0; i < kSingles; ++i)
            completed += engine.run(target(goodAddress(i * 97 % kUnits)), rec).completed() ? 1 : 0;
    });
    const double oneDownload = singles / kSingles;
    const auto ideal = [&](int parallel) { return static_cast<double>(kUnits) / parallel * oneDownload; };
    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    std::printf("%d units (%d threads of simulated units), each answering a request after %d ms\n"
                "%d single downloads one after another: %.3f s (%.1f ms each, %d completed)\n",
                kUnits, kUnitThreads, kUnitReplyDelayMs, kSingles, singles, oneDownload * 1000, completed);

    int folders = 0;
    const auto freshFolder = [&] { return scratch.filePath(QStringLiteral("backup%1").arg(++folders)); };
    long backupPeak = 0;
    for (const int parallel : backupParallels()) {
        const QString folder = freshFolder();
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        const ChildRun backup = relvoctl({QStringLiteral("backup"), folder, QStringLiteral("--list"), allGood,
                                          QStringLiteral("--parallel"), QString::number(parallel)});
        if (parallel == kParallel)
            backupPeak = backup.peakKiB;
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        std::printf("  units' CPU: user %.2f s, system %.2f s\n",
                    (after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                        (after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e6,
                    (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                        (after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e6);
        std::printf("backup, --parallel %3d: %7.3f s (exit %d, %lld files, CPU %.2f s, peak %.1f MiB) = %.2fx the "
                    "ideal %.3f s%s\n",
                    parallel, backup.seconds, backup.status,
                    static_cast<long long>(QDir(folder).entryList(QDir::Files).size()), backup.cpuSeconds,
                    mib(backup.peakKiB), backup.seconds / ideal(parallel), ideal(parallel),
                    parallel == kParallel ? " (goal: within 1.2x)" : "");
    }

    // The template: a unit's configuration with another time server and a syslog server.
    TConfigRecord tmpl = rec;
    setText(tmpl.time.timeServer, "10.20.0.1");
    setText(tmpl.syslog.syslogServer, "10.20.0.2");
    tmpl.syslog.syslogEnable = 1;
    const QString templateFile = scratch.filePath(QStringLiteral("template.zbxcfg"));
    WriteConfigFile(templateFile, tmpl);
    const ChildRun apply = relvoctl({QStringLiteral("apply"), templateFile, QStringLiteral("--sections"),
                                     QStringLiteral("Time,Syslog"), QStringLiteral("--all"), QStringLiteral("--list"),
                                     allGood, QStringLiteral("--parallel"), QString::number(kParallel)});
    std::printf("apply of Time and Syslog, --parallel %d: %.3f s (exit %d, CPU %.2f s, peak %.1f MiB) = %.2fx the "
                "ideal %.3f s (goal: within 1.3x)\n",
                kParallel, apply.seconds, apply.status, apply.cpuSeconds, mib(apply.peakKiB),
                apply.seconds / ideal(kParallel), ideal(kParallel));
    const ChildRun again = relvoctl({QStringLiteral("apply"), templateFile, QStringLiteral("--sections"),
                                     QStringLiteral("Time,Syslog"), QStringLiteral("--all"), QStringLiteral("--list"),
                                     allGood, QStringLiteral("--parallel"), QString::number(kParallel)});
    std::printf("the same apply again, every unit unchanged: %.3f s (exit %d, CPU %.2f s) = %.2fx the ideal\n",
                again.seconds, again.status, again.cpuSeconds, again.seconds / ideal(kParallel));

    const double silentWait = secondsOf([&] { engine.run(target(silentAddress(0)), rec); });
    const ChildRun silentBackup = relvoctl({QStringLiteral("backup"), freshFolder(), QStringLiteral("--list"),
                                            withSilent, QStringLiteral("--parallel"), QString::number(kParallel)});
    const double side = ((kUnits - kSilentUnits) * oneDownload + kSilentUnits * silentWait) / kParallel;
    const double inTurn = (kUnits - kSilentUnits) * oneDownload / kParallel + kSilentUnits * silentWait;
    std::printf("backup of %d units of which %d silent (each given up after %.2f s), --parallel %d: %.3f s (exit %d)\n"
                "  the silent units' waits side by side would take about %.3f s, one after another %.3f s\n",
                kUnits, kSilentUnits, silentWait, kParallel, silentBackup.seconds, silentBackup.status, side, inTurn);

    const ChildRun single = relvoctl({QStringLiteral("download"), goodAddress(0), QStringLiteral("-u"),
                                      QStringLiteral("admin"), QStringLiteral("-p"), QStringLiteral("kelpo"),
                                      QStringLiteral("-o"), scratch.filePath(QStringLiteral("one.zbxcfg"))});
    std::printf("peak memory: relvoctl download %.1f MiB, backup of %d units %.1f MiB, apply to %d units %.1f MiB "
                "(goal: under 100 MB)\n",
                mib(single.peakKiB), kUnits, mib(backupPeak), kUnits, mib(apply.peakKiB));
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
