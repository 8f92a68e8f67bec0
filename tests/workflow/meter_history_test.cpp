// The meter history: samples read from the control panel's status view, the bound that drops the oldest samples,
// the CSV it shares with relvoctl's watch (written, read back, refused when it is not such a file), and the poller
// against simulated units on 127.0.15.40-59: polls that add samples, a poll due while the gate is taken skipped
// and not queued, and no poll after stop().
#include "protocol/sim_fixture.h"
#include "protocol/status_reply_samples.h"
#include "workflow/control_panel.h"
#include "workflow/history_poller.h"
#include "workflow/meter_history.h"
#include "storage/storage_error.h"
#include "support/bounded_wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace relvo {
namespace {

using test::fullReply;

using test::runEventsFor;
using test::waitUntil;

// Builds a timestamp from a fixed base plus `second` seconds, plus `second * 7 % 1000`
// milliseconds, so the times carry sub-second parts that the CSV round trip must keep exactly. For
// example, at(5) is the base plus 5 s and 35 ms, and at(200) is the base plus 200 s and 400 ms.
QDateTime at(int second)
{
    return QDateTime(QDate(2026, 3, 4), QTime(10, 0, 0)).addSecs(second).addMSecs(second * 7 % 1000);
}

// Only the time and current1 vary between samples. The outlet codes are fixed so the CSV test can
// expect one caption per code, and the third outlet has no state.
MeterSample sample(int second, float current1)
{
    MeterSample s;
    s.time = at(second);
    s.outlets = {1, 0, kNoOutletState, 4, 1, 1, 0, 5};
    s.current1 = current1;
    s.current2 = 0.8f;
    s.voltage = 230.1f;
    s.power = 401.5f;
    s.energy = 12.346f;
    return s;
}

// Equal as the panel shows them: the CSV carries the readings at the panel's precision.
void expectSameSample(const MeterSample& a, const MeterSample& b)
{
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.outlets, b.outlets);
    // Formats a present value with the panel's formatter and an absent one as "(none)". A reading
    // missing on one side but present on the other therefore compares unequal. The function
    // pointer lets formatReading and formatEnergy share the lambda.
    const auto shown = [](const std::optional<float>& v, QString (*format)(float)) {
        return v ? format(*v) : QStringLiteral("(none)");
    };
    // Walks the four readings that share formatReading through pointers to members. Energy has its
    // own formatter, so it is compared separately below.
    for (const auto member :
         {&MeterSample::current1, &MeterSample::current2, &MeterSample::voltage, &MeterSample::power})
        EXPECT_EQ(shown(a.*member, formatReading), shown(b.*member, formatReading));
    EXPECT_EQ(shown(a.energy, formatEnergy), shown(b.energy, formatEnergy));
}

// Decodes the same reply once and compares the sample's readings with the panel's formatted text
// for each case.
TEST(MeterHistoryTest, ASampleReadsTheViewAsThePanelShowsIt)
{
    struct Case {
        const char* what;
        float current2;
        std::uint8_t presentMask;
        bool single;
    };
    // In mask 0xed, bits 1 and 4 are clear, so the second and fifth outlets are hidden.
    // kSingleMeterMark in current2 makes the unit read as having one meter.
    for (const Case& c : {Case{"two meters, all outlets", 0.7f, 0xff, false},
                          Case{"one meter, outlets 2 and 5 hidden", kSingleMeterMark, 0xed, true}}) {
        TStatusReply r = fullReply();
        r.current2 = c.current2;
        for (int i = 0; i < kOutletCount; ++i)
            r.outletPresent[i] = (c.presentMask >> i) & 1;
        const StatusView view = decodeStatusReply(r);
        const StatusReadings shown = formatReadings(view);
        const MeterSample s = meterSample(view, at(0));
        EXPECT_EQ(s.singleMeter(), c.single) << c.what;
        EXPECT_EQ(shown.showCurrent2, !c.single) << c.what;
        EXPECT_EQ(formatReading(*s.current1), shown.current1) << c.what;
        // With one meter the panel hides current2 (showCurrent2 is false), so there is no shown
        // text to compare it with.
        if (!c.single) {
            EXPECT_EQ(formatReading(*s.current2), shown.current2) << c.what;
        }
        EXPECT_EQ(formatReading(*s.voltage), shown.voltage) << c.what;
        EXPECT_EQ(formatReading(*s.power), shown.power) << c.what;
        EXPECT_EQ(formatEnergy(*s.energy), shown.energy) << c.what;
        for (int i = 0; i < kOutletCount; ++i) {
            const bool present = (c.presentMask >> i) & 1;
            // A hidden outlet is recorded as kNoOutletState, whatever state the view holds for it.
            EXPECT_EQ(s.outlets[i], present ? view.outlets[i].state : kNoOutletState) << c.what << " outlet " << i;
        }
    }
}

