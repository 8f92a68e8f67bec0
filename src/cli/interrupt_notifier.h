#pragma once
// InterruptNotifier: turns Ctrl-C (SIGINT) into a Qt signal on the event loop, so a command that runs until it is
// interrupted (status --watch) ends cleanly, its last line whole and its trace written, instead of dying mid-way.
// The signal handler only writes one byte to a socket pair; a QSocketNotifier on the other end wakes the loop.
// One may be armed at a time; the disposition SIGINT had before is restored when the first interrupt is
// delivered (a second Ctrl-C then acts as usual) and on destruction.

#include <QObject>
#include <QString>

#include <csignal>

class QSocketNotifier;

namespace relvo::cli {

class InterruptNotifier : public QObject {
    Q_OBJECT
public:
    explicit InterruptNotifier(QObject* parent = nullptr);
    ~InterruptNotifier() override;
    InterruptNotifier(const InterruptNotifier&) = delete;
    InterruptNotifier& operator=(const InterruptNotifier&) = delete;

    // False when the socket pair or the handler could not be set up; errorText() says why.
    bool isArmed() const { return armed_; }
    QString errorText() const { return error_; }

signals:
    void interrupted();

private:
    static void onSignal(int);
    void onReadable();
    void restoreHandler();

    int fds_[2] = {-1, -1};
    struct sigaction previous_ {};
    bool handlerInstalled_ = false;
    bool armed_ = false;
    QString error_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace relvo::cli
