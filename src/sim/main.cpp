// relvo-sim: one or more simulated Relvo units for development and tests.
#include "model/text_field.h"
#include "protocol/protocol_constants.h"
#include "sim/sim_options.h"
#include "sim/simulated_unit.h"

#include <QCoreApplication>
#include <QTextStream>

#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    relvo::SimCommandLine line;
    try {
        // mid(1) drops the program name.
        line = relvo::parseSimArguments(app.arguments().mid(1));
    } catch (const relvo::SimUsageError& e) {
        err << "relvo-sim: " << e.what() << Qt::endl;
        // Exit code 2 means bad arguments.
        return 2;
    }
    if (line.help) {
        out << relvo::simUsage();
        return 0;
    }

    std::vector<std::unique_ptr<relvo::SimulatedUnit>> units;
    for (const relvo::SimUnitOptions& options : line.units) {
        auto unit = std::make_unique<relvo::SimulatedUnit>(options);
        if (!unit->start()) {
            err << "relvo-sim: " << unit->errorText() << Qt::endl;
            // Exit code 1 means a unit could not start; units already started are destroyed when
            // main returns.
            return 1;
        }
        const QString name = QString::fromStdString(relvo::textOf(unit->configuration().device.deviceName));
        out << "relvo-sim: unit \"" << name << "\" listening on " << unit->address() << ':' << unit->port();
        if (options.discoveryPort != 0)
            out << ", discovery on UDP " << options.discoveryPort;
        out << Qt::endl;
        if (line.verbose) {
            // The unit is the context object, so the connection ends when the unit is destroyed;
            // out lives until main returns.
            QObject::connect(unit.get(), &relvo::SimulatedUnit::requestLogged, unit.get(),
                             [&out, address = unit->address()](const relvo::SimLogEntry& e) {
                                 out << address << ": " << QChar(e.command) << " selector " << e.selector << " index "
                                     << e.index << " user \"" << e.user << "\" payload " << e.payloadLength << Qt::endl;
                             });
        }
        units.push_back(std::move(unit));
    }
    // One event loop serves every unit until the process is stopped.
    return QCoreApplication::exec();
}
