/*
 * Runs a test body under an unprivileged account when the suite runs as root. runUnprivileged
 * hands the folder to that account and forks. The child drops its groups, gid and uid, runs the
 * body with GoogleTest's results intercepted, and streams them back through a pipe as a count
 * followed by ChildResult records before leaving with _exit. The parent reads the pipe until the
 * child closes it or the time runs out, kills a child that overran and reaps it. It then replays
 * each failure in the case, and all the child's skips as one skip. Without root the body simply
 * runs in place.
 */
#include "support/unprivileged.h"

#include <QByteArray>
#include <QDataStream>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <vector>

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace relvo::test {

namespace {

// The ids of the account cases run under when the suite runs as root.
struct Account {
    uid_t uid;
    gid_t gid;
};

// The account is looked up by name on each call; the fallback gives uid and gid the same number.
Account unprivilegedAccount()
{
    constexpr uid_t kNoAccountId = 65534; // what "nobody" is on Debian, used when the account is missing
    if (const passwd* pw = ::getpwnam("nobody"))
        return {pw->pw_uid, pw->pw_gid};
    return {kNoAccountId, kNoAccountId};
}

// Hands folder and everything in it to the account; false (with the reason) when a part cannot be handed over.
bool handOver(const QString& folder, const Account& to, QString& problem)
{
    // The folder itself comes first, then every entry below it, hidden and system ones included,
    // all gathered before any ownership changes.
    QStringList paths{folder};
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    // lchown changes a symbolic link itself, not what it points to, so a link leading out of the
    // folder hands nothing outside over. The first path that fails stops the loop, and the paths
    // before it stay handed over.
    for (const QString& path : paths)
        if (::lchown(QFile::encodeName(path).constData(), to.uid, to.gid) != 0) {
            problem = QStringLiteral("cannot hand %1 to uid %2: %3")
                          .arg(path)
                          .arg(to.uid)
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    return true;
}

// One result of the child, as it travels through the pipe.
struct ChildResult {
    // type holds a TestPartResult::Type as an int so it can go through QDataStream; the default is
    // a fatal failure.
    int type = ::testing::TestPartResult::kFatalFailure;
    QString file;
    int line = -1;
    QString message;
};

// The field order here must match operator>> below, since the stream carries no field names.
QDataStream& operator<<(QDataStream& out, const ChildResult& r)
{
    return out << r.type << r.file << r.line << r.message;
}

QDataStream& operator>>(QDataStream& in, ChildResult& r)
{
    return in >> r.type >> r.file >> r.line >> r.message;
}

// A pipe write may take fewer bytes than asked, so this loops until all are written; EINTR
// retries, and any other error or a zero-byte write gives false.
bool writeAllTo(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The child's side: drop to the account, run body with its results caught, send them, and end without running
// any of the parent's clean-ups (exit handlers, destructors of the copied test objects).
[[noreturn]] void runInChild(int fd, const QString& folder, const Account& account, const std::function<void()>& body)
{
    // Holds either the one problem that stopped the drop, or everything body reported.
    std::vector<ChildResult> results;
    const auto problem = [&results](const QString& text) {
        results.push_back({::testing::TestPartResult::kFatalFailure, {}, -1, text});
    };
    // setgroups and setgid must come before setuid, because once the uid is dropped the process
    // may no longer change its groups or gid. If any of the three fails, a fatal failure is
    // recorded and body does not run.
    if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0) {
        problem(QStringLiteral("could not drop to uid %1 gid %2: %3")
                    .arg(account.uid)
                    .arg(account.gid)
                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
    } else if (::geteuid() == 0 || ::setuid(0) == 0) {
        // Reached when the drop seemed to work but the effective uid is still 0 or setuid(0) can
        // regain root; in both cases body must not run.
        problem(QStringLiteral("the child is still privileged after dropping to uid %1").arg(account.uid));
    } else if (::access(QFile::encodeName(folder).constData(), R_OK | W_OK | X_OK) != 0) {
        // access checks with the real ids, which are now the account's, so this tests whether the
        // handed-over folder can really be used; every parent folder must be searchable as well.
        problem(QStringLiteral("uid %1 cannot use %2 (is TMPDIR inside a folder only root may enter?): %3")
                    .arg(account.uid)
                    .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    } else {
        ::testing::TestPartResultArray caught;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &caught);
            // While the reporter is in scope, every assertion body makes on this thread goes into
            // caught rather than into the result this forked copy took from the parent. Exceptions
            // are turned into failures so they are caught there too.
            try {
                body();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the case threw " << e.what();
            } catch (...) {
                ADD_FAILURE() << "the case threw something that is no std::exception";
            }
        }
        // Every intercepted part is copied, successes and skips included, and a missing file name
        // is sent as empty text.
        for (int i = 0; i < caught.size(); ++i) {
            const ::testing::TestPartResult& r = caught.GetTestPartResult(i);
            results.push_back({static_cast<int>(r.type()), QString::fromUtf8(r.file_name() ? r.file_name() : ""),
                               r.line_number(), QString::fromUtf8(r.message())});
        }
    }
    // The report is a quint32 count followed by that many records, in the order the parent
    // decodes. The child then leaves through _exit with 0 when the whole report was written and 3
    // otherwise.
    QByteArray report;
    {
        QDataStream out(&report, QIODevice::WriteOnly);
        out << static_cast<quint32>(results.size());
        for (const ChildResult& r : results)
            out << r;
    }
    ::_exit(writeAllTo(fd, report) ? 0 : 3);
}

// Everything the child writes until it closes the pipe, within timeoutMs; false when the time ran out.
bool readReport(int fd, int timeoutMs, QByteArray& report)
{
    // One deadline covers all the reads, and each poll waits only for the time that is left: with
    // 60000 ms and 59000 already spent, it waits at most 1000 ms more.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        // poll returning 0 means the time ran out with nothing to read.
        if (ready == 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 is end of file, which comes once every write end is closed; the parent has
        // closed its own write end before reading, so this marks the child's end.
        if (n <= 0)
            return true;
        report.append(buffer, n);
    }
}

} // namespace

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

void runUnprivileged(const QString& folder, const std::function<void()>& body, int timeoutMs)
{
    // Without root, permissions already bind this process, so body runs here and its assertions
    // report directly.
    if (!runningAsRoot()) {
        body();
        return;
    }
    const Account account = unprivilegedAccount();
    QString problem;
    // If the folder cannot be handed over, the case fails without forking and body never runs.
    if (!handOver(folder, account, problem)) {
        ADD_FAILURE() << problem.toStdString();
        return;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe for the unprivileged child: " << std::strerror(errno);
        return;
    }
    // Buffered output is flushed before the fork so that unflushed text is not left in the buffers
    // of both processes.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "could not fork the unprivileged child: " << std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    // runInChild never returns, so the child never reaches the parent's code below.
    if (child == 0) {
        ::close(fds[0]);
        runInChild(fds[1], folder, account, body);
    }
    ::close(fds[1]);
    QByteArray report;
    // The parent's write end is closed above, so end of file arrives when the child exits or
    // closes its end.
    const bool ended = readReport(fds[0], timeoutMs, report);
    ::close(fds[0]);
    // A child that overran is killed, and its partial report is still decoded below. Its exit
    // status and a cut-short report are not judged, since the kill caused them.
    if (!ended) {
        ::kill(child, SIGKILL);
        ADD_FAILURE() << "the unprivileged child did not end within " << timeoutMs << " ms";
    }
    int status = 0;
    // waitpid retries on EINTR and reaps the child on every path, killed or not.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (ended && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        if (WIFSIGNALED(status))
            ADD_FAILURE() << "the unprivileged child died of signal " << WTERMSIG(status);
        else
            ADD_FAILURE() << "the unprivileged child ended with status " << WEXITSTATUS(status);
    }

    // Decoding stops once the stream reports an error; the record being read at that moment is
    // still kept.
    QDataStream in(report);
    quint32 count = 0;
    in >> count;
    std::vector<ChildResult> results;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        ChildResult r;
        in >> r;
        results.push_back(r);
    }
    if (ended && in.status() != QDataStream::Ok)
        ADD_FAILURE() << "the unprivileged child's report is cut short";
    // All the child's skips are joined into one message. The case is skipped only after every
    // failure has been added, and a case with a failure ends as failed.
    QString skipped;
    for (const ChildResult& r : results) {
        const std::string file = r.file.toStdString();
        // Each replayed failure names the uid it ran under, such as "as uid 65534: " for the
        // fallback account.
        const std::string where = QStringLiteral("as uid %1: ").arg(account.uid).toStdString();
        switch (r.type) {
        case ::testing::TestPartResult::kSuccess:
            break;
        case ::testing::TestPartResult::kSkip:
            skipped += r.message;
            break;
        // Fatal and nonfatal failures alike are replayed as nonfatal ADD_FAILUREs, at the child's
        // file and line when it sent one.
        default:
            if (file.empty())
                ADD_FAILURE() << where << r.message.toStdString();
            else
                ADD_FAILURE_AT(file.c_str(), r.line) << where << r.message.toStdString();
            break;
        }
    }
    // GTEST_SKIP only returns from this function, so the calling case goes on after it.
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.toStdString();
}

} // namespace relvo::test