TEST(MeterHistoryTest, AReadingThatIsNoNumberIsLeftEmpty)
{
    TStatusReply r = fullReply();
    // Four 0xff bytes set every exponent and mantissa bit of a float, which makes it a NaN.
    std::memset(&r.current1, 0xff, 4); // a NaN
    r.power = std::numeric_limits<float>::infinity();
    const MeterSample s = meterSample(decodeStatusReply(r), at(0));
    EXPECT_FALSE(s.current1.has_value());
    EXPECT_FALSE(s.power.has_value());
    // A reading the reply leaves as a number is kept, so only the unreadable ones are emptied.
    EXPECT_TRUE(s.voltage.has_value());
}

TEST(MeterHistoryTest, HoldsADayAtFiveSecondsAndDropsTheOldestFirst)
{
    // 24 * 60 * 60 / 5 is 17280 samples, one every five seconds for a day.
    EXPECT_GE(MeterHistory().capacity(), std::size_t{24 * 60 * 60 / 5});

    // With capacity 3, five appends drop samples 0 and 1, keep 2, 3 and 4, and count two dropped.
    MeterHistory history(3);
    history.setHost(QStringLiteral("127.0.0.1"));
    for (int i = 0; i < 5; ++i)
        history.append(sample(i, static_cast<float>(i)));
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history.dropped(), 2u);
    EXPECT_EQ(history.samples().front().time, at(2));
    EXPECT_EQ(history.samples().back().time, at(4));
    EXPECT_EQ(*history.samples().front().current1, 2.0f);

    // Another unit starts the history afresh; the same one keeps it.
    history.setHost(QStringLiteral("127.0.0.1"));
    // Setting the same host again leaves the three samples in place.
    EXPECT_EQ(history.size(), 3u);
    // A different host empties the history and resets the dropped count to zero.
    history.setHost(QStringLiteral("127.0.0.2"));
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(history.dropped(), 0u);
}

