#include "gui/history_window.h"

#include "gui/form_helpers.h"
#include "gui/window_style.h"
#include "gui/window_texts.h"
#include "workflow/control_panel.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace relvo {

namespace {

// The time axis spans at least this much from the first sample, so the first polls do not stretch across the
// whole chart but fill it from the left.
constexpr qint64 kMinSpanMs = 30 * 1000;
// Time labels with seconds up to this span, hours and minutes beyond it, and the date beyond a day.
constexpr qint64 kSecondsLabelSpanMs = 30 * 60 * 1000;
constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
constexpr int kTimeTicks = 7;
constexpr int kChartMinimumHeight = 170;
// Points a series draws at most: about one for each pixel of the plot at the window's size. A day of samples drawn
// whole took a fifth of a core when polled every second.
constexpr int kMaxChartPoints = 600;
// A series of up to this many points marks each of them: the first poll shows as a dot, and a short history shows
// where each poll fell.
constexpr int kMarkedPoints = 120;
// Samples added to a thinned-out chart before it is thinned out anew: thinning reads the whole history.
constexpr int kThinAgainAfter = 60;

// Series colours that read on the light chart background and apart from each other.
const QColor kCurrent1Colour(0x1f, 0x77, 0xb4);
const QColor kCurrent2Colour(0xff, 0x7f, 0x0e);
const QColor kVoltageColour(0x2c, 0xa0, 0x2c);
const QColor kPowerColour(0xd6, 0x27, 0x28);
const QColor kEnergyColour(0x94, 0x67, 0xbd);
// Set on a value axis drawn in its series' colour.
constexpr char kOwnColourProperty[] = "relvoOwnColour";

QLineSeries* makeSeries(const QString& name, const QColor& colour)
{
    auto* series = new QLineSeries;
    series->setName(name);
    QPen pen(colour);
    pen.setWidthF(2.0);
    series->setPen(pen);
    return series;
}

QValueAxis* makeValueAxis(const QString& title, const char* format, const QColor& colour)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setLabelFormat(QString::fromLatin1(format));
    axis->setTickCount(5);
    if (colour.isValid()) {
        axis->setLinePenColor(colour);
        axis->setTitleBrush(colour);
        axis->setProperty(kOwnColourProperty, true);
    }
    return axis;
}

// The three charts share one time range; only the lowest names its axis, so the others keep the room for data.
QDateTimeAxis* makeTimeAxis(bool titled)
{
    auto* axis = new QDateTimeAxis;
    if (titled)
        axis->setTitleText(QString::fromLatin1(ui::kHistoryTimeAxis));
    axis->setFormat(QStringLiteral("hh:mm:ss"));
    axis->setTickCount(kTimeTicks);
    return axis;
}

QChartView* makeChartView(const char* name, QChart* chart, QWidget* parent)
{
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->setMargins(QMargins(4, 2, 4, 2));
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(kChartMinimumHeight);
    return view;
}

// On a dark theme the charts take the window's colours instead of the light chart theme's white: the ground is the
// palette's base, texts its text colour, grid lines a shade between them, and a series or axis colour too dark to read
// on that ground is made lighter. A light theme keeps the chart theme's own look.
void followDarkPalette(QChart* chart, const QPalette& palette)
{
    if (!isDarkPalette(palette))
        return;
    const QColor ground = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    // Grid lines a fifth of the way from the ground to the text: seen, but not in the way of the data.
    const QColor grid =
        QColor::fromRgbF(ground.redF() * 0.8f + text.redF() * 0.2f, ground.greenF() * 0.8f + text.greenF() * 0.2f,
                         ground.blueF() * 0.8f + text.blueF() * 0.2f);
    chart->setBackgroundBrush(ground);
    chart->setBackgroundPen(QPen(palette.color(QPalette::Mid)));
    chart->legend()->setLabelColor(text);
    for (QAbstractSeries* series : chart->series()) {
        if (auto* line = qobject_cast<QLineSeries*>(series)) {
            QPen pen = line->pen();
            pen.setColor(readableOn(pen.color(), ground));
            line->setPen(pen);
        }
    }
    for (QAbstractAxis* axis : chart->axes()) {
        axis->setLabelsColor(text);
        axis->setGridLineColor(grid);
        const bool ownColour = axis->property(kOwnColourProperty).toBool();
        const QColor axisColour = ownColour ? readableOn(axis->linePenColor(), ground) : text;
        axis->setLinePenColor(axisColour);
        axis->setTitleBrush(axisColour);
    }
}

