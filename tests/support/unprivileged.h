#pragma once
// Permission cases that must run wherever the suite runs: file permissions do not bind the superuser, so when the
// tests run as root (as on CI machines) such a case runs in a forked child that has dropped to an unprivileged
// user, and every failure or skip the child records is reported in the case itself.

#include <QString>

#include <functional>

namespace relvo::test {

// Runs body as an unprivileged user. Not root: here, as it is. Root: in a child process that has given up every
// group and taken the uid and gid of "nobody" (65534 when there is no such account), after folder (and what it
// holds) has been handed to that user so that body can make and change files in it; body's failures and skips
// are reported here, as is a child that crashes, cannot drop its privileges or does not end within timeoutMs.
void runUnprivileged(const QString& folder, const std::function<void()>& body, int timeoutMs = 60000);

// True when this process is the superuser (permissions do not bind it).
bool runningAsRoot();

} // namespace relvo::test
