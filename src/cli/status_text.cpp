/*
 * Turns a ControlResult into a KnownStatus by emptying each field that statusCoverage says the
 * reply's byte count did not reach. The table, the JSON object and the fleet cells are then drawn
 * from it alone. Unknown fields show as kUnknownCell in text and as null in JSON. singleMeter
 * decides whether current2 is a second reading or the single-meter mark.
 */
#include "cli/status_text.h"

#include "cli/cli_text.h"
#include "workflow/control_panel.h"

#include <QJsonArray>

#include <cmath>

namespace relvo::cli {

namespace {

// Keeps the parsed value only when the coverage flag says its bytes arrived.
template <typename T> std::optional<T> ifKnown(bool known, const T& value)
{
    return known ? std::optional<T>(value) : std::nullopt;
}

QString cell(const std::optional<QString>& text)
{
    return text ? *text : QString::fromLatin1(kUnknownCell);
}

// A reading as the panel rounds it; null when unknown or when the unit sent no number (NaN or infinity).
QJsonValue readingJson(const std::optional<float>& value, QString (*format)(float))
{
    // Formats with the panel's formatter and parses the text back, so the JSON number carries the
    // same rounding the table shows; with "%0.1f", 0.43 becomes "0.4" and then 0.4. A text that
    // does not parse, or parses to a non-finite number, becomes null.
    if (!value)
        return QJsonValue();
    bool ok = false;
    const double shown = format(*value).toDouble(&ok);
    return ok && std::isfinite(shown) ? QJsonValue(shown) : QJsonValue();
}

template <typename T> QJsonValue json(const std::optional<T>& value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

// A non-template overload that is chosen for outlet states, so the state goes into JSON as an int
// number.
QJsonValue json(const std::optional<std::uint8_t>& value)
{
    return value ? QJsonValue(static_cast<int>(*value)) : QJsonValue();
}

} // namespace

std::optional<bool> KnownStatus::singleMeter() const
{
    if (!current2)
        return std::nullopt;
    // Known only when current2 is known. Equal to kSingleMeterMark means one meter; any other
    // value means two.
    return *current2 == kSingleMeterMark;
}

KnownStatus knownStatus(const ControlResult& result)
{
    const StatusView& v = result.status;
    // A negative replyBytes counts as zero bytes.
    const StatusCoverage c = statusCoverage(static_cast<std::size_t>(std::max(result.replyBytes, 0)));
    KnownStatus k;
    k.unitName = ifKnown(c.unitName, v.unitName);
    k.key = ifKnown(c.unitKey, v.key);
    // Presence, name and state of each outlet have their own coverage flags, so an outlet can be
    // partly known.
    for (std::size_t i = 0; i < k.outlets.size(); ++i) {
        k.outlets[i].present = ifKnown(c.outletPresent[i], v.outlets[i].present);
        k.outlets[i].name = ifKnown(c.outletName[i], v.outlets[i].name);
        k.outlets[i].state = ifKnown(c.outletState[i], v.outlets[i].state);
    }
    k.current1 = ifKnown(c.current1, v.current1);
    k.current2 = ifKnown(c.current2, v.current2);
    k.voltage = ifKnown(c.voltage, v.voltage);
    k.power = ifKnown(c.power, v.power);
    k.energy = ifKnown(c.energy, v.energy);
    k.energySince = ifKnown(c.energySince, v.energySince);
    k.delayTime = ifKnown(c.delayTime, v.delayTime);
    k.cycleTime = ifKnown(c.cycleTime, v.cycleTime);
    return k;
}

QString outletCell(const KnownStatus::Outlet& outlet)
{
    // An outlet known to be absent gets an empty cell. When its presence is unknown it falls
    // through to its state.
    if (outlet.present && !*outlet.present)
        return {};
    return outlet.state ? stateCaption(*outlet.state) : QString::fromLatin1(kUnknownCell);
}

QString readingCell(const std::optional<float>& value)
{
    return value ? formatReading(*value) : QString::fromLatin1(kUnknownCell);
}

QString energyCell(const std::optional<float>& value)
{
    return value ? formatEnergy(*value) : QString::fromLatin1(kUnknownCell);
}

QString currentCell(const KnownStatus& status)
{
    const QString first = readingCell(status.current1);
    // Only a known single meter shows one value. An unknown meter 2 gives two values, for example
    // "0.4/-".
    if (status.singleMeter().value_or(false))
        return first;
    return first + QLatin1Char('/') + readingCell(status.current2);
}

QString shortReplyNote(const QString& host, int replyBytes)
{
    // The host goes through printable before it is put in the note.
    return QStringLiteral("note: %1 sent %2 of %3 reply bytes; what they did not carry is shown as unknown")
        .arg(printable(host))
        .arg(replyBytes)
        .arg(kStatusReplyLength);
}

void printStatusTable(const LiveResult& result, const QString& host, CliIo& io)
{
    const KnownStatus k = knownStatus(result.control);
    io.out << "Unit \"" << printable(cell(k.unitName)) << "\" at " << host << ", key "
           << (k.key ? keyHex(*k.key) : QString::fromLatin1(kUnknownCell)) << "\n\n";
    io.out << QStringLiteral("%1  %2  %3\n")
                  .arg(QStringLiteral("OUTLET"), -6)
                  .arg(QStringLiteral("NAME"), -20)
                  .arg(QStringLiteral("STATE"));
    bool any = false;
    for (std::size_t i = 0; i < k.outlets.size(); ++i) {
        const KnownStatus::Outlet& o = k.outlets[i];
        // An outlet the reply did not say is fitted or not is shown, with what is known of it.
        if (o.present && !*o.present)
            continue;
        any = true;
        io.out << QStringLiteral("%1  %2  %3\n")
                      .arg(static_cast<qulonglong>(i + 1), -6)
                      .arg(printable(cell(o.name)), -20)
                      .arg(o.state ? stateCaption(*o.state) : QString::fromLatin1(kUnknownCell));
    }
    if (!any)
        io.out << "(the unit shows no outlets)\n";
    io.out << '\n';
    const auto row = [&io](const QString& label, const QString& value) {
        io.out << label.leftJustified(20) << ' ' << value << '\n';
    };
    // The one-current row appears only when the unit is known to have a single meter. Otherwise
    // both rows are written, with "-" for an unknown meter 2.
    if (k.singleMeter().value_or(false)) {
        row(QString::fromLatin1(kSingleCurrentCaption), readingCell(k.current1));
    } else {
        row(QString::fromLatin1(kFirstCurrentCaption), readingCell(k.current1));
        row(QString::fromLatin1(kSecondCurrentCaption), readingCell(k.current2));
    }
    row(QString::fromLatin1(kVoltageCaption), readingCell(k.voltage));
    row(QString::fromLatin1(kPowerCaption), readingCell(k.power));
    row(QString::fromLatin1(kEnergyCaption),
        energyCell(k.energy) + QStringLiteral("  ") +
            (k.energySince ? printable(QString::fromLatin1(kSincePrefix) + *k.energySince)
                           : QString::fromLatin1(kUnknownCell)));
    const auto seconds = [](const std::optional<int>& value) {
        return value ? QString::number(*value) + QStringLiteral(" Seconds") : QString::fromLatin1(kUnknownCell);
    };
    row(QStringLiteral("Delay Time:"), seconds(k.delayTime));
    row(QStringLiteral("Cycle Time:"), seconds(k.cycleTime));
    // Integer division by 1000: an interval of 2500 ms is shown as 2 s.
    if (result.pollAgain)
        io.out << "\nSome outlets are still changing; ask again in " << result.refreshIntervalMs / 1000 << " s.\n";
}

QJsonObject statusJson(const LiveResult& result, const QString& host, bool added, int index)
{
    const KnownStatus k = knownStatus(result.control);
    QJsonArray outlets;
    for (std::size_t i = 0; i < k.outlets.size(); ++i) {
        const KnownStatus::Outlet& o = k.outlets[i];
        // Caption and transient stay null when the state is unknown.
        const auto look = o.state ? outletStateLook(*o.state) : std::nullopt;
        outlets.append(QJsonObject{
            {QStringLiteral("number"), static_cast<int>(i + 1)},
            {QStringLiteral("name"), json(o.name)},
            {QStringLiteral("present"), json(o.present)},
            {QStringLiteral("state"), json(o.state)},
            {QStringLiteral("caption"), look ? QJsonValue(QString::fromLatin1(look->caption)) : QJsonValue()},
            {QStringLiteral("transient"), o.state ? QJsonValue(isTransientState(*o.state)) : QJsonValue()},
        });
    }
    // When single is true, current2 is written as null, because it then holds the mark rather than
    // a reading. When single is unknown, current2 is also null, since current2 itself is unknown.
    const std::optional<bool> single = k.singleMeter();
    // A listIndex of -1 becomes null: the reply left no entry in the device list.
    return QJsonObject{
        {QStringLiteral("address"), host},
        {QStringLiteral("unit"),
         QJsonObject{{QStringLiteral("name"), json(k.unitName)},
                     {QStringLiteral("key"), k.key ? QJsonValue(keyHex(*k.key)) : QJsonValue()}}},
        {QStringLiteral("outlets"), outlets},
        {QStringLiteral("singleMeter"), json(single)},
        {QStringLiteral("current1"), readingJson(k.current1, formatReading)},
        {QStringLiteral("current2"), single.value_or(false) ? QJsonValue() : readingJson(k.current2, formatReading)},
        {QStringLiteral("voltage"), readingJson(k.voltage, formatReading)},
        {QStringLiteral("power"), readingJson(k.power, formatReading)},
        {QStringLiteral("energy"), readingJson(k.energy, formatEnergy)},
        {QStringLiteral("energySince"), json(k.energySince)},
        {QStringLiteral("delayTime"), json(k.delayTime)},
        {QStringLiteral("cycleTime"), json(k.cycleTime)},
        {QStringLiteral("pollAgain"), result.pollAgain},
        {QStringLiteral("refreshIntervalMs"), result.refreshIntervalMs},
        {QStringLiteral("replyBytes"), result.control.replyBytes},
        {QStringLiteral("addedToList"), added},
        {QStringLiteral("listIndex"), index >= 0 ? QJsonValue(index) : QJsonValue()},
    };
}

} // namespace relvo::cli
