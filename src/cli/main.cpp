// relvoctl: configuration files and Relvo units from the command line.
#include "cli/commands.h"
#include "cli/credentials.h"

#include <QCoreApplication>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The password prompt goes to the terminal itself, so it shows even when stderr is redirected.
std::optional<QString> askOnTerminal(const QString& prompt)
{
    const int tty = ::open("/dev/tty", O_WRONLY | O_CLOEXEC);
    const std::optional<QString> line =
        relvo::cli::readHiddenLine(STDIN_FILENO, tty >= 0 ? tty : STDERR_FILENO, prompt);
    if (tty >= 0)
        ::close(tty);
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Relvo Setup"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    relvo::cli::CliIo io{out, err, ::isatty(STDERR_FILENO) == 1, {}};
    io.outAppendsToData = relvo::cli::isFileWithData(STDOUT_FILENO);
    if (::isatty(STDIN_FILENO) == 1)
        io.askPassword = askOnTerminal;
    const int status = relvo::cli::runRelvoctl(app.arguments().mid(1), io);
    out.flush();
    err.flush();
    return status;
}
