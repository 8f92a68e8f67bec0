/*
 * Tests the relvoctl file commands new, show and convert by running them with captured exit
 * status, standard output and standard error, then checking both the printed text and the files
 * left in a per-test temporary folder. Files are read back with the storage readers, or written
 * directly with the builder, so each command's output can be checked independently of the command
 * itself. The cases share one pattern: status 2 for a wrong command line, 1 for a file that cannot
 * be read or saved, and a single error line naming the command.
 */
#include "cli/cli_test_support.h"
#include "cli/commands.h"

#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "storage/config_file.h"
#include "storage/config_file_builder.h"
#include "support/temp_dir.h"

#include <QDate>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace relvo::cli {
namespace {

using test::CommandRun;
using test::copied;
using test::encipheredFile;
using test::expectOneErrorLine;
using test::fixturePath;
using test::jsonOf;
using test::patternImage;
using test::plainOf;

class FileCommandsTest : public test::TempDirTest {
protected:
    // Static wrapper so each test passes only the argument list; every call returns its own
    // status, out and err.
    static CommandRun run(const QStringList& args) { return test::runRelvoctlCaptured(args); }
    // Creates a file holding the marker "keep me", so tests can check that a refused command left
    // an existing output byte-for-byte unchanged.
    QString existingOut()
    {
        const QString file = path(QStringLiteral("existing.zbxcfg"));
        writeAll(file, "keep me");
        return file;
    }
};

TEST_F(FileCommandsTest, NewWritesTheModelByNameOrNumber)
{
    const struct {
        const char* model;
        const char* name;
    } cases[] = {{"KM-PR20-M", "KM-PR20-M"}, {"3", "KM-PR20-M"}, {"zbx-t20", "zBX-t20"}, {"15", "zBX-2T20-M"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const QString file = path(QString::fromLatin1(c.model) + QStringLiteral(".zbxcfg"));
        const CommandRun r = run({"new", c.model, "-o", file});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String(c.name))) << r.out.toStdString();
        // Every new file has the same 3856-byte size whatever the model, and is created readable
        // and writable by the owner only.
        EXPECT_EQ(QFileInfo(file).size(), 3856);
        EXPECT_EQ(modeOf(file), 0600u);
        const OpenedConfig opened = readConfigFile(file);
        EXPECT_EQ(opened.versionText, "1.60");
        const TConfigRecord rec = openedRecord(opened);
        EXPECT_EQ(textOf(rec.device.deviceName), c.name);
        EXPECT_EQ(textOf(rec.users[0].name), "admin");
    }
}

TEST_F(FileCommandsTest, OutputOptionTakesEveryUsualSpelling)
{
    const QString a = path(QStringLiteral("a.zbxcfg"));
    const QString b = path(QStringLiteral("b.zbxcfg"));
    // Covers the joined "--output=path" form and "--" ending the options, so "2" is read as the
    // model; the next line uses the separate "--output path" form.
    ASSERT_EQ(run({"new", QStringLiteral("--output=") + a, "--", "2"}).status, 0);
    ASSERT_EQ(run({"convert", "--output", b, a}).status, 0);
    EXPECT_EQ(textOf(openedRecord(readConfigFile(b)).device.deviceName), "KM-PR20");
}

TEST_F(FileCommandsTest, NewTakesTheTimeFromTheLocalClock)
{
    // The date is sampled before and after the run, so a run that crosses midnight still matches
    // one of the two.
    const QDate before = QDate::currentDate();
    const QString file = path(QStringLiteral("now.zbxcfg"));
    ASSERT_EQ(run({"new", "0", "-o", file}).status, 0);
    const QDate after = QDate::currentDate();
    const TConfigRecord rec = openedRecord(readConfigFile(file));
    const QDate stored(copied(rec.time.year), copied(rec.time.month), copied(rec.time.day));
    EXPECT_TRUE(stored == before || stored == after) << stored.toString().toStdString();
}

