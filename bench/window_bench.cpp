// Window benchmark: how long relvo-setup's window takes to show with a 10,000-entry device list, and how much memory
// it holds then, each beside a minimal Qt Widgets window measured in the same run; and a discovery answered by 250
// simulated units, merged into the list and shown, beside the quiet time the discovery waits in any case.
// Prints figures and asserts nothing. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise;
// window_bench_x11.sh runs it on an X server with the accessibility bridge on.
//
//   window_bench [--runs N]
//   window_bench --breakdown           (where the resident memory lies, by mapping, against the minimal window)
//   window_bench --write-list FILE     (writes the 10,000-entry list, to run a child under a profiler:
//                                       valgrind --tool=callgrind window_bench --child-window FILE counts the
//                                       instructions up to the first painted window; --child-floor for the floor)
#include "gui/main_window.h"
#include "gui/qt_prompts.h"
#include "gui/window_style.h"
#include "model/text_field.h"
#include "protocol/discovery.h"
#include "sim/simulated_unit.h"
#include "storage/device_list.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include "gui/device_list_view.h"

#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kListEntries = 10000;
constexpr int kDiscoveryUnits = 250;
constexpr char kDiscoveryRange[] = "127.0.14."; // .1 to .250, answering discovery on kDiscoveryBenchPort
constexpr std::uint16_t kDiscoveryBenchPort = 19196;
constexpr char kReadyLine[] = "READY";

// Resident memory of this process in KiB.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Resident KiB of this process by what the pages belong to: each mapped file by its name, "[heap]", and "[anon]"
// for the other anonymous mappings (thread stacks, large allocations, libraries' own pools).
std::map<std::string, long> residentByMapping()
{
    std::map<std::string, long> kib;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return kib;
    std::string owner = "[anon]";
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
            const QByteArray path = fields.size() >= 6 ? fields[5] : QByteArray();
            owner = path.isEmpty() ? "[anon]" : path.toStdString();
            if (const auto slash = owner.rfind('/'); slash != std::string::npos)
                owner = owner.substr(slash + 1);
        } else if (fields.size() >= 2 && fields[0] == "Rss:") {
            kib[owner] += fields[1].toLong();
        }
    }
    return kib;
}

// Prints READY and the resident memory once the first widget of the process has painted, then ends; with
// RELVO_BENCH_MAPS set, first one MAP line per mapping owner (residentByMapping) and the heap bytes in use.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            done_ = true;
            QTimer::singleShot(0, qApp, [] {
                if (qEnvironmentVariableIsSet("RELVO_BENCH_MAPS")) {
                    for (const auto& [owner, kib] : residentByMapping())
                        std::printf("MAP %ld %s\n", kib, owner.c_str());
                    std::printf("MAP %ld [heap in use]\n", static_cast<long>(mallinfo2().uordblks / 1024));
                }
                std::printf("%s %ld\n", kReadyLine, residentKiB());
                std::fflush(stdout);
                // Ends here, without taking the window down: a child run under callgrind then counts the
                // instructions of start-up alone.
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool done_ = false;
};

// The child processes: a minimal window, or relvo-setup's window on a given list.
int runChild(const QString& mode, const QString& listPath, int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("Relvo Setup"));
    QApplication app(argc, argv);
    FirstPaint watch;
    app.installEventFilter(&watch);
    if (mode == QLatin1String("--child-floor")) {
        QMainWindow window;
        window.setCentralWidget(new QLabel(QStringLiteral("Relvo Setup")));
        window.resize(602, 600);
        window.show();
        return app.exec();
    }
    // As relvo-setup's main() sets it up.
    relvo::useWindowStyle();
    relvo::QtPrompts prompts;
    relvo::setApplicationPrompts(&prompts);
    relvo::MainWindow window(prompts, listPath);
    window.show();
    return app.exec();
}

struct ChildRun {
    double ms = 0;
    long kib = 0;
    std::map<std::string, long> maps; // with RELVO_BENCH_MAPS: the child's MAP lines
};