void attach(QChart* chart, QLineSeries* series, QDateTimeAxis* time, QValueAxis* values)
{
    chart->addSeries(series);
    series->attachAxis(time);
    series->attachAxis(values);
}

// The range a value axis shows for the values of its series: from zero when zeroBased (currents, power, whose
// steps read best against zero), and never a range of nothing. Set only when it changed (shown holds what was set
// last): each change redraws every point of the chart.
void fitAxis(QValueAxis* axis, std::initializer_list<const QLineSeries*> series, bool zeroBased, double minSpan,
             std::pair<double, double>& shown)
{
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const QLineSeries* s : series) {
        if (!s->isVisible())
            continue;
        for (const QPointF& p : s->points()) {
            low = std::min(low, p.y());
            high = std::max(high, p.y());
        }
    }
    if (!std::isfinite(low)) {
        low = 0;
        high = minSpan;
    }
    if (zeroBased)
        low = std::min(low, 0.0);
    if (high - low < minSpan) {
        const double middle = (high + low) / 2;
        low = zeroBased && low >= 0 ? low : middle - minSpan / 2;
        high = low + minSpan;
    } else {
        const double pad = (high - low) * 0.08;
        high += pad;
        if (!zeroBased || low < 0)
            low -= pad;
    }
    if (shown == std::pair(low, high))
        return;
    shown = {low, high};
    axis->setRange(low, high);
    axis->applyNiceNumbers();
}

} // namespace