TEST_F(FileCommandsTest, NewRefusesBadInputAndWritesNothing)
{
    const QString out = existingOut();
    const struct {
        QStringList args;
        int status;
    } cases[] = {
        {{"new", "KM-PR99", "-o", out}, 2},
        {{"new", "16", "-o", out}, 2},
        {{"new", "-1", "-o", out}, 2},
        {{"new", "KM-PR20"}, 2},
        {{"new", "-o", out}, 2},
        {{"new", "KM-PR20", "-o"}, 2},
        {{"new", "0", "1", "-o", out}, 2},
        {{"new", "0", "-x", "-o", out}, 2},
        {{"new", "0", "-o", out, "-o", out}, 2},
        {{"new", "0", "-o", ""}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CommandRun r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        // The helper is given the command name, so the single error line is checked against "new".
        expectOneErrorLine(r, "new");
        EXPECT_EQ(readAll(out), QByteArray("keep me"));
    }
    // After all the rejected runs the folder still holds only the marker file, so no case created
    // a partial or stray output.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("existing.zbxcfg")});
}

TEST_F(FileCommandsTest, NewIntoAMissingFolderFails)
{
    const QString file = path(QStringLiteral("no/such/folder.zbxcfg"));
    const CommandRun r = run({"new", "1", "-o", file});
    EXPECT_EQ(r.status, 1);
    expectOneErrorLine(r, "new");
    // The failing path must appear in the message, and status 1 separates this save failure from
    // the usage errors above.
    EXPECT_TRUE(r.err.contains(file)) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(FileCommandsTest, ShowPrintsTheWholeRecordAsIndentedJson)
{
    const QString file = path(QStringLiteral("c.zbxcfg"));
    ASSERT_EQ(run({"new", "KM-PR20-M", "-o", file}).status, 0);
    const CommandRun r = run({"show", file});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // The raw text is checked for a four-space indented key, because parsing with jsonOf would
    // also accept compact output.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\n    \"autoPing\": ["))) << "indented";
    const QJsonObject j = jsonOf(r);
    EXPECT_EQ(j["fileVersion"].toString(), QStringLiteral("1.60"));
    EXPECT_EQ(j["device"]["deviceName"].toString(), QStringLiteral("KM-PR20-M"));
    EXPECT_EQ(j["device"]["mainAHighAlarm"].toDouble(), 20.0);
    EXPECT_EQ(j["version"]["hasModem"].toInt(), 1);
    // The record carries 16 AutoPing rules; on a new file the last one has the address
    // 192.168.0.16.
    EXPECT_EQ(j["autoPing"].toArray().size(), 16);
    EXPECT_EQ(j["autoPing"][15]["address"].toString(), QStringLiteral("192.168.0.16"));
}

// Passwords, PINs, the mail password and the SNMP communities are shown as "(set)" unless asked for; an empty one
// stays "", so it shows that none is set.
TEST_F(FileCommandsTest, ShowMasksSecretsUnlessAsked)
{
    const QString file = path(QStringLiteral("c.zbxcfg"));
    // The file is built with a fixed clock and written directly, so this test depends only on show
    // and not on the new command.
    TConfigRecord rec = newConfiguration(15, LocalClock{2025, 1, 2, 3, 4});
    setText(rec.users[0].pin, "4711");
    setText(rec.email.password, "mail-pw");
    setText(rec.email.userName, "relay");
    WriteConfigFile(file, rec);

    const CommandRun masked = run({"show", file});
    ASSERT_EQ(masked.status, 0) << masked.err.toStdString();
    // No secret may appear anywhere in the masked output, including the user 0 password and the
    // SNMP communities that the factory defaults already fill in.
    for (const char* secret : {"kelpo", "4711", "mail-pw", "mardon", "tessary"})
        EXPECT_FALSE(masked.out.contains(QLatin1String(secret))) << secret;
    const QJsonObject j = jsonOf(masked);
    EXPECT_EQ(j["users"][0]["password"].toString(), QStringLiteral("(set)"));
    EXPECT_EQ(j["users"][0]["pin"].toString(), QStringLiteral("(set)"));
    // User 1 has no password, so the empty string is kept and is not replaced by "(set)".
    EXPECT_EQ(j["users"][1]["password"].toString(), QString()) << "an empty secret stays empty";
    EXPECT_EQ(j["email"]["password"].toString(), QStringLiteral("(set)"));
    EXPECT_EQ(j["snmp"]["readCommunity"].toString(), QStringLiteral("(set)"));
    EXPECT_EQ(j["snmp"]["writeCommunity"].toString(), QStringLiteral("(set)"));
    EXPECT_EQ(j["users"][0]["name"].toString(), QStringLiteral("admin")) << "names are no secrets";
    EXPECT_EQ(j["email"]["userName"].toString(), QStringLiteral("relay"));

    // With --show-secrets the same fields print their real values, the factory ones included.
    const CommandRun shown = run({"show", "--show-secrets", file});
    ASSERT_EQ(shown.status, 0) << shown.err.toStdString();
    const QJsonObject all = jsonOf(shown);
    EXPECT_EQ(all["users"][0]["password"].toString(), QStringLiteral("kelpo"));
    EXPECT_EQ(all["users"][0]["pin"].toString(), QStringLiteral("4711"));
    EXPECT_EQ(all["email"]["password"].toString(), QStringLiteral("mail-pw"));
    EXPECT_EQ(all["snmp"]["writeCommunity"].toString(), QStringLiteral("tessary"));
}

TEST_F(FileCommandsTest, ShowConvertsOldFilesAndSaysFromWhat)
{
    const CommandRun v130 = run({"show", fixturePath("version_130.zbxcfg")});
    ASSERT_EQ(v130.status, 0) << v130.err.toStdString();
    EXPECT_TRUE(v130.err.contains(QStringLiteral("version 1.30 file"))) << v130.err.toStdString();
    // An older file is still shown with status 0, but exactly one notice line on stderr names the
    // version it was converted from.
    EXPECT_EQ(v130.err.count(QLatin1Char('\n')), 1);
    const QJsonObject a = jsonOf(v130);
    EXPECT_EQ(a["fileVersion"].toString(), QStringLiteral("1.30"));
    EXPECT_EQ(a["email"]["retryDelay"].toInt(), 10);
    EXPECT_EQ(a["email"]["emailEnabled"].toInt(), 0);

    const CommandRun older = run({"show", fixturePath("older_layout.zbxcfg")});
    ASSERT_EQ(older.status, 0) << older.err.toStdString();
    EXPECT_TRUE(older.err.contains(QStringLiteral("older layout (version text \"1.20\")"))) << older.err.toStdString();
    const QJsonObject b = jsonOf(older);
    // A file in the older layout gives an empty fileVersion in the JSON, even though the notice
    // quotes its version text "1.20".
    EXPECT_EQ(b["fileVersion"].toString(), QString());
    EXPECT_EQ(b["autoPing"][1]["address"].toString(), QStringLiteral("10.1.1.2"));
    EXPECT_EQ(b["autoPing"][1]["applyTo"].toInt(), 1);
    EXPECT_EQ(b["autoPing"][0]["applyTo"].toInt(), -1);
    EXPECT_EQ(b["autoPing"][9]["frequency"].toInt(), 10);
}

TEST_F(FileCommandsTest, ShowOfA3850ByteFileSaysWhichRuleWasReset)
{
    const QString file = path(QStringLiteral("short.zbxcfg"));
    // The pattern record is enciphered and then cut to 3850 bytes, six short of a full file. Show
    // still succeeds, reports that AutoPing rule 16 was reset, and that rule then reads frequency
    // 2.
    writeAll(file, encipheredFile(plainOf(test::patternRecord())).left(3850));
    const CommandRun r = run({"show", file});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("AutoPing rule 16"))) << r.err.toStdString();
    EXPECT_EQ(jsonOf(r)["autoPing"][15]["frequency"].toInt(), 2);
}

