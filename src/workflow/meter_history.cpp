/*
 * Records, draws and stores meter readings. meterSample turns a status view into a sample whose
 * non-finite readings are empty. MeterHistory keeps a bounded deque of samples for one host and
 * drops the oldest when it is full. chartPoints thins a history to a bounded number of chart
 * points. The CSV functions write samples as rows of time, address, one state caption per outlet
 * and five readings, and read them back; parseMeterCsv rejects the whole text at the first bad
 * row, and loadCsv replaces the history only after the text has parsed.
 */
#include "workflow/meter_history.h"

#include "protocol/protocol_trace.h"
#include "storage/atomic_file.h"
#include "storage/storage_error.h"
#include "workflow/control_panel.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <utility>

namespace relvo {

namespace {

// Columns of a row: time, address, eight outlets, five readings.
constexpr int kCsvColumns = 2 + kOutletCount + 5;

// NaN and infinities become an empty reading.
std::optional<float> number(float value)
{
    return std::isfinite(value) ? std::optional<float>(value) : std::nullopt;
}

// An empty field stands for an absent or non-finite reading, which parseMeterCsv reads back as
// absent.
QString readingField(const std::optional<float>& value, QString (*format)(float))
{
    return value && std::isfinite(*value) ? format(*value) : QString();
}

// The fields of one record; false when a quote is left open. at moves past the record and its line break.
bool readRecord(const QString& text, qsizetype& at, QStringList& fields)
{
    // A quote opens a field only at its start, a doubled quote inside is one quote, and text after
    // the closing quote is added unquoted. CR, LF or CRLF ends the record unless it is inside
    // quotes. For example, "a,""b""",c gives the fields a,"b" and c.
    fields.clear();
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    while (at < text.size()) {
        const QChar c = text.at(at++);
        if (quoted) {
            if (c != u'"') {
                field += c;
            } else if (at < text.size() && text.at(at) == u'"') {
                field += c;
                ++at;
            } else {
                quoted = false;
            }
            continue;
        }
        // wasQuoted keeps a quote that follows a closed empty field ("" then ") as a literal
        // character rather than opening the field again.
        if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == u',') {
            fields << std::exchange(field, QString());
            wasQuoted = false;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && at < text.size() && text.at(at) == u'\n')
                ++at;
            break;
        } else {
            field += c;
        }
    }
    // The last field is always added, so a blank line gives a single empty field, and a trailing
    // comma gives an empty last field.
    fields << field;
    // An open quote at the end of the text means the record is incomplete.
    return !quoted;
}

std::optional<std::int16_t> stateOfCaption(const QString& caption)
{
    // An empty caption reads as no outlet, matching the empty field meterCsvRow writes for one.
    if (caption.isEmpty())
        return kNoOutletState;
    // Codes are tried from 0 upward until outletStateLook has no entry; codes after the first gap
    // are not tried here.
    for (int code = 0; code <= 0xff; ++code) {
        const auto look = outletStateLook(static_cast<std::uint8_t>(code));
        if (!look)
            break;
        if (caption == QLatin1String(look->caption))
            return static_cast<std::int16_t>(code);
    }
    if (caption.startsWith(QLatin1String("code "))) {
        bool ok = false;
        const uint code = caption.mid(5).toUInt(&ok);
        // A "code N" caption is accepted only when stateCaption writes that code as exactly this
        // text, so only captions the writer can produce read back.
        if (ok && code <= 0xff && stateCaption(static_cast<std::uint8_t>(code)) == caption)
            return static_cast<std::int16_t>(code);
    }
    return std::nullopt;
}