HistoryWindow::HistoryWindow(Prompts& prompts, UnitGate& gate, MeterHistory& history,
                             HistoryPoller::TargetSource target, const ControlTimings& timings,
                             const QString& fileFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), prompts_(prompts), history_(history),
      poller_(gate, history, std::move(target), timings), fileFolder_(fileFolder)
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QString::fromLatin1(ui::kHistoryTitle));
    setAttribute(Qt::WA_DeleteOnClose, false);

    HistoryInterval_ = new QSpinBox(this);
    HistoryInterval_->setObjectName(QStringLiteral("HistoryInterval"));
    HistoryInterval_->setRange(kMinHistoryPollSeconds, kMaxHistoryPollSeconds);
    HistoryInterval_->setValue(kDefaultHistoryPollSeconds);
    HistoryInterval_->setSuffix(QStringLiteral(" s"));
    HistoryInterval_->setAlignment(Qt::AlignRight);
    auto* intervalLabel = new QLabel(QString::fromLatin1(ui::kHistoryIntervalLabel), this);
    intervalLabel->setBuddy(HistoryInterval_);
    HistoryUnit_ = new QLabel(this);
    HistoryUnit_->setObjectName(QStringLiteral("HistoryUnit"));
    HistoryUnit_->setTextFormat(Qt::PlainText);
    HistoryStatus_ = new QLabel(this);
    HistoryStatus_->setObjectName(QStringLiteral("HistoryStatus"));
    HistoryStatus_->setTextFormat(Qt::PlainText);
    HistoryStatus_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* top = new QHBoxLayout;
    top->addWidget(intervalLabel);
    top->addWidget(HistoryInterval_);
    top->addSpacing(16);
    top->addWidget(HistoryUnit_);
    top->addStretch(1);
    top->addWidget(HistoryStatus_);

    // Currents; voltage (left) and power (right); the energy count.
    current1_ = makeSeries(QString::fromLatin1(kSingleCurrentCaption), kCurrent1Colour);
    current2_ = makeSeries(QString::fromLatin1(kSecondCurrentCaption), kCurrent2Colour);
    voltage_ = makeSeries(QString::fromLatin1(kVoltageCaption), kVoltageColour);
    power_ = makeSeries(QString::fromLatin1(kPowerCaption), kPowerColour);
    energy_ = makeSeries(QString::fromLatin1(kEnergyCaption), kEnergyColour);
    current2_->setVisible(false);

    auto* currents = new QChart;
    for (QDateTimeAxis*& axis : timeAxes_)
        axis = makeTimeAxis(&axis == &timeAxes_[2]);
    currentAxis_ = makeValueAxis(QString::fromLatin1(kSingleCurrentCaption), "%.1f", QColor());
    currents->addAxis(timeAxes_[0], Qt::AlignBottom);
    currents->addAxis(currentAxis_, Qt::AlignLeft);
    attach(currents, current1_, timeAxes_[0], currentAxis_);
    attach(currents, current2_, timeAxes_[0], currentAxis_);

    auto* voltagePower = new QChart;
    voltageAxis_ = makeValueAxis(QString::fromLatin1(kVoltageCaption), "%.1f", kVoltageColour);
    powerAxis_ = makeValueAxis(QString::fromLatin1(kPowerCaption), "%.1f", kPowerColour);
    voltagePower->addAxis(timeAxes_[1], Qt::AlignBottom);
    voltagePower->addAxis(voltageAxis_, Qt::AlignLeft);
    voltagePower->addAxis(powerAxis_, Qt::AlignRight);
    attach(voltagePower, voltage_, timeAxes_[1], voltageAxis_);
    attach(voltagePower, power_, timeAxes_[1], powerAxis_);

    auto* energyChart = new QChart;
    energyAxis_ = makeValueAxis(QString::fromLatin1(ui::kHistoryEnergyAxis), "%.3f", QColor());
    energyChart->addAxis(timeAxes_[2], Qt::AlignBottom);
    energyChart->addAxis(energyAxis_, Qt::AlignLeft);
    attach(energyChart, energy_, timeAxes_[2], energyAxis_);

    CurrentChart_ = makeChartView("CurrentChart", currents, this);
    PowerChart_ = makeChartView("PowerChart", voltagePower, this);
    EnergyChart_ = makeChartView("EnergyChart", energyChart, this);
    CurrentChart_->setAccessibleName(QString::fromLatin1(ui::kHistoryCurrentChart));
    PowerChart_->setAccessibleName(QString::fromLatin1(ui::kHistoryPowerChart));
    EnergyChart_->setAccessibleName(QString::fromLatin1(ui::kHistoryEnergyChart));
    for (QChart* chart : {currents, voltagePower, energyChart})
        followDarkPalette(chart, palette());

    HistoryOutlets_ = new QLabel(this);
    HistoryOutlets_->setObjectName(QStringLiteral("HistoryOutlets"));
    HistoryOutlets_->setTextFormat(Qt::PlainText);
    HistoryOutlets_->setWordWrap(true);
    HistoryEnergy_ = new QLabel(this);
    HistoryEnergy_->setObjectName(QStringLiteral("HistoryEnergy"));
    HistoryEnergy_->setTextFormat(Qt::PlainText);

    auto* buttons = new QDialogButtonBox(this);
    HistoryExport_ = makeButton("HistoryExport", ui::kHistoryExportButton, buttons);
    HistoryClose_ = makeButton("HistoryClose", ui::kHistoryCloseButton, buttons);
    buttons->addButton(HistoryExport_, QDialogButtonBox::ActionRole);
    buttons->addButton(HistoryClose_, QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(CurrentChart_, 1);
    layout->addWidget(PowerChart_, 1);
    layout->addWidget(EnergyChart_, 1);
    layout->addWidget(HistoryEnergy_);
    layout->addWidget(HistoryOutlets_);
    layout->addWidget(buttons);
    resize(760, 760);

    connect(HistoryInterval_, &QSpinBox::valueChanged, this,
            [this](int seconds) { poller_.setIntervalMs(seconds * 1000); });
    connect(HistoryExport_, &QPushButton::clicked, this, [this] {
        try {
            exportCsv();
        } catch (const std::exception& e) {
            prompts_.error(QString::fromStdString(e.what()));
        }
    });
    connect(HistoryClose_, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    connect(&poller_, &HistoryPoller::sampleAdded, this, &HistoryWindow::onSample);
    connect(&poller_, &HistoryPoller::pollStarted, this,
            [this](const QString& host) { HistoryUnit_->setText(QString::fromLatin1(ui::kHistoryUnit).arg(host)); });
    connect(&poller_, &HistoryPoller::pollFailed, this, [this](const QString& message) { setStatus(message); });
    connect(&poller_, &HistoryPoller::pollSkipped, this,
            [this](const QString& activity) { setStatus(QString::fromLatin1(ui::kHistorySkipped).arg(activity)); });
    showHistory();
}

HistoryWindow::~HistoryWindow()
{
    poller_.stop();
}

void HistoryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!poller_.isPolling())
        poller_.start();
}

