// relvoctl diff between files and units (in-process simulated units on 127.0.10.30-39).
#include "cli/cli_test_support.h"
#include "cli/commands.h"

#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "sim/simulated_unit.h"
#include "storage/config_file.h"
#include "support/temp_dir.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <gtest/gtest.h>

#include <memory>

namespace relvo::cli {
namespace {

using test::CommandRun;
using test::jsonOf;

// Every test gets its own temporary directory through TempDirTest, and `path()` names a file
// inside it. The fixture owns at most one simulated unit at a time.
class DiffCommandTest : public test::TempDirTest {
protected:
    // Runs relvoctl in-process with stdout, stderr and the exit status captured. Every run of a
    // test passes the same path, the name "l" inside the test's directory, as the second argument.
    CommandRun run(const QStringList& args) { return test::runRelvoctlCaptured(args, path(QStringLiteral("l"))); }

    // Builds a unit named Closet on the given loopback address and keeps it in `unit`, so that it
    // stays alive after the call. A failed start is only reported, with the unit's error text, and
    // the test goes on. A second call replaces and destroys the earlier unit.
    SimulatedUnit& startUnit(const char* address)
    {
        SimUnitOptions options;
        options.address = QString::fromLatin1(address);
        options.name = QStringLiteral("Closet");
        unit = std::make_unique<SimulatedUnit>(options);
        EXPECT_TRUE(unit->start()) << unit->errorText().toStdString();
        return *unit;
    }

    // Appended to every command that talks to a unit. Without it, diff stops at the unit with "no
    // user name", as the last cases of ExitStatusesFollowDiff show.
    QStringList login() const
    {
        return {QStringLiteral("-u"), QStringLiteral("admin"), QStringLiteral("-p"), QStringLiteral("kelpo")};
    }