TEST(MeterHistoryTest, ALongHistoryDrawsFewPointsAndKeepsItsPeaks)
{
    MeterHistory history;
    // Fills the history to exactly its capacity, five seconds apart, with current1 cycling through
    // 1.0 to 1.6. Because nothing is dropped, samples()[i] is the sample appended at step i.
    for (int i = 0; i < static_cast<int>(history.capacity()); ++i) {
        MeterSample s = sample(i * 5, 1.0f + static_cast<float>(i % 7) * 0.1f);
        // Indexes 9001 and 12345 both fall inside the capacity of at least 17280, so both extremes
        // are in the history that is drawn.
        if (i == 9001)
            s.current1 = 15.5f; // one spike
        if (i == 12345)
            s.current1 = 0.0f; // one drop
        // Every third sample lacks power, so the Power series has fewer samples to reduce.
        if (i % 3 == 0)
            s.power.reset(); // readings that were no number are left out
        history.append(s);
    }
    // Asks for at most 1000 points from about 17280 samples. The reduced series must stay ordered
    // by time (x is milliseconds since the epoch) and must not thin out below 900 points.
    const QList<QPointF> current = chartPoints(history.samples(), MeterReading::Current1, 1000);
    EXPECT_LE(current.size(), 1000);
    EXPECT_GE(current.size(), 900);
    EXPECT_TRUE(std::is_sorted(current.begin(), current.end(),
                               [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
    const auto [low, high] = std::minmax_element(current.begin(), current.end(),
                                                 [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    // The one spike survives the reduction with its own time, not that of a neighbouring sample.
    EXPECT_FLOAT_EQ(static_cast<float>(high->y()), 15.5f);
    EXPECT_EQ(high->x(), static_cast<qreal>(history.samples()[9001].time.toMSecsSinceEpoch()));
    EXPECT_FLOAT_EQ(static_cast<float>(low->y()), 0.0f);
    // The first and last samples are always drawn, so the chart spans the whole history.
    EXPECT_EQ(current.front().x(), static_cast<qreal>(history.samples().front().time.toMSecsSinceEpoch()));
    EXPECT_EQ(current.back().x(), static_cast<qreal>(history.samples().back().time.toMSecsSinceEpoch()));
    EXPECT_LE(chartPoints(history.samples(), MeterReading::Power, 1000).size(), 1000);
    // Every sample carries current2 (0.8), so its series is not empty.
    EXPECT_TRUE(chartPoints(history.samples(), MeterReading::Current2, 1000).size() > 0);

    // A short history draws every sample that has the reading.
    MeterHistory shortOne;
    for (int i = 0; i < 10; ++i) {
        MeterSample s = sample(i, static_cast<float>(i));
        if (i == 4)
            s.voltage.reset();
        shortOne.append(s);
    }
    // Ten samples are under the limit, so each is drawn. The one sample without voltage leaves
    // nine voltage points.
    EXPECT_EQ(chartPoints(shortOne.samples(), MeterReading::Current1, 1000).size(), 10);
    EXPECT_EQ(chartPoints(shortOne.samples(), MeterReading::Voltage, 1000).size(), 9);
}

TEST(MeterHistoryTest, CsvRoundTripsThroughAFile)
{
    MeterHistory history;
    history.setHost(QStringLiteral("127.0.0.9"));
    history.append(sample(0, 1.3f));
    MeterSample single = sample(5, 0.4f);
    // This sample exercises three empty or unusual CSV fields at once: no second meter, an
    // uncaptioned outlet code and a missing power reading.
    single.current2.reset(); // one meter
    single.outlets[6] = 9;   // a code the panel has no caption for
    single.power.reset();    // no number
    history.append(single);
    history.append(sample(10, 2.25f));

    const QString csv = history.csv();
    // One header and three rows. SkipEmptyParts drops the empty piece after the final newline.
    QStringList lines = csv.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("time,address,outlet1,outlet2,outlet3,outlet4,outlet5,outlet6,outlet7,outlet8,"
                                       "current1,current2,voltage,power,energy"));
    // The middle row has an empty third outlet (no state), "code 9" for the uncaptioned code, and
    // empty current2 and power columns between the printed readings.
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(",On,Off,,Pend On,On,On,code 9,Pend Cycle,0.4,,230.1,,12.346")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral(",On,Off,,Pend On,"))) << lines[1].toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("history.csv"));
    // The host is written in the address column and is expected back from loadCsv along with every
    // sample.
    history.saveCsv(path);
    MeterHistory back;
    back.loadCsv(path);
    EXPECT_EQ(back.host(), history.host());
    ASSERT_EQ(back.size(), history.size());
    for (std::size_t i = 0; i < back.size(); ++i)
        expectSameSample(back.samples()[i], history.samples()[i]);
    // Serialising the loaded history again gives the identical text.
    EXPECT_EQ(back.csv(), csv);

    // A smaller history keeps the newest of the file.
    MeterHistory small(2);
    small.loadCsv(path);
    ASSERT_EQ(small.size(), 2u);
    EXPECT_EQ(small.samples().front().time, at(5));
}

TEST(MeterHistoryTest, QuotedFieldsAndCrLfLinesRead)
{
    const QString header = meterCsvHeader();
    // The host holds a comma and quotes, so the field is quoted and its inner quotes are doubled.
    const QString row = meterCsvRow(sample(0, 1.0f), QStringLiteral("unit,\"a\""));
    EXPECT_TRUE(row.contains(QStringLiteral("\"unit,\"\"a\"\"\""))) << row.toStdString();
    // CRLF line ends and a trailing blank line must still parse to exactly one sample.
    const MeterCsv read = parseMeterCsv(header + QStringLiteral("\r\n") + row + QStringLiteral("\r\n\r\n"));
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.host, QStringLiteral("unit,\"a\""));
    ASSERT_EQ(read.samples.size(), 1u);
    expectSameSample(read.samples.front(), sample(0, 1.0f));
}