// A reading field: empty, or a finite number.
bool readReading(const QString& field, std::optional<float>& value)
{
    if (field.isEmpty()) {
        value.reset();
        return true;
    }
    bool ok = false;
    const float read = field.toFloat(&ok);
    // Text that does not parse, or parses to a non-finite value, refuses the row.
    if (!ok || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

} // namespace

// Energy, and any value outside the listed cases, return the energy reading.
const std::optional<float>& reading(const MeterSample& sample, MeterReading which)
{
    switch (which) {
    case MeterReading::Current1:
        return sample.current1;
    case MeterReading::Current2:
        return sample.current2;
    case MeterReading::Voltage:
        return sample.voltage;
    case MeterReading::Power:
        return sample.power;
    case MeterReading::Energy:
        break;
    }
    return sample.energy;
}

QList<QPointF> chartPoints(const std::deque<MeterSample>& samples, MeterReading which, int maxPoints)
{
    QList<QPointF> points;
    const auto pointOf = [which](const MeterSample& s) {
        return QPointF(static_cast<qreal>(s.time.toMSecsSinceEpoch()), static_cast<qreal>(*reading(s, which)));
    };
    // Short histories are drawn whole: every sample that has this reading becomes a point, with no
    // thinning.
    if (samples.size() <= static_cast<std::size_t>(std::max(maxPoints, 2))) {
        points.reserve(static_cast<qsizetype>(samples.size()));
        for (const MeterSample& s : samples)
            if (reading(s, which))
                points.append(pointOf(s));
        return points;
    }
    // Two points a slice, and the first and the last sample's besides: the chart starts and ends where the
    // history does.
    const qint64 slices = std::max((maxPoints - 2) / 2, 1);
    const qint64 from = samples.front().time.toMSecsSinceEpoch();
    // The + 1 keeps span above zero when all samples share one time, and puts the last sample in
    // the last slice. From 0 to 1000 ms, span is 1001; a sample at 500 falls in slice 500 * 100 /
    // 1001 = 49, and one at 1000 falls in slice 99.
    const qint64 span = std::max<qint64>(samples.back().time.toMSecsSinceEpoch() - from, 0) + 1;
    points.reserve(static_cast<qsizetype>(slices * 2));
    qint64 slice = -1;
    std::optional<QPointF> low;
    std::optional<QPointF> high;
    // Emits the slice's lowest and highest point in time order, so the line keeps each slice's
    // extremes. If both are at the same time, only one point is emitted.
    const auto flush = [&] {
        if (!low)
            return;
        if (low->x() == high->x()) {
            points.append(*low);
        } else {
            points.append(low->x() < high->x() ? *low : *high);
            points.append(low->x() < high->x() ? *high : *low);
        }
        low.reset();
        high.reset();
    };
    for (const MeterSample& s : samples) {
        if (!reading(s, which))
            continue;
        // Times out of order (an imported file) still fall into a slice.
        const qint64 offset = std::clamp<qint64>(s.time.toMSecsSinceEpoch() - from, 0, span - 1);
        const qint64 at = std::min(offset * slices / span, slices - 1);
        // Slices are flushed whenever the index changes, so samples out of time order can visit
        // one slice twice and add its points twice.
        if (at != slice) {
            flush();
            slice = at;
        }
        const QPointF p = pointOf(s);
        if (!low || p.y() < low->y())
            low = p;
        if (!high || p.y() > high->y())
            high = p;
    }
    flush();
    for (auto s = samples.begin(); s != samples.end(); ++s)
        if (reading(*s, which)) {
            // front() is safe here: a sample with this reading was found, so the loop above added
            // at least one point.
            if (points.front() != pointOf(*s))
                points.prepend(pointOf(*s));
            break;
        }
    for (auto s = samples.rbegin(); s != samples.rend(); ++s)
        if (reading(*s, which)) {
            if (points.back() != pointOf(*s))
                points.append(pointOf(*s));
            break;
        }
    return points;
}

MeterSample meterSample(const StatusView& view, const QDateTime& time)
{
    MeterSample s;
    s.time = time;
    // Outlets that are not present keep the sample's default state.
    for (std::size_t i = 0; i < s.outlets.size(); ++i)
        if (view.outlets[i].present)
            s.outlets[i] = static_cast<std::int16_t>(view.outlets[i].state);
    s.current1 = number(view.current1);
    // A single-meter unit leaves current2 empty, whatever the view holds there.
    if (!view.singleMeter())
        s.current2 = number(view.current2);
    s.voltage = number(view.voltage);
    s.power = number(view.power);
    s.energy = number(view.energy);
    return s;
}

QString meterCsvHeader()
{
    QStringList columns{QStringLiteral("time"), QStringLiteral("address")};
    for (int i = 1; i <= kOutletCount; ++i)
        columns << QStringLiteral("outlet%1").arg(i);
    columns << QStringLiteral("current1") << QStringLiteral("current2") << QStringLiteral("voltage")
            << QStringLiteral("power") << QStringLiteral("energy");
    return columns.join(QLatin1Char(','));
}

QString csvField(QString text)
{
    // Only text containing a comma, quote, CR or LF is quoted. For example, a"b becomes "a""b",
    // which readRecord reads back as a"b.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString meterCsvRow(const MeterSample& sample, const QString& host)
{
    QStringList fields{timestampText(sample.time), host};
    for (const std::int16_t state : sample.outlets)
        fields << (state == kNoOutletState ? QString() : stateCaption(static_cast<std::uint8_t>(state)));
    fields << readingField(sample.current1, formatReading) << readingField(sample.current2, formatReading)
           << readingField(sample.voltage, formatReading) << readingField(sample.power, formatReading)
           << readingField(sample.energy, formatEnergy);
    for (QString& f : fields)
        f = csvField(f);
    return fields.join(QLatin1Char(','));
}

MeterCsv parseMeterCsv(const QString& text)
{
    MeterCsv csv;
    qsizetype at = 0;
    QStringList fields;
    int line = 0;
    // Any refusal clears the samples and host read so far, so a failed parse never returns part of
    // a file.
    const auto refuse = [&](const QString& why) {
        csv.samples.clear();
        csv.host.clear();
        csv.error = QStringLiteral("line %1: %2").arg(line).arg(why);
        return csv;
    };
    ++line;
    // The header must equal meterCsvHeader field by field, so a file whose columns are in another
    // order is refused.
    if (!readRecord(text, at, fields) || fields.join(QLatin1Char(',')) != meterCsvHeader())
        return refuse(QStringLiteral("not the header of meter readings (%1)").arg(meterCsvHeader()));
    while (at < text.size()) {
        // Counts records, not text lines: a quoted field with a line break in it is still one line
        // here.
        ++line;
        if (!readRecord(text, at, fields))
            return refuse(QStringLiteral("a quote is not closed"));
        if (fields.size() == 1 && fields.front().isEmpty())
            continue; // a blank line
        if (fields.size() != kCsvColumns)
            return refuse(QStringLiteral("%1 fields, not %2").arg(fields.size()).arg(kCsvColumns));
        MeterSample s;
        // Times must be ISO 8601 text as timestampText writes them; anything QDateTime cannot read
        // refuses the file.
        s.time = QDateTime::fromString(fields[0], Qt::ISODateWithMs);
        if (!s.time.isValid())
            return refuse(QStringLiteral("the time \"%1\" does not read").arg(fields[0]));
        // The first row sets the host, and every later row must name the same one.
        if (csv.samples.empty())
            csv.host = fields[1];
        else if (fields[1] != csv.host)
            return refuse(QStringLiteral("readings of %1 among those of %2").arg(fields[1], csv.host));
        for (int i = 0; i < kOutletCount; ++i) {
            const auto state = stateOfCaption(fields[2 + i]);
            if (!state)
                return refuse(QStringLiteral("outlet %1 has no state \"%2\"").arg(i + 1).arg(fields[2 + i]));
            s.outlets[static_cast<std::size_t>(i)] = *state;
        }
        const int first = 2 + kOutletCount;
        std::optional<float>* readings[] = {&s.current1, &s.current2, &s.voltage, &s.power, &s.energy};
        for (int i = 0; i < 5; ++i)
            if (!readReading(fields[first + i], *readings[i]))
                return refuse(QStringLiteral("the reading \"%1\" is no number").arg(fields[first + i]));
        csv.samples.push_back(std::move(s));
    }
    return csv;
}

// A capacity of 0 becomes 1, so append always has room for the newest sample.
MeterHistory::MeterHistory(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void MeterHistory::setHost(const QString& host)
{
    // The same host keeps its samples; any other host, an empty one too, clears them and the
    // dropped count.
    if (host == host_)
        return;
    clear();
    host_ = host;
}

void MeterHistory::append(MeterSample sample)
{
    // Kept at the offset from UTC it had: the same local time and text, but converting it to milliseconds, which
    // drawing does for every sample, needs no look-up in the time zone rules.
    if (sample.time.timeSpec() != Qt::OffsetFromUTC)
        sample.time = sample.time.toOffsetFromUtc(sample.time.offsetFromUtc());
    // When the history is full, the oldest sample goes and is counted in dropped_.
    if (samples_.size() >= capacity_) {
        samples_.pop_front();
        ++dropped_;
    }
    samples_.push_back(std::move(sample));
}

void MeterHistory::clear()
{
    samples_.clear();
    dropped_ = 0;
}

QString MeterHistory::csv() const
{
    // Every row, the last too, ends with a line feed.
    QString text = meterCsvHeader() + QLatin1Char('\n');
    for (const MeterSample& s : samples_)
        text += meterCsvRow(s, host_) + QLatin1Char('\n');
    return text;
}

void MeterHistory::saveCsv(const QString& path) const
{
    // writeFileAtomically receives the error text to use if it cannot write.
    writeFileAtomically(path, csv().toUtf8(), "Could not write the meter history", FileAccess::Default);
}

void MeterHistory::loadCsv(const QString& path)
{
    QFile file(path);
    // An unreadable file throws StorageError, and the history stays as it was.
    if (!file.open(QIODevice::ReadOnly))
        throw StorageError("Could not read the meter history \"" + path.toStdString() +
                           "\": " + file.errorString().toStdString());
    const MeterCsv read = parseMeterCsv(QString::fromUtf8(file.readAll()));
    // A file that does not parse also throws StorageError before clear(), so the old history
    // survives.
    if (!read.ok())
        throw StorageError("\"" + path.toStdString() + "\" is not a meter history: " + read.error.toStdString());
    clear();
    host_ = read.host;
    // Rows go through append, so a file with more rows than the capacity keeps only the newest
    // ones and counts the rest in dropped_.
    for (const MeterSample& s : read.samples)
        append(s);
}

} // namespace relvo