    // Empty until startUnit runs. Tests reach the unit's address and its live configuration
    // through it.
    std::unique_ptr<SimulatedUnit> unit;
};

TEST_F(DiffCommandTest, AFileAndItsUnitAfterOneChangeDifferInExactlyThatField)
{
    startUnit("127.0.10.30");
    const QString file = path(QStringLiteral("before.zbxcfg"));
    // The download makes the file equal to the unit, so the first diff must find nothing.
    ASSERT_EQ(
        run(QStringList{QStringLiteral("download"), unit->address(), QStringLiteral("-o"), file} + login()).status,
        kExitOk);

    // Equal configurations give status 0 and print nothing at all, not even a blank line.
    const CommandRun same = run(QStringList{QStringLiteral("diff"), file, unit->address()} + login());
    EXPECT_EQ(same.status, kExitOk) << same.err.toStdString();
    EXPECT_TRUE(same.out.isEmpty()) << same.out.toStdString();

    // The new name holds quotes, so the expected line shows that text output quotes each text and
    // escapes its inner quotes with a backslash.
    setText(unit->configuration().device.deviceName, "Renamed \"x\"");
    const CommandRun changed = run(QStringList{QStringLiteral("diff"), file, unit->address()} + login());
    // Status 1 means "they differ". It is not an error, and nothing is written to stderr. Errors
    // give 2, as the next test shows.
    EXPECT_EQ(changed.status, 1) << changed.err.toStdString();
    EXPECT_EQ(changed.out, QStringLiteral("device.deviceName: \"Closet\" -> \"Renamed \\\"x\\\"\"\n"));
    EXPECT_TRUE(changed.err.isEmpty()) << changed.err.toStdString();

    // A and B are swapped here: the unit comes first. "old" is therefore the renamed text, and
    // "new" is the file's "Closet".
    const CommandRun json =
        run(QStringList{QStringLiteral("diff"), unit->address(), file, QStringLiteral("--json")} + login());
    EXPECT_EQ(json.status, 1);
    const QJsonObject j = jsonOf(json);
    EXPECT_FALSE(j[QStringLiteral("equal")].toBool());
    const QJsonArray differences = j[QStringLiteral("differences")].toArray();
    ASSERT_EQ(differences.size(), 1);
    const QJsonObject d = differences[0].toObject();
    EXPECT_EQ(d[QStringLiteral("path")].toString(), QStringLiteral("device.deviceName"));
    // The JSON holds the raw texts, with no added escaping beyond what JSON itself needs.
    EXPECT_EQ(d[QStringLiteral("old")].toString(), QStringLiteral("Renamed \"x\""));
    EXPECT_EQ(d[QStringLiteral("new")].toString(), QStringLiteral("Closet"));
}

TEST_F(DiffCommandTest, ExitStatusesFollowDiff)
{
    // The same record is written to two files, so "a" against "copy" shows that two separate files
    // with equal contents compare equal.
    TConfigRecord rec = zeroRecord();
    setText(rec.device.deviceName, "A");
    const QString a = path(QStringLiteral("a.zbxcfg"));
    const QString copy = path(QStringLiteral("copy.zbxcfg"));
    WriteConfigFile(a, rec);
    WriteConfigFile(copy, rec);
    // These changes come after a and copy were written, so only b differs, and it differs in
    // exactly these two fields.
    rec.users[1].role = 2;
    rec.autoPing[3].frequency = 30;
    const QString b = path(QStringLiteral("b.zbxcfg"));
    WriteConfigFile(b, rec);
    const QString missing = path(QStringLiteral("missing.zbxcfg"));
    // A hundred 'x' bytes cannot be read as a configuration, so that case must end with status 2
    // and some message after the "relvoctl: diff: " prefix.
    writeAll(path(QStringLiteral("junk.zbxcfg")), QByteArray(100, 'x'));

    // `out` is compared exactly. `err` is matched by its start and must be exactly one line.
    const struct {
        QStringList args;
        int status;
        QString out;
        QString err; // the start of the one line on stderr, or empty for none
    } cases[] = {
        {{a, a}, 0, {}, {}},
        {{a, copy}, 0, {}, {}},
        // The words get shows; a value outside its list as it is stored.
        {{a, b}, 1, QStringLiteral("users[1].role: \"User\" -> 2\nautoPing[3].frequency: 0 -> 30\n"), {}},
        {{a, missing},
         2,
         {},
         QStringLiteral("relvoctl: diff: Could not open the configuration file \"%1\"").arg(missing)},
        {{path(QStringLiteral("junk.zbxcfg")), a}, 2, {}, QStringLiteral("relvoctl: diff: ")},
        {QStringList{a, QStringLiteral("127.0.10.39")} + login(),
         2,
         {},
         QStringLiteral("relvoctl: diff: 127.0.10.39: Could not connect to 127.0.10.39\n")},
        {{a, QStringLiteral("127.0.10.39")}, 2, {}, QStringLiteral("relvoctl: diff: 127.0.10.39: no user name")},
        {{a}, 2, {}, QStringLiteral("relvoctl: diff: give two configurations, A and B")},
    };
    // Each case is a fresh diff. No unit is started in this test, so the address cases fail at the
    // connection or, without a login, earlier.
    for (const auto& c : cases) {
        const CommandRun r = run(QStringList{QStringLiteral("diff")} + c.args);
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
        // When an error is expected, the check also counts newlines: exactly one, so the message
        // is a single line.
        if (c.err.isEmpty()) {
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        } else {
            EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
            EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        }
    }
}

// diff speaks as get does: list items by their words, targets by their item, an event's year whole; --json keeps the
// stored values. Secrets are said to have changed, never shown, unless --show-secrets.
TEST_F(DiffCommandTest, DifferencesInTheWordsOfThePagesWithSecretsMasked)
{
    // A new configuration of model key 15 at a fixed clock. Naming group 0 and setting the count
    // to 1 puts that group in use, so that applyTo 8 is shown with the group's name.
    TConfigRecord rec = newConfiguration(15, LocalClock{2025, 1, 2, 3, 4});
    setText(rec.groups[0].name, "Racks");
    rec.version.groupCount = 1;
    const QString a = path(QStringLiteral("a.zbxcfg"));
    WriteConfigFile(a, rec);
    // Six fields change between a and b: a list, a target, a check box, a decimal and two secrets.
    rec.outlets[0].initialState = 3;
    rec.autoPing[2].applyTo = 8;
    rec.web.webEnable = 0;
    rec.device.mainAHighAlarm = 12.5f;
    setText(rec.users[0].password, "b4ckup");
    setText(rec.snmp.readCommunity, "public");
    const QString b = path(QStringLiteral("b.zbxcfg"));
    WriteConfigFile(b, rec);

    const CommandRun r = run({QStringLiteral("diff"), a, b});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    // The lines follow the order in which diff walks the record, not the order of the changes
    // above. Stored 1 and 3 are shown as the list words Last and Off. The decimal keeps one
    // decimal place. -1 is shown as stored.
    EXPECT_EQ(r.out, QStringLiteral("device.mainAHighAlarm: 20.0 -> 12.5\n"
                                    "outlets[0].initialState: \"Last\" -> \"Off\"\n"
                                    "users[0].password: (changed)\n"
                                    "web.webEnable: 1 -> 0\n"
                                    "snmp.readCommunity: (changed)\n"
                                    "autoPing[2].applyTo: -1 -> \"G - Racks\"\n"));
    // The new password's text appears nowhere in the masked output.
    EXPECT_FALSE(r.out.contains(QLatin1String("b4ckup")));

    // With --show-secrets both sides are printed. The old texts are those newConfiguration puts
    // into a new configuration.
    const CommandRun shown = run({QStringLiteral("diff"), a, b, QStringLiteral("--show-secrets")});
    EXPECT_TRUE(shown.out.contains(QLatin1String("users[0].password: \"kelpo\" -> \"b4ckup\"\n")))
        << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains(QLatin1String("snmp.readCommunity: \"mardon\" -> \"public\"\n")));

