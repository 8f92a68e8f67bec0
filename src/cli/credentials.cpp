/*
 * Turns the command line, the environment, a unit's saved login in the device list and, if needed,
 * a prompt into the user name and password a command logs in with. takeCredentialOptions runs
 * first: it pulls the options out of args and reads a password file or RELVO_PASSWORD into
 * CredentialOptions. resolveCredentials and fleetCredentials then pass those options and a list
 * entry through choose, which applies the precedence, and through credentialsProblem, which checks
 * length. Only resolveCredentials may prompt, so fleet commands call askFleetPassword once
 * beforehand. readHiddenLine shares global terminal state with a SIGINT handler so that echo is
 * restored even when the read is interrupted.
 */
#include "cli/credentials.h"

#include "cli/cli_args.h"
#include "storage/field_text.h"
#include "workflow/device_list_rules.h"

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace relvo::cli {

namespace {

// The longest user name or password a request block and a list entry can carry.
constexpr qsizetype kMaxCredentialLength = sizeof(TDeviceEntry::loginName) - 1;
// Both fields must be the same size for one limit to serve user names and passwords; the limit is
// the field size minus one byte.
static_assert(sizeof(TDeviceEntry::loginName) == sizeof(TDeviceEntry::loginPassword));

// A password file is read this far at most: its first line is all that counts.
constexpr qsizetype kMaxPasswordFileRead = 4096;
// What a typed line may hold at most; the rest of a longer one is read and dropped.
constexpr std::size_t kMaxTypedLine = 1024;

constexpr char kPasswordFileOption[] = "--password-file";

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The first line of the password file, or why it is refused.
std::optional<QString> readPasswordFile(const QString& path, QString& problem)
{
    // encodeName gives the path in the file system's encoding, as ::open needs.
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so a pipe given by mistake cannot keep the command waiting; it is refused below.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem = errnoText(errno);
        return std::nullopt;
    }
    struct stat info {};
    std::optional<QString> line;
    // The checks use fstat on the open descriptor rather than stat on the path, so they apply to
    // the very file that is then read.
    if (::fstat(fd, &info) != 0) {
        problem = errnoText(errno);
    } else if (!S_ISREG(info.st_mode)) {
        problem = QStringLiteral("it is not a regular file");
    } else if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        problem = QStringLiteral("others can read it (mode %1); make it readable by its owner only: chmod 600 %2")
                      .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'))
                      .arg(path);
    } else {
        // The buffer is filled until end of file, an error, or 4096 bytes. A first line longer
        // than that is cut at the buffer's end.
        QByteArray bytes(kMaxPasswordFileRead, '\0');
        qsizetype got = 0;
        for (;;) {
            const ssize_t n = ::read(fd, bytes.data() + got, static_cast<std::size_t>(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                problem = errnoText(errno);
                break;
            }
            got += n;
            // A short read does not mean end of file, so the loop keeps reading until read returns
            // 0 or the buffer is full.
            if (n == 0 || got == bytes.size())
                break;
        }
        if (problem.isEmpty()) {
            bytes.truncate(got);
            if (bytes.isEmpty()) {
                problem = QStringLiteral("it is empty");
            } else {
                // With no newline, the whole content is the line. "secret\r\nmore" gives "secret".
                // A file that starts with a newline gives an empty password, which this function
                // does not refuse.
                QByteArray first = bytes.left(bytes.indexOf('\n') < 0 ? bytes.size() : bytes.indexOf('\n'));
                if (first.endsWith('\r'))
                    first.chop(1);
                line = QString::fromUtf8(first);
            }
        }
    }
    ::close(fd);
    return line;
}

// The saved login of an entry: its user name and password, when it has a user name.
struct SavedLogin {
    QString name;
    QString password;
};
// A null entry or an empty saved name gives nothing; a saved password may still be empty.
std::optional<SavedLogin> savedLoginOf(const TDeviceEntry* entry)
{
    if (!entry)
        return std::nullopt;
    const QString name = fieldText(entry->loginName);
    if (name.isEmpty())
        return std::nullopt;
    return SavedLogin{name, fieldText(entry->loginPassword)};
}

// The rule for one unit, without a prompt: the user name, and the password when one applies.
struct Choice {
    std::optional<QString> name;
    std::optional<QString> password;
};
// -u always wins for the name. A saved password applies only when the chosen name equals the saved
// one. For example, with -u admin and a saved login operator/xyz, the result is admin with no
// password; without -u, it is operator/xyz. A password that was given always wins.
Choice choose(const CredentialOptions& given, const TDeviceEntry* entry)
{
    const std::optional<SavedLogin> saved = savedLoginOf(entry);
    Choice c;
    c.name = given.loginName ? given.loginName : saved ? std::optional(saved->name) : std::nullopt;
    if (given.loginPassword)
        c.password = given.loginPassword;
    else if (saved && c.name && *c.name == saved->name)
        c.password = saved->password;
    return c;
}

QString noUserText()
{
    return QStringLiteral("no user name: give -u NAME (and the password: %1 FILE, %2 or -p PASSWORD) or save a "
                          "login in the device list")
        .arg(QLatin1String(kPasswordFileOption), QLatin1String(kPasswordVariable));
}

QString noPasswordText(const QString& user)
{
    return QStringLiteral("no saved password for user \"%1\": give %2 FILE or %3 (or -p PASSWORD, which others can "
                          "see in the process list)")
        .arg(user, QLatin1String(kPasswordFileOption), QLatin1String(kPasswordVariable));
}

// The checks every login gets before anything is sent.
std::optional<QString> credentialsProblem(const Credentials& c)
{
    if (c.loginName.isEmpty())
        return QStringLiteral("the user name is empty");
    // Lengths are counted in UTF-8 bytes, so a character such as "é" uses two of the allowed
    // bytes.
    if (c.loginName.toUtf8().size() > kMaxCredentialLength || c.loginPassword.toUtf8().size() > kMaxCredentialLength)
        return QStringLiteral("a user name or password holds at most %1 characters").arg(kMaxCredentialLength);
    return std::nullopt;
}

// The terminal settings a hidden read changed, put back by the Ctrl-C handler as well.
struct termios gSavedTerminal {};
// -1 means no hidden read is active, so the handler leaves the terminal alone.
std::atomic<int> gTerminalFd{-1};
struct sigaction gPreviousInterrupt {};

// Restores the terminal, reinstates the previous SIGINT disposition and raises the signal again,
// so the process then ends or reacts as it would have without this handler.
void restoreTerminalOnInterrupt(int signal)
{
    const int fd = gTerminalFd.load();
    if (fd >= 0)
        ::tcsetattr(fd, TCSAFLUSH, &gSavedTerminal);
    ::sigaction(signal, &gPreviousInterrupt, nullptr);
    ::raise(signal);
}

} // namespace