// Starts this program in child mode and waits for its READY line (and the MAP lines before it).
ChildRun timeChild(const QString& mode, const QString& listPath)
{
    QProcess child;
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {mode, listPath});
    ChildRun run;
    bool ready = false;
    while (!ready && (child.canReadLine() || child.waitForReadyRead(30000))) {
        while (!ready && child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("MAP ")) {
                const QByteArray rest = line.mid(4);
                const qsizetype space = rest.indexOf(' ');
                run.maps[rest.mid(space + 1).toStdString()] += rest.left(space).toLong();
            } else if (line.startsWith(kReadyLine)) {
                run.ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                run.kib = line.mid(sizeof kReadyLine).toLong();
                ready = true;
            }
        }
    }
    child.waitForFinished(30000);
    return run;
}

template <typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void writeList(const QString& path, int entries)
{
    QFile::remove(path);
    relvo::DeviceListStore list(path);
    list.LoadDeviceList();
    for (int i = 0; i < entries; ++i) {
        relvo::TDeviceEntry e = relvo::zeroEntry();
        relvo::setText(e.unitName, "Unit " + std::to_string(i));
        relvo::setText(e.addressText, "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) +
                                          "." + std::to_string(i % 256));
        relvo::setUnitKey(e, {0x42, 0, 0, static_cast<std::uint8_t>(i >> 16), static_cast<std::uint8_t>(i >> 8),
                              static_cast<std::uint8_t>(i)});
        list.append(e);
    }
}

void startUpFigures(int runs, const QString& listPath, const QString& emptyListPath)
{
    std::vector<double> floorMs, windowMs, emptyMs;
    std::vector<long> floorKiB, windowKiB, emptyKiB;
    for (int r = 0; r < runs; ++r) {
        const ChildRun f = timeChild(QStringLiteral("--child-floor"), listPath);
        const ChildRun w = timeChild(QStringLiteral("--child-window"), listPath);
        const ChildRun e = timeChild(QStringLiteral("--child-window"), emptyListPath);
        floorMs.push_back(f.ms);
        floorKiB.push_back(f.kib);
        windowMs.push_back(w.ms);
        windowKiB.push_back(w.kib);
        emptyMs.push_back(e.ms);
        emptyKiB.push_back(e.kib);
    }
    const double fm = median(floorMs), wm = median(windowMs);
    const long fk = median(floorKiB), wk = median(windowKiB);
    std::printf("for comparison, relvo-setup with an empty list: %.1f ms, %ld KiB\n", median(emptyMs),
                median(emptyKiB));
    std::printf("start-up to the first painted window (median of %d, %d-entry list): relvo-setup %.1f ms, minimal "
                "Qt Widgets window %.1f ms, ratio %.2f (goal <= 1.3)\n",
                runs, kListEntries, wm, fm, fm > 0 ? wm / fm : 0.0);
    std::printf("resident memory after start-up: relvo-setup %ld KiB, minimal window %ld KiB, ratio %.2f "
                "(goal <= 1.2)\n",
                wk, fk, fk > 0 ? static_cast<double>(wk) / static_cast<double>(fk) : 0.0);
}

// Where the resident memory above the minimal window lies: one child of each kind, the mapping owners whose
// resident size differs by at least 16 KiB, largest difference first.
void breakdownFigures(const QString& listPath)
{
    qputenv("RELVO_BENCH_MAPS", "1");
    const ChildRun f = timeChild(QStringLiteral("--child-floor"), listPath);
    const ChildRun w = timeChild(QStringLiteral("--child-window"), listPath);
    qunsetenv("RELVO_BENCH_MAPS");
    std::vector<std::pair<long, std::string>> rows;
    std::map<std::string, long> owners = f.maps;
    owners.insert(w.maps.begin(), w.maps.end());
    for (const auto& [owner, unused] : owners) {
        const long fk = f.maps.contains(owner) ? f.maps.at(owner) : 0;
        const long wk = w.maps.contains(owner) ? w.maps.at(owner) : 0;
        if (std::abs(wk - fk) >= 16)
            rows.emplace_back(wk - fk, owner);
    }
    std::sort(rows.begin(), rows.end(), std::greater<>());
    std::printf("resident memory by owner, relvo-setup (%d-entry list) minus the minimal window: %ld KiB - %ld KiB\n",
                kListEntries, w.kib, f.kib);
    for (const auto& [difference, owner] : rows)
        std::printf("  %+7ld KiB  %s (%ld KiB against %ld KiB)\n", difference, owner.c_str(),
                    w.maps.contains(owner) ? w.maps.at(owner) : 0, f.maps.contains(owner) ? f.maps.at(owner) : 0);
}