TEST(MeterHistoryTest, ATextThatIsNotAHistoryIsRefusedWithItsLine)
{
    const QString header = meterCsvHeader() + QLatin1Char('\n');
    const QString good = meterCsvRow(sample(0, 1.0f), QStringLiteral("127.0.0.1")) + QLatin1Char('\n');
    QString badTime = good;
    // Overwrites the first four characters of the row, the start of its time field, with letters.
    badTime.replace(0, 4, QStringLiteral("yyyy"));
    QString badState = good;
    // "Pend Cycle" occurs only in the eighth outlet column, so the error names outlet 8.
    badState.replace(QStringLiteral("Pend Cycle"), QStringLiteral("Sideways"));
    QString badNumber = good;
    badNumber.replace(QStringLiteral("230.1"), QStringLiteral("23o.1"));
    QString badNumber2 = good;
    // An infinite value is refused with the same message as text that is no number.
    badNumber2.replace(QStringLiteral("230.1"), QStringLiteral("inf"));
    struct Case {
        const char* what;
        QString text;
        const char* error;
    };
    for (const Case& c : {
             Case{"empty", QString(), "line 1: not the header"},
             Case{"another header", QStringLiteral("a,b,c\n") + good, "line 1: not the header"},
             Case{"a short row", header + good + QStringLiteral("1,2,3\n"), "line 3: 3 fields, not 15"},
             Case{"a time that does not read", header + badTime, "line 2: the time"},
             Case{"an unknown state", header + badState, "line 2: outlet 8 has no state \"Sideways\""},
             Case{"a reading that is no number", header + badNumber, "line 2: the reading \"23o.1\" is no number"},
             Case{"an infinite reading", header + badNumber2, "line 2: the reading \"inf\" is no number"},
             Case{"two units", header + good + meterCsvRow(sample(1, 1.0f), QStringLiteral("127.0.0.2")),
                  "line 3: readings of 127.0.0.2 among those of 127.0.0.1"},
             Case{"an open quote", header + QStringLiteral("\"2026"), "line 2: a quote is not closed"},
         }) {
        const MeterCsv read = parseMeterCsv(c.text);
        EXPECT_FALSE(read.ok()) << c.what;
        EXPECT_TRUE(read.error.startsWith(QLatin1String(c.error))) << c.what << ": " << read.error.toStdString();
        EXPECT_TRUE(read.samples.empty()) << c.what;
    }
}

// Both a file with the wrong header and a file that does not exist throw StorageError, and neither
// changes the loaded samples or host.
TEST(MeterHistoryTest, ARefusedFileLeavesTheHistoryAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("other.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not,a,history\n");
    f.close();
    MeterHistory history;
    history.setHost(QStringLiteral("127.0.0.1"));
    history.append(sample(0, 1.0f));
    EXPECT_THROW(history.loadCsv(path), StorageError);
    EXPECT_THROW(history.loadCsv(dir.filePath(QStringLiteral("missing.csv"))), StorageError);
    EXPECT_EQ(history.size(), 1u);
    EXPECT_EQ(history.host(), QStringLiteral("127.0.0.1"));
}

class HistoryPollerTest : public test::SimUnitTest {
protected:
    std::unique_ptr<HistoryPoller> makePoller(int intervalMs)
    {
        // Two-second connect and reply limits are far above the sub-second intervals used below,
        // so a healthy unit never fails a poll by timeout.
        ControlTimings timings;
        timings.link.connectMs = 2000;
        timings.replyMs = 2000;
        timings.quietMs = 50;
        auto p = std::make_unique<HistoryPoller>(
            gate, history, [this] { return target(); }, timings);
        p->setIntervalMs(intervalMs);
        // Records the activity name reported for each skipped poll, and each failure message, for
        // the tests to inspect.
        QObject::connect(p.get(), &HistoryPoller::pollSkipped, [this](const QString& a) { skippedFor << a; });
        QObject::connect(p.get(), &HistoryPoller::pollFailed, [this](const QString& m) { failures << m; });
        return p;
    }

    // The gate is shared between the poller and the test, so a test can hold it the way another
    // activity would.
    UnitGate gate;
    MeterHistory history;
    QStringList skippedFor;
    QStringList failures;
};

