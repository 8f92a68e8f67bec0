// The meter history window and Help > Save Trace..., against simulated units on 127.0.15.1-39: the History button
// opens a window that is not modal and polls while it is shown (and not after it is closed), a poll due while
// another exchange runs is skipped, the charts follow the history (one meter or two, hidden outlets, as the
// control panel shows them), Export CSV round-trips through the Prompts' chooser, and the saved trace is owner
// only and holds no password.
#include "gui/history_window.h"
#include "gui/support/window_fixture.h"
#include "gui/window_texts.h"
#include "support/trace_reading.h"
#include "workflow/control_panel.h"

#include <QChartView>
#include <QDateTimeAxis>
#include <QFile>
#include <QFileInfo>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QSpinBox>
#include <QValueAxis>

#include <algorithm>
#include <functional>

namespace relvo::test {
namespace {

constexpr char kHistoryRange[] = "127.0.15.";

QString historyAddress(int n)
{
    return QString::fromLatin1(kHistoryRange) + QString::number(n);
}

class HistoryWindowTest : public WindowTest {
protected:
    // A unit at 127.0.15.n listed as name with its credentials, clicked: the window shows its panel.
    SimulatedUnit& showListedUnit(int n, SimUnitOptions options = {}, const QString& name = QStringLiteral("Rack"))
    {
        // The list holds this one unit with its admin credentials; the click must leave the window
        // idle in Control mode, yet the reference is returned even if that fails.
        SimulatedUnit& unit = startUnitAt(historyAddress(n), n, std::move(options));
        writeList({withAdmin({name, historyAddress(n), n})});
        openWindow(patientOptions());
        activate();
        clickRow(name);
        EXPECT_TRUE(waitIdle());
        EXPECT_EQ(window->mode(), MainWindow::Mode::Control);
        return unit;
    }
    static WindowOptions patientOptions()
    {
        WindowOptions o = quickOptions();
        // 3000 ms for a control reply, more than the 700 ms reply delay one check puts on its
        // unit.
        o.controlTimings.replyMs = 3000;
        return o;
    }
    // History, clicked; the poll interval shortened to intervalMs (the field's least is a second).
    HistoryWindow* openHistory(int intervalMs)
    {
        // Only for the first opening: a later click on History gets the same window back.
        EXPECT_EQ(window->historyWindow(), nullptr);
        button("HistoryButton")->click();
        HistoryWindow* history = window->historyWindow();
        EXPECT_NE(history, nullptr);
        // Milliseconds set on the poller directly, below what the field allows; the field keeps
        // its own value, 5, as the check after opening shows.
        if (history)
            history->poller().setIntervalMs(intervalMs);
        return history;
    }
    std::size_t samples() const { return window->meterHistory().size(); }
};

TEST_F(HistoryWindowTest, TheWindowIsNotModalAndPollsOnlyWhileItIsOpen)
{
    SimulatedUnit& unit = showListedUnit(1);
    EXPECT_EQ(button("HistoryButton")->text().remove(QLatin1Char('&')), QStringLiteral("History"));
    HistoryWindow* history = openHistory(100);
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->isVisible());
    EXPECT_FALSE(history->isModal());
    EXPECT_TRUE(history->isWindow());
    EXPECT_EQ(history->pollInterval()->value(), 5);
    ASSERT_TRUE(waitFor([&] { return samples() >= 3; }));
    // The main window stays usable: a Query goes through between polls.
    ASSERT_TRUE(waitIdle());
    const auto before = controlRequests(unit).size();
    // Button4 sends a Query; a new control request shows the open history window leaves the main
    // window's exchanges free.
    button("Button4")->click();
    ASSERT_TRUE(waitFor([&] { return controlRequests(unit).size() > before; }));

    history->closeButton()->click();
    EXPECT_FALSE(history->isVisible());
    EXPECT_FALSE(history->poller().isPolling());
    ASSERT_TRUE(waitIdle());
    const auto requests = controlRequests(unit).size();
    const auto kept = samples();
    // 600 ms is six 100 ms intervals, in which neither requests nor samples may grow.
    QTest::qWait(600);
    EXPECT_EQ(controlRequests(unit).size(), requests);
    EXPECT_EQ(samples(), kept);