// 250 units answer one discovery of the window; the time from the menu command until every unit is in the list
// view, beside the quiet time alone.
void discoveryFigures(int argc, char** argv, const QString& listPath)
{
    QCoreApplication::setApplicationName(QStringLiteral("Relvo Setup"));
    QApplication app(argc, argv);
    std::vector<std::unique_ptr<relvo::SimulatedUnit>> units;
    for (int i = 1; i <= kDiscoveryUnits; ++i) {
        relvo::SimUnitOptions o;
        o.address = QString::fromLatin1(kDiscoveryRange) + QString::number(i);
        o.name = QStringLiteral("Bench %1").arg(i);
        o.key = {0x5a, 0, 0, 0, 0, static_cast<std::uint8_t>(i)};
        o.discoveryPort = kDiscoveryBenchPort;
        units.push_back(std::make_unique<relvo::SimulatedUnit>(o));
        if (!units.back()->start()) {
            std::printf("discovery: cannot start a unit at %s: %s\n", qPrintable(o.address),
                        qPrintable(units.back()->errorText()));
            return;
        }
    }
    QFile::remove(listPath);
    relvo::QtPrompts prompts;
    relvo::setApplicationPrompts(&prompts);
    relvo::WindowOptions options;
    options.discoveryTarget = QStringLiteral("127.255.255.255");
    options.discoveryPort = kDiscoveryBenchPort;
    relvo::MainWindow window(prompts, listPath, options);
    window.show();
    auto* list = window.findChild<relvo::DeviceListView*>(QStringLiteral("ListBox1"));
    auto* discover = window.findChild<QAction*>(QStringLiteral("Discover1"));
    if (!list || !discover) {
        std::printf("discovery: the window has no ListBox1 or Discover1\n");
        return;
    }
    QElapsedTimer clock;
    QTimer poll;
    double shownMs = -1;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (list->count() >= kDiscoveryUnits && !window.gate().isBusy()) {
            shownMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            app.quit();
        } else if (clock.elapsed() > 60000) {
            app.quit();
        }
    });
    QTimer::singleShot(100, [&] {
        clock.start();
        discover->trigger();
        poll.start(1);
    });
    app.exec();
    std::printf("discovery answered by %d units, merged and shown: %.1f ms (%d rows), quiet time %d ms, ratio %.2f "
                "(goal <= 1.2)\n",
                kDiscoveryUnits, shownMs, list->count(), relvo::kDiscoveryQuietMs, shownMs / relvo::kDiscoveryQuietMs);
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && std::string(argv[1]).starts_with("--child-"))
        return runChild(QString::fromLatin1(argv[1]), QString::fromLocal8Bit(argv[2]), argc, argv);

    if (argc >= 3 && std::string(argv[1]) == "--write-list") { // a list to look at with a profiler
        QCoreApplication core(argc, argv);
        writeList(QString::fromLocal8Bit(argv[2]), kListEntries);
        return 0;
    }
    int runs = 9;
    if (argc >= 3 && std::string(argv[1]) == "--runs")
        runs = std::max(1, std::atoi(argv[2]));
    const bool breakdown = argc >= 2 && std::string(argv[1]) == "--breakdown";
    QTemporaryDir dir;
    const QString listPath = dir.filePath(QStringLiteral("zBXList.zbxData"));
    {
        QCoreApplication core(argc, argv);
        writeList(listPath, kListEntries);
        const QString emptyListPath = dir.filePath(QStringLiteral("empty.zbxData"));
        writeList(emptyListPath, 0);
        if (breakdown) {
            breakdownFigures(listPath);
            return 0;
        }
        startUpFigures(runs, listPath, emptyListPath);
    }
    discoveryFigures(argc, argv, dir.filePath(QStringLiteral("discovered.zbxData")));
    return 0;
}