TEST_F(HistoryPollerTest, PollsAddSamplesUntilStopped)
{
    SimUnitOptions options;
    // 0xef clears only bit 4, so the fifth outlet (index 4) is absent both in the samples and on
    // the panel.
    options.control.presentMask = 0xef;
    startUnit("127.0.15.40", options);
    auto poller = makePoller(100);
    poller->start();
    EXPECT_TRUE(poller->isPolling());
    // waitUntil is bounded, so a poller that never adds samples fails the test instead of hanging.
    ASSERT_TRUE(waitUntil([&] { return history.size() >= 3; }));
    EXPECT_EQ(history.host(), unit->address());
    EXPECT_TRUE(history.samples().back().singleMeter());
    EXPECT_EQ(history.samples().back().outlets[4], kNoOutletState);
    EXPECT_TRUE(poller->panel().visible);
    EXPECT_FALSE(poller->panel().outlets[4].shown);

    // After stop() the gate is free, and for 500 ms the unit's 'C' log and the history stop
    // growing.
    poller->stop();
    EXPECT_FALSE(poller->isPolling());
    EXPECT_FALSE(gate.isBusy());
    const auto requests = unit->logOf('C').size();
    const auto samples = history.size();
    runEventsFor(500);
    EXPECT_EQ(unit->logOf('C').size(), requests);
    EXPECT_EQ(history.size(), samples);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

TEST_F(HistoryPollerTest, APollDueWhileTheGateIsTakenIsSkippedNotQueued)
{
    startUnit("127.0.15.41");
    auto poller = makePoller(50);
    // Taking the gate as "Download" before the poller starts means every tick finds the gate busy.
    GateTicket download = gate.enter(QStringLiteral("Download"));
    ASSERT_TRUE(download);
    poller->start();
    // At least four ticks are skipped and none sends a request.
    ASSERT_TRUE(waitUntil([&] { return poller->skipped() >= 4; }));
    EXPECT_EQ(poller->sent(), 0);
    EXPECT_TRUE(unit->logOf('C').empty());
    EXPECT_EQ(skippedFor.first(), QStringLiteral("Download"));

    // Freed: one poll at the next tick, not one for each skipped.
    download.reset();
    // Once the gate is freed, the history gains one sample, and only one request was ever sent.
    // Skipped ticks were not saved up to run later.
    ASSERT_TRUE(waitUntil([&] { return history.size() == 1; }));
    poller->stop();
    EXPECT_EQ(poller->sent(), 1);
    EXPECT_EQ(unit->logOf('C').size(), 1u);
}

TEST_F(HistoryPollerTest, AUnitSlowerThanTheIntervalIsNeverAskedTwiceAtOnce)
{
    SimUnitOptions options;
    // A 250 ms reply against a 40 ms interval leaves ticks due while a poll is still open. Those
    // ticks are skipped under the poller's own activity name.
    options.faults.replyDelayMs = 250;
    startUnit("127.0.15.42", options);
    auto poller = makePoller(40);
    poller->start();
    ASSERT_TRUE(waitUntil([&] { return history.size() >= 3; }));
    poller->stop();
    EXPECT_GT(poller->skipped(), 0);
    EXPECT_EQ(skippedFor.first(), QString::fromLatin1(kHistoryActivity));
    const auto log = unit->logOf('C');
    // Each request reaches the unit at or after the previous reply. A request without a recorded
    // reply (repliedNs below zero) is left out of the check.
    for (std::size_t i = 1; i < log.size(); ++i)
        if (log[i - 1].repliedNs >= 0) {
            EXPECT_GE(log[i].receivedNs, log[i - 1].repliedNs) << "request " << i;
        }
}

TEST_F(HistoryPollerTest, AFailedPollIsReportedAndPollingGoesOn)
{
    startUnit("127.0.15.43");
    auto poller = makePoller(100);
    // Stopping the unit before polling starts makes each poll fail. After at least two failures
    // the unit restarts, and a sample must arrive with no new start() call.
    unit->stop();
    poller->start();
    ASSERT_TRUE(waitUntil([&] { return failures.size() >= 2; }));
    EXPECT_TRUE(history.empty());
    ASSERT_TRUE(unit->start());
    ASSERT_TRUE(waitUntil([&] { return history.size() >= 1; }));
    poller->stop();
    EXPECT_FALSE(gate.isBusy());
}

} // namespace
} // namespace relvo