    // Opened again: the same window, the history kept, polling again.
    button("HistoryButton")->click();
    // Reopened, the window is the same object and its chart has a point for every sample, those
    // from before the close included.
    EXPECT_EQ(window->historyWindow(), history);
    EXPECT_TRUE(history->poller().isPolling());
    ASSERT_TRUE(waitFor([&] { return samples() > kept; }));
    EXPECT_EQ(history->current1Series()->count(), static_cast<int>(samples()));
    // Escape closes it as Close does.
    history->activateWindow();
    // Escape sent to the spin box inside the window closes it like Close and stops the poller.
    QTest::keyClick(history->pollInterval(), Qt::Key_Escape);
    EXPECT_FALSE(history->isVisible());
    EXPECT_FALSE(history->poller().isPolling());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(HistoryWindowTest, ClosingTheMainWindowStopsThePolls)
{
    SimulatedUnit& unit = showListedUnit(2);
    HistoryWindow* history = openHistory(100);
    ASSERT_TRUE(waitFor([&] { return samples() >= 1; }));
    // The history window goes with the main one; 400 ms, four 100 ms intervals, must pass with no
    // new request.
    window->close();
    EXPECT_FALSE(history->isVisible());
    const auto requests = controlRequests(unit).size();
    QTest::qWait(400);
    EXPECT_EQ(controlRequests(unit).size(), requests);
}

TEST_F(HistoryWindowTest, APollDueWhileAnotherExchangeRunsIsSkipped)
{
    SimulatedUnit& unit = showListedUnit(3);
    HistoryWindow* history = openHistory(60);
    ASSERT_TRUE(waitFor([&] { return samples() >= 1; }));
    // Polls stopped and the window idle, so the Query below finds the gate free.
    history->poller().stop();
    ASSERT_TRUE(waitIdle());

    // A Query that takes its time holds the gate; the history's polls meanwhile are skipped, not queued.
    unit.faults().replyDelayMs = 700;
    button("Button4")->click();
    ASSERT_TRUE(window->gate().isBusy());
    ASSERT_EQ(window->gate().activity(), QStringLiteral("Control"));
    const int sent = history->poller().sent();
    const int skipped = history->poller().skipped();
    history->poller().start();
    ASSERT_TRUE(waitFor([&] { return history->poller().skipped() >= skipped + 3; }));
    EXPECT_EQ(history->poller().sent(), sent);
    // kHistorySkipped is filled with the name of the activity holding the gate.
    EXPECT_EQ(history->statusText()->text(), QString::fromLatin1(ui::kHistorySkipped).arg(QStringLiteral("Control")));
    // Once the Query frees the gate and the delay is lifted, at least 2 more polls must be sent.
    ASSERT_TRUE(waitFor([&] { return window->gate().activity() != QStringLiteral("Control"); }));
    unit.faults().replyDelayMs = 0;
    ASSERT_TRUE(waitFor([&] { return history->poller().sent() >= sent + 2; }));
    history->close();
    ASSERT_TRUE(waitIdle());

    // On the wire, every request was answered before the next one came.
    const auto log = controlRequests(unit);
    // Each request's receivedNs is not before the previous one's repliedNs, so no two exchanges
    // overlapped.
    for (std::size_t i = 1; i < log.size(); ++i)
        EXPECT_GE(log[i].receivedNs, log[i - 1].repliedNs) << "request " << i;
}

TEST_F(HistoryWindowTest, TheChartsShowMetersAndOutletsAsTheControlPanelDoes)
{
    struct Case {
        const char* what;
        bool singleMeter;
        std::uint8_t presentMask;
        const char* current1Name;
    };
    int n = 10;
    // presentMask 0xef clears bit 0x10, hiding the fifth outlet "Hidden one", while 0xff shows all
    // 8; onMask 0x03 turns on the first two, so "Router" is On and the third, "NAS", Off.
    for (const Case& c : {Case{"one meter, outlet 5 hidden", true, 0xef, kSingleCurrentCaption},
                          Case{"two meters, all outlets", false, 0xff, kFirstCurrentCaption}}) {
        SCOPED_TRACE(c.what);
        SimUnitOptions options;
        options.model = c.singleMeter ? 0 : 6; // the meters follow the model
        options.control.presentMask = c.presentMask;
        options.control.onMask = 0x03;
        SimulatedUnit& unit = showListedUnit(n, options, QStringLiteral("Rack %1").arg(n));
        const char* names[] = {"Router", "Switch", "NAS", "Camera", "Hidden one", "Bench", "Printer", "Spare"};
        for (int i = 0; i < kOutletCount; ++i)
            setText(unit.configuration().outlets[i].name, names[i]);
        HistoryWindow* history = openHistory(100);
        ASSERT_TRUE(waitFor([&] { return samples() >= 2; }));
        history->close();
        ASSERT_TRUE(waitIdle());

        // With one meter the first series takes the single caption and the second stays hidden,
        // empty and off the legend; with two it has a point per sample.
        EXPECT_EQ(history->current1Series()->name(), QLatin1String(c.current1Name));
        EXPECT_EQ(history->current2Series()->isVisible(), !c.singleMeter);
        EXPECT_EQ(history->current2Series()->count(), c.singleMeter ? 0 : static_cast<int>(samples()));
        const QLegend* legend = history->currentChart()->chart()->legend();
        EXPECT_TRUE(legend->isVisible());
        EXPECT_EQ(legend->markers(history->current2Series()).front()->isVisible(), !c.singleMeter);
        // The readings of the newest sample, as the panel shows them.
        const MeterSample& last = window->meterHistory().samples().back();
        // Both go through formatReading, so the chart's double and the sample's float are compared
        // as printed, not bit for bit.
        EXPECT_EQ(formatReading(static_cast<float>(history->current1Series()->points().back().y())),
                  formatReading(*last.current1));
        EXPECT_EQ(history->voltageSeries()->count(), static_cast<int>(samples()));
        EXPECT_EQ(history->powerSeries()->count(), static_cast<int>(samples()));
        EXPECT_EQ(history->energySeries()->count(), static_cast<int>(samples()));
        // Axes with their units and time labels; the lowest chart names the time axis.
        const auto hasAxis = [](const QChartView* view, const std::function<bool(const QAbstractAxis*)>& wanted) {
            const auto axes = view->chart()->axes();
            return std::any_of(axes.begin(), axes.end(), wanted);
        };
        const auto titled = [](const char* title) {
            return [title](const QAbstractAxis* axis) { return axis->titleText() == QLatin1String(title); };
        };
        const auto timeAxis = [](const QAbstractAxis* axis) { return qobject_cast<const QDateTimeAxis*>(axis); };
        EXPECT_TRUE(hasAxis(history->currentChart(), titled(kSingleCurrentCaption)));
        EXPECT_TRUE(hasAxis(history->currentChart(), timeAxis));
        EXPECT_TRUE(hasAxis(history->voltagePowerChart(), titled(kVoltageCaption)));
        EXPECT_TRUE(hasAxis(history->voltagePowerChart(), titled(kPowerCaption)));
        EXPECT_TRUE(hasAxis(history->energyChart(), titled(ui::kHistoryEnergyAxis)));
        EXPECT_TRUE(hasAxis(history->energyChart(), titled(ui::kHistoryTimeAxis)));
        // The outlets line names the shown outlets only.
        const QString outlets = window->findChild<QLabel*>(QStringLiteral("HistoryOutlets"))->text();
        EXPECT_TRUE(outlets.contains(QStringLiteral("Router: On"))) << outlets.toStdString();
        EXPECT_TRUE(outlets.contains(QStringLiteral("NAS: Off"))) << outlets.toStdString();
        // "Hidden one" appears exactly when bit 0x10 is in presentMask: not for 0xef, yes for
        // 0xff.
        EXPECT_EQ(outlets.contains(QStringLiteral("Hidden one")), (c.presentMask & 0x10) != 0) << outlets.toStdString();
        // Destroying the window lets the next case open a new one with no history window, as
        // openHistory expects.
        window.reset();
        ++n;
    }
}

TEST_F(HistoryWindowTest, ExportCsvRoundTrips)
{
    showListedUnit(20);
    HistoryWindow* history = openHistory(80);
    ASSERT_TRUE(waitFor([&] { return samples() >= 3; }));
    history->poller().stop();
    ASSERT_TRUE(waitIdle());

    // The path has no suffix; the chooser call must carry "csv" as default suffix, and the file
    // must exist at the path exactly as returned.
    const QString path = dir.filePath(QStringLiteral("rack history"));
    prompts.chooseNextFile(path);
    history->exportButton()->click();
    const auto choices = prompts.calls(PromptKind::SaveFile);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices.front().choice.defaultSuffix, QStringLiteral("csv"));
    ASSERT_TRUE(QFileInfo::exists(path));
    MeterHistory back;
    // A fresh MeterHistory loaded from the file must give back the host, the same CSV text and the
    // sample count; the status names the count and the bare file name.
    back.loadCsv(path);
    EXPECT_EQ(back.host(), historyAddress(20));
    EXPECT_EQ(back.csv(), window->meterHistory().csv());
    EXPECT_EQ(back.size(), samples());
    EXPECT_EQ(history->statusText()->text(),
              QString::fromLatin1(ui::kHistoryExported).arg(samples()).arg(QStringLiteral("rack history")));