    const CommandRun json = run({QStringLiteral("diff"), a, b, QStringLiteral("--json")});
    // Keyed by path, so the checks below do not depend on the order of the differences.
    QMap<QString, QJsonObject> byPath;
    for (const QJsonValue& d : jsonOf(json)[QStringLiteral("differences")].toArray())
        byPath.insert(d[QStringLiteral("path")].toString(), d.toObject());
    // Where the text output says "Last" and "Off", the JSON keeps the stored 1 and 3.
    EXPECT_EQ(byPath[QStringLiteral("outlets[0].initialState")][QStringLiteral("old")].toInt(), 1) << "stored values";
    EXPECT_EQ(byPath[QStringLiteral("outlets[0].initialState")][QStringLiteral("new")].toInt(), 3);
    EXPECT_EQ(byPath[QStringLiteral("autoPing[2].applyTo")][QStringLiteral("new")].toInt(), 8);
    const QJsonObject password = byPath[QStringLiteral("users[0].password")];
    // A masked secret shows the same placeholder on both sides. Only `masked` and the entry's
    // presence tell that it changed.
    EXPECT_EQ(password[QStringLiteral("old")].toString(), QStringLiteral("(set)"));
    EXPECT_EQ(password[QStringLiteral("new")].toString(), QStringLiteral("(set)"));
    EXPECT_TRUE(password[QStringLiteral("masked")].toBool());
    EXPECT_FALSE(json.out.contains(QLatin1String("b4ckup")));
    const CommandRun jsonShown =
        run({QStringLiteral("diff"), a, b, QStringLiteral("--json"), QStringLiteral("--show-secrets")});
    // With both options, the JSON holds the new secret's text.
    EXPECT_TRUE(jsonShown.out.contains(QLatin1String("\"b4ckup\""))) << jsonShown.out.toStdString();
}

} // namespace
} // namespace relvo::cli
