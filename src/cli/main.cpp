// relvoctl: configuration files and Relvo units from the command line.
#include "cli/commands.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Relvo Setup"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    relvo::cli::CliIo io{out, err, ::isatty(STDERR_FILENO) == 1, {}};
    const int status = relvo::cli::runRelvoctl(app.arguments().mid(1), io);
    out.flush();
    err.flush();
    return status;
}
