#pragma once
// What the relvoctl tests share: running a command in-process with its output captured, reading that output,
// and making and reading device list files.

#include "cli/commands.h"
#include "gui/support/qt_printers.h"
#include "model/text_field.h"
#include "storage/device_list.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace relvo::test {

// What one relvoctl run gave: its exit status, standard output and standard error.
struct CommandRun {
    int status;
    QString out;
    QString err;
};

// A command's streams writing to two strings, for calling the command helpers directly.
struct CapturedIo {
    QString out;
    QString err;
    QTextStream outStream{&out};
    QTextStream errStream{&err};
    cli::CliIo io{outStream, errStream, false, {}};

    // Everything written to stderr so far.
    const QString& errText()
    {
        errStream.flush();
        return err;
    }
};

// Runs relvoctl with args (the words after "relvoctl") on captured streams; listFile is the window's list the
// command falls back to (empty: the default one), terminal whether stderr counts as a terminal.
inline CommandRun runRelvoctlCaptured(const QStringList& args, const QString& listFile = {}, bool terminal = false)
{
    CapturedIo captured;
    captured.io.errIsTerminal = terminal;
    captured.io.listFile = listFile;
    const int status = cli::runRelvoctl(args, captured.io);
    captured.outStream.flush();
    return {status, captured.out, captured.errText()};
}

// The same with the streams set up by setUp first (a password prompt, standard output appending to a file).
inline CommandRun runRelvoctlWith(const QStringList& args, const std::function<void(cli::CliIo&)>& setUp,
                                  const QString& listFile = {})
{
    CapturedIo captured;
    captured.io.listFile = listFile;
    setUp(captured.io);
    const int status = cli::runRelvoctl(args, captured.io);
    captured.outStream.flush();
    return {status, captured.out, captured.errText()};
}

// Sets an environment variable for as long as it lives, and puts back what was there before.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name))
    {
        if (had_)
            before_ = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (had_)
            qputenv(name_, before_);
        else
            qunsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray before_;
};

// Standard output parsed as one JSON object; a parse error fails the test.
inline QJsonObject jsonOf(const CommandRun& r)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    return doc.object();
}

// One line on stderr that names the command, nothing on stdout, and the exit status when given.
inline void expectOneErrorLine(const CommandRun& r, const char* command, std::optional<int> status = std::nullopt)
{
    if (status) {
        EXPECT_EQ(r.status, *status) << r.err.toStdString();
    }
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("relvoctl: %1: ").arg(QLatin1String(command)))) << r.err.toStdString();
}

// A list entry with this key (all zero: none, as in an entry made by hand), name, address and saved credentials
// (none when user is empty).
inline TDeviceEntry listEntry(const UnitKey& key, const char* name, const char* address, const char* user = "",
                              const char* password = "")
{
    TDeviceEntry e = zeroEntry();
    setUnitKey(e, key);
    setText(e.unitName, name);
    setText(e.addressText, address);
    setText(e.loginName, user);
    setText(e.loginPassword, password);
    return e;
}

// A list file holding these entries (added to it when it exists).
inline void makeList(const QString& file, const std::vector<TDeviceEntry>& entries)
{
    DeviceListStore store(file);
    ASSERT_TRUE(store.LoadDeviceList());
    for (const TDeviceEntry& e : entries)
        store.append(e);
}

// The entries a list file holds now, read afresh.
inline std::vector<TDeviceEntry> listOnDisk(const QString& file)
{
    DeviceListStore store(file);
    EXPECT_TRUE(store.LoadDeviceList());
    return store.entries();
}

} // namespace relvo::test
