// History benchmark: the CPU the window's thread takes with the meter history window open and polling a simulated
// unit every second, as a share of one core, over a minute; first with a history that starts empty, then with one
// already holding its full capacity (a day at five seconds), where each poll drops the oldest point. The unit runs
// in a thread of its own on 127.0.16.1, so only the window's work is counted (the thread's CPU clock). Prints
// figures and asserts nothing. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
//
//   history_bench [--seconds N]    (each phase; default 60)
#include "gui/history_window.h"
#include "gui/main_window.h"
#include "gui/device_list_view.h"
#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "storage/device_list.h"
#include "unit_thread.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

// The same port is given to the simulated unit and to the window's options further on, so the
// window reaches this unit.
constexpr char kUnitAddress[] = "127.0.16.1";
constexpr std::uint16_t kUnitPortBench = 23161;
// This bounds waitUntil to 10 s of waiting.
constexpr int kWaitMs = 10000;

// Every prompt is answered at once with no user: errors and notices go to stderr, questions get
// "no", unsaved changes are discarded, file choices come back empty and modal dialogs return 0, so
// the bench can never block on a dialog.
class QuietPrompts : public relvo::Prompts {
public:
    void beep() override {}
    QString openFileName(const relvo::FileChoice&) override { return {}; }
    QString saveFileName(const relvo::FileChoice&) override { return {}; }
    int runModal(QDialog&) override { return 0; }

protected:
    void showError(const QString&, const QString& text) override { say(text); }
    void showInformation(const QString&, const QString& text) override { say(text); }
    bool askQuestion(const QString&, const QString& text) override { return say(text), false; }
    bool askWarningQuestion(const QString&, const QString& text) override { return say(text), false; }
    relvo::SaveChoice askSaveChanges(const QString&, const QString& text) override
    {
        return say(text), relvo::SaveChoice::Discard;
    }
    void showBusyCursor(bool) override {}

private:
    static void say(const QString& text)
    {
        std::fprintf(stderr, "history_bench: the window said: %s\n", qPrintable(text));
    }
};

// This counts only the calling thread's CPU, the main thread where the window runs, so the
// simulated unit's thread is left out.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Returns true as soon as the condition holds. Between checks it serves events for up to 50 ms,
// and it gives up with false after kWaitMs.
bool waitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > kWaitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// A local event loop runs for the given time, so the window's timers and socket replies are served
// while the phase lasts.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A history of capacity samples, a second apart up to now.
void fillHistory(relvo::MeterHistory& history)
{
    // Sample i is stamped i - n seconds from now, so with n samples the first is n seconds old and
    // the last one second old. The readings repeat every 17 samples, and energy climbs steadily.
    const QDateTime now = QDateTime::currentDateTime();
    const auto n = static_cast<qint64>(history.capacity());
    for (qint64 i = 0; i < n; ++i) {
        relvo::MeterSample s;
        s.time = now.addSecs(i - n);
        s.current1 = static_cast<float>(i % 17) * 0.4f;
        s.voltage = 120.0f;
        s.power = static_cast<float>(i % 17) * 48.0f;
        s.energy = 1.25f + static_cast<float>(i) * 0.0001f;
        history.append(s);
    }
}

void phase(const char* name, relvo::MainWindow& window, int seconds)
{
    relvo::HistoryWindow* history = window.historyWindow();
    // Both counters read 0 while no history window exists, as in the first phase.
    const auto sentNow = [history] { return history ? history->poller().sent() : 0; };
    const auto skippedNow = [history] { return history ? history->poller().skipped() : 0; };
    const int sent = sentNow();
    const int skipped = skippedNow();
    const double cpuFrom = threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds * 1000);
    // CPU is given as a share of wall time: 300 ms of CPU over 60,000 ms prints 0.50 %.
    const double cpu = threadCpuMs() - cpuFrom;
    const auto wallMs = static_cast<double>(wall.elapsed());
    std::printf("%-28s %6.1f s  polls %4d  skipped %3d  samples %6zu  window thread CPU %8.1f ms  = %5.2f %% of one "
                "core\n",
                name, wallMs / 1000.0, sentNow() - sent, skippedNow() - skipped, window.meterHistory().size(), cpu,
                100.0 * cpu / wallMs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int seconds = 60;
    // Only a "--seconds" followed by a value counts. A value below 1 or one that is not a number
    // (atoi gives 0) becomes 1.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, std::atoi(argv[i + 1]));
    QCoreApplication::setApplicationName(QStringLiteral("Relvo Setup"));
    QApplication app(argc, argv);

    relvo::SimUnitOptions unitOptions;
    unitOptions.address = QString::fromLatin1(kUnitAddress);
    unitOptions.port = kUnitPortBench;
    unitOptions.control.onMask = 0x0f;
    relvo::UnitThread unit({unitOptions});

    QTemporaryDir scratch;
    const QString listPath = scratch.filePath(QString::fromLatin1(relvo::kDeviceListFileName));
    {
        relvo::DeviceListStore list(listPath);
        list.LoadDeviceList();
        relvo::TDeviceEntry e = relvo::zeroEntry();
        relvo::setUnitKey(e, unitOptions.key);
        relvo::setText(e.unitName, "Bench");
        relvo::setText(e.addressText, kUnitAddress);
        relvo::setText(e.loginName, relvo::kFactoryAdminName);
        relvo::setText(e.loginPassword, relvo::kFactoryPassword);
        list.append(e);
    }
    QuietPrompts prompts;
    relvo::setApplicationPrompts(&prompts);
    relvo::WindowOptions options;
    options.unitPort = kUnitPortBench;
    auto* window = new relvo::MainWindow(prompts, listPath, options);
    window->show();

    // The row named "Bench" is found and clicked at its centre, a press and then a release on the
    // viewport, as a user would click it.
    auto* list = window->findChild<relvo::DeviceListView*>(QStringLiteral("ListBox1"));
    const QModelIndexList rows =
        list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Bench"), 1, Qt::MatchExactly);
    if (rows.isEmpty())
        return 1;
    const QPoint at = list->visualRect(rows.front()).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    }
    // The phases start only once the window is in Control mode and its gate is idle.
    if (!waitUntil([&] { return window->mode() == relvo::MainWindow::Mode::Control && !window->gate().isBusy(); })) {
        std::fputs("history_bench: the unit did not answer\n", stderr);
        return 1;
    }
    std::printf("history_bench: %d s a phase, polls every second, unit at %s (its own thread)\n", seconds,
                kUnitAddress);

    // The window alone first, as the floor the history window adds to.
    phase("control view, no history", *window, std::min(seconds, 10)); // before the history window exists
    window->findChild<QAbstractButton*>(QStringLiteral("HistoryButton"))->click();
    relvo::HistoryWindow* history = window->historyWindow();
    // The poll interval is set to 1 second, matching the figures' one poll a second.
    history->pollInterval()->setValue(1);
    phase("history open, from empty", *window, seconds);

    // For the second phase the history is tied to the unit's address, emptied and filled to
    // capacity before the window is shown again, so each poll drops the oldest point.
    history->close();
    window->meterHistory().setHost(QString::fromLatin1(kUnitAddress));
    window->meterHistory().clear();
    fillHistory(window->meterHistory());
    history->showHistory();
    history->show();
    phase("history open, full history", *window, seconds);
    history->close();

    // The window is deleted while the prompts are still installed, and only then is the
    // application's prompt pointer cleared.
    delete window;
    relvo::setApplicationPrompts(nullptr);
    return 0;
}