void HistoryWindow::hideEvent(QHideEvent* event)
{
    // Closed or hidden: no more polls, and one under way is given up.
    poller_.stop();
    QWidget::hideEvent(event);
}

void HistoryWindow::setStatus(const QString& text)
{
    HistoryStatus_->setText(text);
}

void HistoryWindow::showHistory()
{
    rebuildSeries();
    if (!history_.host().isEmpty())
        HistoryUnit_->setText(QString::fromLatin1(ui::kHistoryUnit).arg(history_.host()));
    showLatest();
}

void HistoryWindow::onSample(const MeterSample& sample)
{
    const auto& samples = history_.samples();
    if (samples.size() > static_cast<std::size_t>(kMaxChartPoints) && shownSamples_ > 0 &&
        addedSinceThinned_ < kThinAgainAfter) {
        // A long history, drawn thinned out: new samples are added as they come and the whole is thinned out
        // anew now and then. The points of dropped samples lie left of the time axis until then.
        appendPoints(sample);
        ++addedSinceThinned_;
    } else if (samples.size() > static_cast<std::size_t>(kMaxChartPoints)) {
        rebuildSeries();
    } else if (!samples.empty() && shownSamples_ > 0 && samples.front().time == shownFirst_ &&
               samples.size() == shownSamples_ + 1) {
        appendPoints(sample); // one more
    } else if (!samples.empty() && shownSamples_ == samples.size() && samples.size() >= 2 &&
               samples[samples.size() - 2].time == shownLast_) {
        dropPointsBefore(samples.front().time); // one more, the oldest dropped
        appendPoints(sample);
    } else {
        rebuildSeries(); // the first sample, or another unit's
    }
    shownSamples_ = samples.size();
    shownFirst_ = samples.empty() ? QDateTime() : samples.front().time;
    shownLast_ = samples.empty() ? QDateTime() : samples.back().time;
    setStatus(QString::fromLatin1(ui::kHistoryLastPoll).arg(sample.time.toString(QStringLiteral("hh:mm:ss"))));
    updateAxes();
    showLatest();
}

void HistoryWindow::appendPoints(const MeterSample& sample)
{
    const auto x = static_cast<qreal>(sample.time.toMSecsSinceEpoch());
    const auto add = [x](QLineSeries* series, const std::optional<float>& value) {
        if (value)
            series->append(x, static_cast<qreal>(*value));
    };
    add(current1_, sample.current1);
    add(current2_, sample.current2);
    add(voltage_, sample.voltage);
    add(power_, sample.power);
    add(energy_, sample.energy);
}

void HistoryWindow::dropPointsBefore(const QDateTime& time)
{
    const auto x = static_cast<qreal>(time.toMSecsSinceEpoch());
    for (QLineSeries* series : {current1_, current2_, voltage_, power_, energy_}) {
        int stale = 0;
        while (stale < series->count() && series->at(stale).x() < x)
            ++stale;
        if (stale > 0)
            series->removePoints(0, stale);
    }
}

void HistoryWindow::rebuildSeries()
{
    addedSinceThinned_ = 0;
    QLineSeries* series[] = {current1_, current2_, voltage_, power_, energy_};
    for (std::size_t i = 0; i < std::size(series); ++i)
        series[i]->replace(chartPoints(history_.samples(), kMeterReadings[i], kMaxChartPoints));
    const auto& samples = history_.samples();
    shownSamples_ = samples.size();
    shownFirst_ = samples.empty() ? QDateTime() : samples.front().time;
    shownLast_ = samples.empty() ? QDateTime() : samples.back().time;
    updateAxes();
}

