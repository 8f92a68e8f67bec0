#pragma once
// relvo-sim's command line: one or more units, each with its address, model, name, key, users and faults.

#include "sim/simulated_unit.h"

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace relvo {

struct SimCommandLine {
    std::vector<SimUnitOptions> units;
    bool verbose = false; // print each request a unit decodes
    // Each unit's discoveryPort: the port every unit answers discovery on (19191 unless --discovery-port says
    // otherwise), or 0 for a unit given --no-discovery or when --discovery-port is 0.
    bool help = false;
};

class SimUsageError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Parses the words after "relvo-sim". Options before the first --unit describe the first unit; each --unit starts
// the next. Throws SimUsageError naming the offending word.
SimCommandLine parseSimArguments(const QStringList& args);

// The text of relvo-sim --help.
QString simUsage();

} // namespace relvo