    // An existing file is replaced only when the user says so.
    QFile(path).resize(0);
    // The file was just truncated to 0 bytes, so a size still 0 shows that answering no to the
    // overwrite question wrote nothing.
    prompts.chooseNextFile(path);
    prompts.answerNext(false);
    history->exportButton()->click();
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(prompts.count(PromptKind::WarningQuestion), 1);
    // Cancelled: nothing asked, nothing written.
    prompts.chooseNextFile(QString());
    // An empty path comes back from the chooser, as on cancel; the size shows nothing was written.
    history->exportButton()->click();
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(HistoryWindowTest, ExportToAFolderThatIsNotThereSaysSo)
{
    showListedUnit(21);
    HistoryWindow* history = openHistory(80);
    ASSERT_TRUE(waitFor([&] { return samples() >= 1; }));
    history->poller().stop();
    // The folder is missing under dir, so saving fails with one error whose text names
    // history.csv.
    prompts.chooseNextFile(dir.filePath(QStringLiteral("no such folder/history.csv")));
    history->exportButton()->click();
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().front().contains(QStringLiteral("history.csv"))) << errors().front().toStdString();
}

TEST_F(HistoryWindowTest, SaveTraceWritesAnOwnerOnlyFileWithoutThePassword)
{
    SimulatedUnit& unit = showListedUnit(30);
    HistoryWindow* history = openHistory(80);
    ASSERT_TRUE(waitFor([&] { return samples() >= 2; }));
    history->close();
    ASSERT_TRUE(waitIdle());
    // At least 3 control requests, so the trace has several to count.
    ASSERT_GE(controlRequests(unit).size(), 3u);

    const QString path = dir.filePath(QStringLiteral("session trace"));
    prompts.chooseNextFile(path);
    action("SaveTrace1")->trigger();
    const auto choices = prompts.calls(PromptKind::SaveFile);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices.front().title, QString::fromLatin1(ui::kSaveTraceTitle));
    ASSERT_TRUE(QFileInfo::exists(path));
    // Qt reports ReadUser and WriteUser for the current user beside the owner bits, so they are
    // masked out; what is left must be owner read and write only, with no group or other bits.
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each control request leaves one ": C selector" in the text, so the counts match the unit's
    // log.
    const QString text = QString::fromUtf8(file.readAll());
    // Every control request of the session is in it, in order.
    EXPECT_EQ(static_cast<std::size_t>(text.count(QStringLiteral(": C selector"))), controlRequests(unit).size())
        << text.left(2000).toStdString();
    EXPECT_TRUE(text.contains(historyAddress(30)));
    EXPECT_FALSE(text.contains(QLatin1String(kFactoryPassword)));
    // The password must be in neither the text nor the bytes shownBytes reads from it, and masked
    // above 0 shows some bytes were hidden.
    const ShownBytes shown = shownBytes(text);
    EXPECT_FALSE(shown.contains(QByteArray(kFactoryPassword)));
    EXPECT_GT(shown.masked, 0);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace relvo::test
