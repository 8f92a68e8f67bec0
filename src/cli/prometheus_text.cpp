/*
 * Builds the Prometheus text of a fleet. prometheusText first writes relvo_up for every unit, then
 * walks the table from families(): for each family it writes the HELP and TYPE header once, then
 * the samples its lambda draws from each unit that is up. Every sample's labels begin with the
 * unit's name and address, escaped by prometheusLabelValue, and the family's own labels follow
 * after a comma. Values come from prometheusValue, which keeps NaN and the infinities in the
 * spelling Prometheus reads.
 */
#include "cli/prometheus_text.h"

#include "workflow/control_panel.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <functional>

namespace relvo::cli {

namespace {

// One metric family: name and type go straight into the header, and samples returns an empty list
// for a field the reply left unknown, so that field has no sample line.
struct Family {
    const char* name;
    const char* type;
    QString help;
    // The samples of one unit that is up: label text (without the unit's labels) and value.
    std::function<std::vector<std::pair<QString, QString>>(const KnownStatus&)> samples;
};

// HELP text: backslash and line feed escaped.
QString helpText(const QString& text)
{
    // Backslash must be doubled before line feeds become "\n", or the backslash of "\n" would be
    // doubled too.
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return out;
}

// Walks codes upward from 0 and stops at the first code outletStateLook has no look for. If codes
// 0 to 3 have looks and 4 has none, the help names only 0 to 3.
QString stateCodesHelp()
{
    QStringList codes;
    for (int code = 0; code <= 0xff; ++code) {
        const auto look = outletStateLook(static_cast<std::uint8_t>(code));
        if (!look)
            break;
        codes << QStringLiteral("%1 %2").arg(code).arg(QLatin1String(look->caption));
    }
    return QStringLiteral("State code of an outlet the unit has: ") + codes.join(QStringLiteral(", "));
}

// Gives a single sample with empty label text, so prometheusText adds no comma after the unit's
// labels.
std::vector<std::pair<QString, QString>> one(const std::optional<float>& value)
{
    if (!value)
        return {};
    return {{QString(), prometheusValue(*value)}};
}

const std::vector<Family>& families()
{
    // A function-local static, so it is built on the first call; stateCodesHelp runs only then.
    static const std::vector<Family> all = {
        {"relvo_outlet_state", "gauge", stateCodesHelp(),
         [](const KnownStatus& s) {
             std::vector<std::pair<QString, QString>> out;
             for (std::size_t i = 0; i < s.outlets.size(); ++i) {
                 const KnownStatus::Outlet& o = s.outlets[i];
                 // An outlet gets a sample only when it is known to be fitted and its state is
                 // known. The label is the index plus one, so outlets[0] is outlet="1".
                 if (o.present.value_or(false) && o.state)
                     out.emplace_back(QStringLiteral("outlet=\"%1\"").arg(i + 1), QString::number(*o.state));
             }
             return out;
         }},
        {"relvo_current_amperes", "gauge", QStringLiteral("Current of a meter in amperes (meter 2: outlets 5-8)"),
         [](const KnownStatus& s) {
             std::vector<std::pair<QString, QString>> out;
             if (s.current1)
                 out.emplace_back(QStringLiteral("meter=\"1\""), prometheusValue(*s.current1));
             // Meter 2 gets a sample only when singleMeter is known to be false; a current2 equal
             // to the single-meter mark is not a reading.
             if (s.current2 && !s.singleMeter().value_or(true))
                 out.emplace_back(QStringLiteral("meter=\"2\""), prometheusValue(*s.current2));
             return out;
         }},
        {"relvo_voltage_volts", "gauge", QStringLiteral("Voltage in volts"),
         [](const KnownStatus& s) { return one(s.voltage); }},
        {"relvo_power_watts", "gauge", QStringLiteral("Power in watts"),
         [](const KnownStatus& s) { return one(s.power); }},
        {"relvo_energy_kwh_total", "counter",
         QStringLiteral("Energy used since the unit's count was last reset, in kilowatt hours"),
         [](const KnownStatus& s) { return one(s.energy); }},
    };
    return all;
}

void header(QString& out, const char* name, const char* type, const QString& help)
{
    // %1 appears twice because both the HELP line and the TYPE line name the family.
    out += QStringLiteral("# HELP %1 %2\n# TYPE %1 %3\n").arg(QLatin1String(name), helpText(help), QLatin1String(type));
}

} // namespace

QString prometheusLabelValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    // Escapes one character at a time; the reserve is only a lower bound, since each escape adds a
    // character.
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

QString prometheusValue(float value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
    // std::to_chars without a format gives the shortest text that reads back as the same float; 32
    // bytes hold any such text.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return QString::fromLatin1(digits, end - digits);
}

QString prometheusText(const std::vector<MetricsUnit>& units)
{
    QString out;
    const auto unitLabels = [](const MetricsUnit& u) {
        return QStringLiteral("unit=\"%1\",address=\"%2\"")
            .arg(prometheusLabelValue(u.name), prometheusLabelValue(u.address));
    };
    // relvo_up is the only family that gets a line for a unit that is down; the families below
    // skip such units.
    header(out, "relvo_up", "gauge", QStringLiteral("1 when the unit answered the status query, 0 when it did not"));
    for (const MetricsUnit& u : units)
        out += QStringLiteral("relvo_up{%1} %2\n")
                   .arg(unitLabels(u), u.status ? QStringLiteral("1") : QStringLiteral("0"));
    for (const Family& f : families()) {
        header(out, f.name, f.type, f.help);
        for (const MetricsUnit& u : units) {
            if (!u.status)
                continue;
            // With family labels the line reads, for example,
            // relvo_current_amperes{unit="a",address="h",meter="1"} 0.4.
            for (const auto& [labels, value] : f.samples(*u.status))
                out += QStringLiteral("%1{%2%3} %4\n")
                           .arg(QLatin1String(f.name), unitLabels(u),
                                labels.isEmpty() ? QString() : QLatin1Char(',') + labels, value);
        }
    }
    return out;
}

} // namespace relvo::cli