// -p excludes --password-file and bypasses the environment. The file is used when -p is absent,
// and RELVO_PASSWORD only when neither option is given. passwordSource records which one supplied
// the password.
bool takeCredentialOptions(QStringList& args, CredentialOptions& options, CliIo& io, const char* command)
{
    std::optional<QString> file;
    if (!takeOptionValue(args, {"-u", "--user"}, options.loginName, io, command) ||
        !takeOptionValue(args, {"-p", "--password"}, options.loginPassword, io, command) ||
        !takeOptionValue(args, {kPasswordFileOption}, file, io, command))
        return false;
    if (options.loginPassword) {
        options.passwordSource = QStringLiteral("-p");
        if (file) {
            optionError(io, command,
                        QStringLiteral("give the password with -p or with %1, not both")
                            .arg(QLatin1String(kPasswordFileOption)));
            return false;
        }
        return true;
    }
    if (file) {
        if (file->isEmpty()) {
            optionError(io, command,
                        QStringLiteral("%1: the file name is empty").arg(QLatin1String(kPasswordFileOption)));
            return false;
        }
        QString problem;
        options.loginPassword = readPasswordFile(*file, problem);
        if (!options.loginPassword) {
            optionError(io, command,
                        QStringLiteral("%1 %2: %3").arg(QLatin1String(kPasswordFileOption), *file, problem));
            return false;
        }
        options.passwordSource = QStringLiteral("%1 %2").arg(QLatin1String(kPasswordFileOption), *file);
        return true;
    }
    // IsSet is true for an empty value too, so RELVO_PASSWORD="" gives an empty password rather
    // than none.
    if (qEnvironmentVariableIsSet(kPasswordVariable)) {
        options.loginPassword = qEnvironmentVariable(kPasswordVariable);
        options.passwordSource = QLatin1String(kPasswordVariable);
    }
    return true;
}

std::optional<Credentials> resolveCredentials(const CredentialOptions& given, const DeviceListStore* list,
                                              const QString& host, CliIo& io, const char* command)
{
    // Without a list, or when no entry has this address, a null entry is passed on, and only the
    // options and the prompt can supply credentials.
    const int index = list ? findEntryByAddress(*list, host) : -1;
    return resolveCredentials(given, index >= 0 ? &list->at(index) : nullptr, host, io, command);
}

