#pragma once
// MeterHistory: the readings of one unit over a session, as the history window charts them and exports them. It
// is bounded: past its capacity the oldest sample drops for each new one. Its CSV is the one relvoctl's
// status --watch --csv prints (the same header and row functions), so either can read the other's file.

#include "protocol/status_reply.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace relvo {

// Samples a history keeps: a day at the default poll interval.
inline constexpr int kDefaultHistoryPollSeconds = 5;
inline constexpr std::size_t kHistoryCapacity = 24 * 60 * 60 / kDefaultHistoryPollSeconds;

// An outlet a sample does not show: hidden by the unit, or a state the reply did not carry.
inline constexpr std::int16_t kNoOutletState = -1;

// One poll's readings as the control panel shows them: the shown outlets' state codes and the meters. A reading
// that is no number (or that the reply did not carry) is empty, and so is the second current of a single meter.
struct MeterSample {
    QDateTime time;
    std::array<std::int16_t, kOutletCount> outlets{kNoOutletState, kNoOutletState, kNoOutletState, kNoOutletState,
                                                   kNoOutletState, kNoOutletState, kNoOutletState, kNoOutletState};
    std::optional<float> current1;
    std::optional<float> current2;
    std::optional<float> voltage;
    std::optional<float> power;
    std::optional<float> energy;

    bool singleMeter() const { return !current2.has_value(); }
};

// The readings of a sample, one by one.
enum class MeterReading { Current1, Current2, Voltage, Power, Energy };
inline constexpr MeterReading kMeterReadings[] = {MeterReading::Current1, MeterReading::Current2, MeterReading::Voltage,
                                                  MeterReading::Power, MeterReading::Energy};
const std::optional<float>& reading(const MeterSample& sample, MeterReading which);

// The points a chart draws for one reading (x: milliseconds since the epoch, y: the reading), oldest first,
// samples without the reading left out. Every sample's point while there are at most maxPoints samples; beyond
// that the time is cut in equal slices and each slice gives its lowest and its highest point in time order, with
// the first and the last point besides, so a long history draws as few points as a short one and keeps its peaks.
QList<QPointF> chartPoints(const std::deque<MeterSample>& samples, MeterReading which, int maxPoints);

// The sample of an accepted reply, read from the same view the control panel shows.
MeterSample meterSample(const StatusView& view, const QDateTime& time);

// The CSV: "time,address,outlet1..outlet8,current1,current2,voltage,power,energy". Times as timestampText
// writes them; outlet states as the panel's captions ("code N" for a code it has none for), empty for a hidden
// outlet; readings as the panel formats them, empty when unknown.
QString meterCsvHeader();
QString meterCsvRow(const MeterSample& sample, const QString& host);
// A field quoted when it holds a comma, a quote or a line break.
QString csvField(QString text);

// What a CSV file held: its samples oldest first and the one address they are of, or the first fault found.
struct MeterCsv {
    QString host;
    std::vector<MeterSample> samples;
    QString error; // empty when the text was read whole
    bool ok() const { return error.isEmpty(); }
};
// Reads text as meterCsvHeader() and meterCsvRow() write it. Refused, with the line named: another header, a row
// of another field count, a time or reading that does not read, an unknown state caption, rows of several units.
MeterCsv parseMeterCsv(const QString& text);

class MeterHistory {
public:
    explicit MeterHistory(std::size_t capacity = kHistoryCapacity);

    // The unit the samples are of. Another address starts the history afresh.
    const QString& host() const { return host_; }
    void setHost(const QString& host);
    // Adds a sample as the newest; when full, the oldest drops first.
    void append(MeterSample sample);
    void clear();

    const std::deque<MeterSample>& samples() const { return samples_; }
    std::size_t size() const { return samples_.size(); }
    bool empty() const { return samples_.empty(); }
    std::size_t capacity() const { return capacity_; }
    // Samples dropped since the history started (or was cleared) because it was full.
    quint64 dropped() const { return dropped_; }

    // The whole history as CSV text: the header, then a row for each sample, oldest first.
    QString csv() const;
    // Writes csv() to path atomically (QSaveFile); StorageError naming the file.
    void saveCsv(const QString& path) const;
    // Replaces the history with a CSV file's (its newest samples when it holds more than the capacity);
    // StorageError naming the file when it cannot be read or is not such a file.
    void loadCsv(const QString& path);

private:
    std::size_t capacity_;
    QString host_;
    std::deque<MeterSample> samples_;
    quint64 dropped_ = 0;
};

} // namespace relvo