TEST_F(FileCommandsTest, ShowRefusesWhatIsNotAConfiguration)
{
    const QString shortFile = path(QStringLiteral("short.zbxcfg"));
    // 1000 bytes of 'a' are too short to be a configuration. This, a missing file and a folder
    // path each fail with status 1, while a missing or extra argument, or an "-o" that show does
    // not take, fails with status 2.
    writeAll(shortFile, QByteArray(1000, 'a'));
    const struct {
        QStringList args;
        int status;
    } cases[] = {
        {{"show", path(QStringLiteral("missing.zbxcfg"))}, 1},
        {{"show", shortFile}, 1},
        {{"show", dir.path()}, 1},
        {{"show"}, 2},
        {{"show", shortFile, shortFile}, 2},
        {{"show", shortFile, "-o", shortFile}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CommandRun r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        expectOneErrorLine(r, "show");
    }
}

TEST_F(FileCommandsTest, ConvertSavesAnOldFileAs160)
{
    const QString out = path(QStringLiteral("converted.zbxcfg"));
    const CommandRun r = run({"convert", fixturePath("older_layout.zbxcfg"), "-o", out});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("older layout"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(out)) << r.out.toStdString();
    EXPECT_EQ(QFileInfo(out).size(), 3856);
    const OpenedConfig opened = readConfigFile(out);
    // After conversion the file reads back in the current layout at full size, with the old device
    // name, AutoPing rules and alarm values carried over.
    EXPECT_EQ(opened.layout, ConfigLayout::Current);
    const TConfigRecord rec = openedRecord(opened);
    EXPECT_EQ(textOf(rec.device.deviceName), "Old-Unit");
    EXPECT_EQ(textOf(rec.autoPing[2].address), "10.1.1.3");
    EXPECT_EQ(copied(rec.autoPing[2].applyTo), 2);
    EXPECT_EQ(copied(rec.device.voltageLowAlarm), 90.0f);

    // Converting the result again changes nothing.
    const QString again = path(QStringLiteral("again.zbxcfg"));
    // Converting a file that is already current prints nothing on stderr and gives an identical
    // byte stream.
    const CommandRun second = run({"convert", out, "-o", again});
    ASSERT_EQ(second.status, 0);
    EXPECT_TRUE(second.err.isEmpty()) << second.err.toStdString();
    EXPECT_EQ(readAll(again), readAll(out));
}

TEST_F(FileCommandsTest, ConvertRefusesBadInputAndLeavesTheOutputAlone)
{
    const QString out = existingOut();
    const QString tooShort = path(QStringLiteral("short.zbxcfg"));
    // A 3600-byte image that claims version "1.60" is enciphered properly but is too short, so
    // convert refuses it with status 1 instead of guessing.
    writeAll(tooShort, encipheredFile(patternImage(3600, "1.60")));
    const struct {
        QStringList args;
        int status;
    } cases[] = {
        {{"convert", path(QStringLiteral("missing.zbxcfg")), "-o", out}, 1},
        {{"convert", tooShort, "-o", out}, 1},
        {{"convert", fixturePath("version_130.zbxcfg")}, 2},
        {{"convert", "-o", out}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CommandRun r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        expectOneErrorLine(r, "convert");
        EXPECT_EQ(readAll(out), QByteArray("keep me"));
    }
    const CommandRun r =
        run({"convert", fixturePath("version_130.zbxcfg"), "-o", path(QStringLiteral("no/dir/x.zbxcfg"))});
    // A save into a missing folder fails with status 1 and prints nothing on stdout. The message
    // begins with the program and command names before "Could not save".
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(QStringLiteral("relvoctl: convert: Could not save"))) << r.err.toStdString();
}

} // namespace
} // namespace relvo::cli