std::optional<Credentials> resolveCredentials(const CredentialOptions& given, const TDeviceEntry* entry,
                                              const QString& host, CliIo& io, const char* command)
{
    Choice c = choose(given, entry);
    if (!c.name) {
        unitFail(io, command, host, noUserText());
        return std::nullopt;
    }
    // The prompt is used only when choose found no password. If it returns nothing, as at end of
    // input, the unit fails below with the no-password message.
    if (!c.password && io.askPassword)
        c.password = io.askPassword(QStringLiteral("Password for %1 at %2: ").arg(*c.name, host));
    if (!c.password) {
        unitFail(io, command, host, noPasswordText(*c.name));
        return std::nullopt;
    }
    const Credentials chosen{*c.name, *c.password};
    if (const auto problem = credentialsProblem(chosen)) {
        unitFail(io, command, host, *problem);
        return std::nullopt;
    }
    return chosen;
}

std::optional<Credentials> fleetCredentials(const CredentialOptions& given, const TDeviceEntry& entry,
                                            QString& skipReason)
{
    // The same rule as resolveCredentials, but the reason goes into skipReason instead of a
    // failure line, and there is never a prompt.
    const Choice c = choose(given, &entry);
    if (!c.name) {
        skipReason = QStringLiteral("no saved credentials");
        return std::nullopt;
    }
    if (!c.password) {
        skipReason = QStringLiteral("no saved password for user \"%1\"").arg(*c.name);
        return std::nullopt;
    }
    const Credentials chosen{*c.name, *c.password};
    if (const auto problem = credentialsProblem(chosen)) {
        skipReason = *problem;
        return std::nullopt;
    }
    return chosen;
}

bool askFleetPassword(CredentialOptions& given, CliIo& io, const char* command)
{
    // Does nothing and succeeds unless -u was given without a password and a prompt exists. The
    // answer is stored in given, so choose uses it for every entry.
    if (!given.loginName || given.loginPassword || !io.askPassword)
        return true;
    given.loginPassword = io.askPassword(QStringLiteral("Password for %1: ").arg(*given.loginName));
    if (!given.loginPassword) {
        fail(io, QStringLiteral("%1: no password for user \"%2\"").arg(QLatin1String(command), *given.loginName));
        return false;
    }
    return true;
}

std::optional<QString> readHiddenLine(int inFd, int outFd, const QString& prompt)
{
    const QByteArray text = prompt.toUtf8();
    // The prompt is written before echo is turned off; a failed write is ignored.
    [[maybe_unused]] const ssize_t written = ::write(outFd, text.constData(), static_cast<std::size_t>(text.size()));

    struct termios hidden {};
    // If tcgetattr fails, inFd is treated as no terminal, and the line is read with its settings
    // and SIGINT left untouched.
    const bool terminal = ::tcgetattr(inFd, &gSavedTerminal) == 0;
    if (terminal) {
        hidden = gSavedTerminal;
        // ECHO is turned off but ECHONL is kept on, so the Enter key still moves the cursor to a
        // new line.
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        hidden.c_lflag |= ECHONL;
        struct sigaction restore {};
        restore.sa_handler = restoreTerminalOnInterrupt;
        sigemptyset(&restore.sa_mask);
        // The descriptor is published before the handler is installed and the settings change, so
        // a Ctrl-C at any point after that restores the saved settings.
        gTerminalFd = inFd;
        ::sigaction(SIGINT, &restore, &gPreviousInterrupt);
        ::tcsetattr(inFd, TCSAFLUSH, &hidden);
    }
    std::string line;
    bool ended = false;
    for (;;) {
        char c = 0;
        // Reading one byte at a time consumes nothing beyond the newline from inFd.
        const ssize_t n = ::read(inFd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // End of input or an error gives nothing only if no byte was read; a partial line such
            // as "abc" without a newline is still returned.
            ended = line.empty();
            break;
        }
        if (c == '\n')
            break;
        // Bytes past the 1024 limit are read up to the newline and dropped, so none of them is
        // left for the next read.
        if (line.size() < kMaxTypedLine)
            line.push_back(c);
    }
    if (terminal) {
        ::tcsetattr(inFd, TCSAFLUSH, &gSavedTerminal);
        gTerminalFd = -1;
        ::sigaction(SIGINT, &gPreviousInterrupt, nullptr);
    }
    if (ended)
        return std::nullopt;
    // Removes a trailing carriage return, as a terminal in raw or CRLF mode may send one.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace relvo::cli
