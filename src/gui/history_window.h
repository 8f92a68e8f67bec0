#pragma once
// HistoryWindow: the meter history of the unit the window talks to, as charts against time: the currents (one
// meter or two, captioned as the control panel captions them), voltage and power, and the energy count. It is a
// window of its own, not modal; while it is shown a HistoryPoller asks the unit every interval ("Poll every:",
// five seconds unless changed) through the main window's one-exchange gate, and it stops when the window is
// closed or hidden. The samples live in a MeterHistory the main window owns, so they outlast the window; Export
// CSV writes them through a file chooser of the Prompts.

#include "gui/prompts.h"
#include "workflow/history_poller.h"
#include "workflow/meter_history.h"

#include <QDateTime>
#include <QWidget>

#include <utility>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPushButton;
class QSpinBox;
class QValueAxis;

namespace relvo {

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // parent: the main window (the history window stays above it and goes with it).
    HistoryWindow(Prompts& prompts, UnitGate& gate, MeterHistory& history, HistoryPoller::TargetSource target,
                  const ControlTimings& timings, const QString& fileFolder, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    HistoryPoller& poller() { return poller_; }
    QSpinBox* pollInterval() const { return HistoryInterval_; }
    QPushButton* exportButton() const { return HistoryExport_; }
    QPushButton* closeButton() const { return HistoryClose_; }
    QLabel* statusText() const { return HistoryStatus_; }
    QChartView* currentChart() const { return CurrentChart_; }
    QChartView* voltagePowerChart() const { return PowerChart_; }
    QChartView* energyChart() const { return EnergyChart_; }
    // The chart's series: current 1 (or the only current), current 2, voltage, power, energy.
    QLineSeries* current1Series() const { return current1_; }
    QLineSeries* current2Series() const { return current2_; }
    QLineSeries* voltageSeries() const { return voltage_; }
    QLineSeries* powerSeries() const { return power_; }
    QLineSeries* energySeries() const { return energy_; }

    // The charts as the history stands (after an import, say); polls keep them up to date by themselves.
    void showHistory();
    // Export CSV: a file chooser, a question before an existing file is replaced, then the file.
    void exportCsv();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onSample(const MeterSample& sample);
    void rebuildSeries();
    void appendPoints(const MeterSample& sample);
    void dropPointsBefore(const QDateTime& time);
    void updateAxes();
    void showLatest();
    void setStatus(const QString& text);

    Prompts& prompts_;
    MeterHistory& history_;
    HistoryPoller poller_;
    QString fileFolder_;
    // What the series show: how many samples, the first and the last one's time.
    std::size_t shownSamples_ = 0;
    QDateTime shownFirst_;
    QDateTime shownLast_;
    int addedSinceThinned_ = 0;
    // The data ranges the value axes were last fitted to: current, voltage, power, energy.
    std::pair<double, double> shownRanges_[4] = {};

    QSpinBox* HistoryInterval_ = nullptr;
    QLabel* HistoryStatus_ = nullptr;
    QLabel* HistoryUnit_ = nullptr;
    QLabel* HistoryOutlets_ = nullptr;
    QLabel* HistoryEnergy_ = nullptr;
    QPushButton* HistoryExport_ = nullptr;
    QPushButton* HistoryClose_ = nullptr;
    QChartView* CurrentChart_ = nullptr;
    QChartView* PowerChart_ = nullptr;
    QChartView* EnergyChart_ = nullptr;
    QLineSeries* current1_ = nullptr;
    QLineSeries* current2_ = nullptr;
    QLineSeries* voltage_ = nullptr;
    QLineSeries* power_ = nullptr;
    QLineSeries* energy_ = nullptr;
    QDateTimeAxis* timeAxes_[3] = {};
    QValueAxis* currentAxis_ = nullptr;
    QValueAxis* voltageAxis_ = nullptr;
    QValueAxis* powerAxis_ = nullptr;
    QValueAxis* energyAxis_ = nullptr;
};

} // namespace relvo