void HistoryWindow::updateAxes()
{
    const auto& samples = history_.samples();
    // One meter or two, as the newest sample has it: the control panel's captions.
    const bool two = !samples.empty() && !samples.back().singleMeter();
    const QString current1Name = QString::fromLatin1(two ? kFirstCurrentCaption : kSingleCurrentCaption);
    if (current1_->name() != current1Name)
        current1_->setName(current1Name);
    if (current2_->isVisible() != two) {
        current2_->setVisible(two);
        if (QLegend* legend = CurrentChart_->chart()->legend(); !legend->markers(current2_).isEmpty())
            legend->markers(current2_).front()->setVisible(two);
    }

    const QDateTime from = samples.empty() ? QDateTime::currentDateTime() : samples.front().time;
    const QDateTime to = samples.empty() ? from : samples.back().time;
    const qint64 span = std::max(from.msecsTo(to), kMinSpanMs);
    const QString format = span <= kSecondsLabelSpanMs ? QStringLiteral("hh:mm:ss")
                           : span <= kDayMs            ? QStringLiteral("hh:mm")
                                                       : QStringLiteral("dd.MM. hh:mm");
    // The range moves in steps of a twentieth of the span rather than at every poll (each move redraws every
    // point): the newest sample stays inside it, and dropped samples leave at most that much empty on the left.
    const qint64 slack = span / 20;
    const QDateTime shownFrom = timeAxes_[0]->min();
    const QDateTime shownTo = timeAxes_[0]->max();
    const bool keep = shownFrom <= from && shownFrom.msecsTo(from) <= slack && to <= shownTo &&
                      shownFrom.msecsTo(shownTo) >= span && shownFrom.msecsTo(shownTo) <= span + 2 * slack;
    for (QDateTimeAxis* axis : timeAxes_) {
        if (axis->format() != format)
            axis->setFormat(format);
        if (!keep) // a little room left of the first point too, so its mark is not cut by the axis
            axis->setRange(from.addMSecs(-slack / 2),
                           from.msecsTo(to) < kMinSpanMs ? from.addMSecs(kMinSpanMs) : to.addMSecs(slack));
    }
    for (QLineSeries* series : {current1_, current2_, voltage_, power_, energy_})
        if (const bool marked = series->count() <= kMarkedPoints; series->pointsVisible() != marked)
            series->setPointsVisible(marked);
    fitAxis(currentAxis_, {current1_, current2_}, true, 1.0, shownRanges_[0]);
    fitAxis(voltageAxis_, {voltage_}, false, 10.0, shownRanges_[1]);
    fitAxis(powerAxis_, {power_}, true, 10.0, shownRanges_[2]);
    fitAxis(energyAxis_, {energy_}, false, 0.01, shownRanges_[3]);
}

void HistoryWindow::showLatest()
{
    const ControlPanel& panel = poller_.panel();
    if (!panel.visible) {
        HistoryEnergy_->clear();
        HistoryOutlets_->clear();
        return;
    }
    // The texts the control panel shows for the same reply.
    const StatusReadings& r = panel.readings;
    HistoryEnergy_->setText(QStringLiteral("%1 %2   %3").arg(QLatin1String(kEnergyCaption), r.energy, r.since));
    QStringList outlets;
    for (const OutletPanel& o : panel.outlets)
        if (o.shown)
            outlets << QStringLiteral("%1: %2").arg(o.checkBoxCaption, o.caption);
    HistoryOutlets_->setText(
        QString::fromLatin1(ui::kHistoryOutlets)
            .arg(outlets.isEmpty() ? QString::fromLatin1(ui::kHistoryNoOutlets) : outlets.join(QStringLiteral(", "))));
}

void HistoryWindow::exportCsv()
{
    const QString path = prompts_.fileToWrite({QString::fromLatin1(ui::kHistoryExportTitle), fileFolder_,
                                               QString::fromLatin1(ui::kHistoryCsvFilter), QStringLiteral("csv")});
    if (path.isEmpty())
        return;
    history_.saveCsv(path);
    setStatus(QString::fromLatin1(ui::kHistoryExported).arg(history_.size()).arg(QFileInfo(path).fileName()));
}

} // namespace relvo
