#pragma once
// The Prometheus text exposition format of a fleet's status, as a node exporter's textfile collector reads it:
// each metric family once with its HELP and TYPE lines, then its samples, every sample labelled with the unit's
// name and address.

#include "cli/status_text.h"

#include <QString>

#include <optional>
#include <vector>

namespace relvo::cli {

// One unit as the metrics show it: up with its status, or down (status empty).
struct MetricsUnit {
    QString name;
    QString address;
    std::optional<KnownStatus> status;
};

// A label value between its double quotes: backslash, double quote and line feed escaped.
QString prometheusLabelValue(const QString& value);
// A sample value: the shortest decimal that reads back as the same single, or NaN, +Inf, -Inf.
QString prometheusValue(float value);

// relvo_up, relvo_outlet_state, relvo_current_amperes, relvo_voltage_volts, relvo_power_watts and
// relvo_energy_kwh_total of every unit, in that order. A field the unit did not report (a short reply, an outlet it
// does not have, meter 2 of a single-meter unit) has no sample.
QString prometheusText(const std::vector<MetricsUnit>& units);

} // namespace relvo::cli
