/*
 * Turns SIGINT into a Qt signal through a socket pair. The constructor makes a non-blocking pair,
 * watches its read end with a QSocketNotifier, publishes the write end in g_writeFd and installs
 * onSignal. onSignal only writes one byte. onReadable drains the pair, puts back the old
 * disposition and emits interrupted() once. The destructor undoes whichever of these steps took
 * place.
 */
#include "cli/interrupt_notifier.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace relvo::cli {

namespace {

// The write end of the armed notifier's socket pair, read by the signal handler; -1 while none is armed.
std::atomic<int> g_writeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may only touch lock-free atomics");

} // namespace

void InterruptNotifier::onSignal(int)
{
    // write() may change errno under the code the signal interrupted, so errno is put back before
    // returning.
    const int savedErrno = errno;
    const int fd = g_writeFd.load();
    if (fd >= 0) {
        const char byte = 1;
        // Non-blocking: when the pair is full an interrupt is already waiting to be read.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

InterruptNotifier::InterruptNotifier(QObject* parent) : QObject(parent)
{
    // There is one global write end, so only one notifier can own it; a second one stays unarmed
    // with an error.
    if (g_writeFd.load() >= 0) {
        error_ = QStringLiteral("another interrupt notifier is armed");
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds_) != 0) {
        error_ = QStringLiteral("cannot make a socket pair: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        fds_[0] = fds_[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &InterruptNotifier::onReadable);
    g_writeFd.store(fds_[1]);

    struct sigaction action {};
    action.sa_handler = &InterruptNotifier::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, &previous_) != 0) {
        error_ = QStringLiteral("cannot catch Ctrl-C: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    handlerInstalled_ = true;
    armed_ = true;
}

InterruptNotifier::~InterruptNotifier()
{
    restoreHandler();
    if (notifier_)
        notifier_->setEnabled(false);
    // The global is cleared only while it still holds this object's write end, so destroying a
    // notifier that never armed leaves an armed one alone.
    int expected = fds_[1];
    if (expected >= 0)
        g_writeFd.compare_exchange_strong(expected, -1);
    for (int& fd : fds_)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

void InterruptNotifier::restoreHandler()
{
    if (handlerInstalled_) {
        ::sigaction(SIGINT, &previous_, nullptr);
        handlerInstalled_ = false;
    }
}

void InterruptNotifier::onReadable()
{
    char bytes[64];
    // Reads until the non-blocking socket is empty, so bytes from repeated presses cannot wake the
    // notifier again; armed_ then lets only the first wakeup emit.
    while (::read(fds_[0], bytes, sizeof bytes) > 0) {
    }
    if (!armed_)
        return;
    armed_ = false;
    restoreHandler();
    emit interrupted();
}

} // namespace relvo::cli
