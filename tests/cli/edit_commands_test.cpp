// relvoctl get, set and check on configuration files. The fields come from the setting pages' registry, so the
// round trip and the check run over every path it knows, whatever pages it holds.
#include "cli/cli_test_support.h"
#include "cli/commands.h"

#include "model/catalogue.h"
#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "storage/config_file.h"
#include "storage/config_file_builder.h"
#include "storage/config_json.h"
#include "support/temp_dir.h"
#include "workflow/element_edits.h"
#include "workflow/page_rules.h"
#include "workflow/time_page_rules.h"
#include "workflow/users_page_rules.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstddef>

#include <algorithm>

namespace relvo::cli {
namespace {

using test::CommandRun;
using test::expectOneErrorLine;
using test::fixturePath;
using test::jsonOf;

constexpr int kTwoInletsModem = 15; // zBX-2T20-M: every field of the pages is shown
// A fixed clock, so every new configuration of a test holds the same dates.
constexpr LocalClock kClock{2025, 1, 2, 3, 4};
// A modification time far in the past. A rewrite during the test then shows as a changed time,
// even if it writes the same bytes.
const QDateTime kLongAgo = QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9), Qt::UTC);

// Turns the registry's 8-bit char texts (section names, choice texts) into QString, one byte per
// character, with an explicit length.
QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Texts a field could be given, most likely first, from its kind, its list, its control's length and key filter;
// the rules decide which of them they accept. serial makes texts unique, since names must be.
QStringList candidateTexts(const FieldSpec& spec, const TConfigRecord& rec, const QString& current, int serial)
{
    QStringList texts;
    switch (spec.kind) {
    // Lists and flags return every item as it is. They skip the fit filter below, so the current
    // item is among them too.
    case FieldKind::Choice:
    case FieldKind::Flag:
        return spec.choiceTexts(rec);
    case FieldKind::Mask:
        // XOR with 0x81 flips the lowest and the highest bit of an 8-bit mask, so the first text
        // always differs from the current value. For example, "129" gives 0 and "0" gives 129. 255
        // and 0 follow as fallbacks.
        texts = {QString::number(current.toInt() ^ 0x81), QStringLiteral("255"), QStringLiteral("0")};
        break;
    case FieldKind::Number:
        // Whole numbers run from small to large, so the first one inside a field's range is the
        // one used for a field that is not a list.
        for (const int n : {1, 2, 5, 7, 9, 10, 30, 60, 99, 100, 120, 135, 140, 150, 1000, 2030, 3600})
            texts.append(QString::number(n));
        // Fields that are not limited to digits try decimals first, so that a field such as an
        // alarm level is tried with 1.5 before any whole number.
        if (spec.filter != KeyFilter::Digits)
            texts = QStringList{QStringLiteral("1.5"), QStringLiteral("12.5"), QStringLiteral("95")} + texts;
        break;
    case FieldKind::Text:
        // A name, an address, a mail address and a number, all made from serial. serial / 200 and
        // serial % 200 + 1 keep both parts from 0 to 200. For example, serial 205 gives 10.9.1.6.
        texts = {QStringLiteral("R%1x").arg(serial),
                 QStringLiteral("10.9.%1.%2").arg(serial / 200).arg(serial % 200 + 1),
                 QStringLiteral("r%1@example.net").arg(serial), QStringLiteral("%1").arg(5550000 + serial)};
        break;
    }
    // Drops texts longer than maxLength (0 means no limit), texts the key filter refuses, and the
    // current text, so that each candidate is a real change.
    QStringList fitting;
    for (const QString& t : texts)
        if ((spec.maxLength == 0 || t.size() <= spec.maxLength) && textAccepted(spec.filter, t) && t != current)
            fitting.append(t);
    return fitting;
}

// Whether a difference of the JSON view lies in the field at path (or inside it, for an array field), or in the
// field a change of path also sets (turning SSL on or off sets the web port).
bool within(const QString& differencePath, const QString& path)
{
    // Turning SSL on or off also rewrites the web port, so that difference counts as part of the
    // change to web.webSSL.
    if (path == u"web.webSSL" && differencePath == u"web.webPort")
        return true;
    // Appending '[' or '.' keeps a path from matching a longer sibling name. For example, "a.b"
    // does not take in "a.bc".
    return differencePath == path || differencePath.startsWith(path + QLatin1Char('[')) ||
           differencePath.startsWith(path + QLatin1Char('.'));
}

// The number the JSON view holds for a number typed into path: the record keeps an event's year from 1900.
double storedNumber(const QString& path, double typed)
{
    // Example: 2030 typed into events[0].year is held as 130. Any other path is returned
    // unchanged.
    return path.startsWith(u"events[") && path.endsWith(u".year") ? typed - 1900 : typed;
}

class EditCommandsTest : public test::TempDirTest {
protected:
    // Unlike the diff fixture, this run passes nothing more than the arguments.
    static CommandRun run(const QStringList& args) { return test::runRelvoctlCaptured(args); }

    // A new configuration of model key saved as name.
    QString newFile(const QString& name, int key = kTwoInletsModem, void (*change)(TConfigRecord&) = nullptr)
    {
        // `change` runs before the write, so a prepared or damaged record reaches the file exactly
        // as it was left.
        TConfigRecord rec = newConfiguration(key, kClock);
        if (change)
            change(rec);
        const QString file = path(name);
        WriteConfigFile(file, rec);
        return file;
    }

    // Reads what a command wrote back into a record, so that tests can look at the stored values
    // themselves.
    static TConfigRecord recordOf(const QString& file) { return openedRecord(readConfigFile(file)); }

    // The file's bytes and modification time, dated back so that any rewrite shows.
    struct Snapshot {
        QByteArray bytes;
        QDateTime modified;
        // Equal only when both the bytes and the time match. This catches a rewrite even when it
        // writes identical bytes, provided the file was dated back first.
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot(const QString& file, bool dateBack = false)
    {
        // The file is opened for writing only so that its modification time can be set to
        // kLongAgo. The snapshot taken just after holds that old time.
        if (dateBack) {
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::ReadWrite));
            EXPECT_TRUE(f.setFileTime(kLongAgo, QFileDevice::FileModificationTime));
        }
        return {readAll(file), QFileInfo(file).fileTime(QFileDevice::FileModificationTime)};
    }

    // Hidden files are listed too, so a temporary file left beside the original would show up.
    QStringList filesInDir() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    // Every user, group (and any other element a page adds) in use, through set --add until it refuses. A user
    // gets a password with it: set writes nothing that check would refuse.
    void fillEverySlot(const QString& file)
    {
        // For each kind of element the registry can add, set --add runs again and again until it
        // refuses. Every slot is then in use, and every indexed path can be reached.
        for (const ElementEdit& e : elementEdits()) {
            int added = 0;
            const QString section = latin1(e.section);
            const auto add = [&] {
                // "users[+]" names the user that this same --add created.
                QStringList args{"set", file, "--add", section};
                if (section == u"users")
                    args << QStringLiteral("users[+].password=fill%1").arg(added);
                return run(args);
            };
            // The bound of 100 turns a set that never refuses into a fatal failure, ending
            // fillEverySlot instead of looping forever.
            while (add().status == kExitOk)
                ASSERT_LT(++added, 100) << e.section;
        }
    }
};

TEST_F(EditCommandsTest, SetRefusesACycleTimeOf0WithTheWindowsMessageAndWritesNothing)
{
    const QString file = newFile(QStringLiteral("lab.zbxcfg"));
    // Dated back before the run, so that even a rewrite of unchanged bytes would change the
    // snapshot.
    const Snapshot before = snapshot(file, true);
    const QStringList files = filesInDir();

    const CommandRun r = run({"set", file, "device.cycleTime=0"});
    EXPECT_EQ(r.status, kExitFailed);
    expectOneErrorLine(r, "set");
    EXPECT_EQ(r.err, QStringLiteral("relvoctl: set: device.cycleTime: Cycle Time must be beteen 1 and 99\n"));
    EXPECT_EQ(snapshot(file), before);
    // The list is compared with the one taken before the run, which includes hidden files.
    EXPECT_EQ(filesInDir(), files) << "no temporary file left behind";

    // The same value through -o creates no file either.
    const QString out = path(QStringLiteral("out.zbxcfg"));
    // With -o, the refused value must not create the output file either.
    EXPECT_EQ(run({"set", file, "device.cycleTime=0", "-o", out}).status, kExitFailed);
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(EditCommandsTest, WhenTheLastOfSeveralValuesIsRefusedNothingIsWritten)
{
    const QString file = newFile(QStringLiteral("lab.zbxcfg"));
    const Snapshot before = snapshot(file, true);
    // Every line has at least one edit that is refused, always the last one. Any accepted edits
    // before it must still leave the file untouched.
    const struct {
        QStringList edits;
        QString line;
    } cases[] = {
        {{"device.deviceName=Rack 7", "device.cycleTime=12", "outlets[1].initialState=On", "device.mainAHighAlarm=25"},
         QStringLiteral("relvoctl: set: device.mainAHighAlarm: High Alarm must be between 0.0 and 20.0\n")},
        {{"device.cycleTime=12", "device.cycleTime=100"},
         QStringLiteral("relvoctl: set: device.cycleTime: Cycle Time must be beteen 1 and 99\n")},
        {{"device.deviceName=Rack 7", "--add", "users", "users[1].name=admin"},
         QStringLiteral(
             "relvoctl: set: users[1].name: User admin already exists Please enter a different user name\n")},
        {{"device.delayTime=3", "users[0].role=Root"},
         QStringLiteral("relvoctl: set: users[0].role: 'Root' is not one of User, Admin\n")},
        {{"device.deviceName=Rack 7", "device.nothing=1"},
         QStringLiteral("relvoctl: set: device.nothing: device.nothing is not a setting of the pages\n")},
        {{"groups[0].name=Racks"}, QStringLiteral("relvoctl: set: groups[0].name: groups[0].name is not in use\n")},
        {{"--delete", "users[0]"}, QStringLiteral("relvoctl: set: users[0]: The last user cannot be deleted\n")},
        {{"--delete=groups[2]"}, QStringLiteral("relvoctl: set: groups[2]: groups[2] is not in use\n")},
    };
    // All cases run on the same file. Because none of them writes, each case starts from the same
    // contents.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edits.join(QLatin1Char(' ')).toStdString());
        const CommandRun r = run(QStringList{"set", file} + c.edits);
        EXPECT_EQ(r.status, kExitFailed);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // Only the refused edit's path and message are printed, on a single line. Nothing goes to
        // stdout.
        EXPECT_EQ(r.err, c.line);
        EXPECT_EQ(snapshot(file), before);
    }
}

TEST_F(EditCommandsTest, SetThenGetGivesBackEveryEditableFieldOfEveryPage)
{
    // Each editable path is set through relvoctl to a value its rules accept and read back three ways: get, the
    // JSON view of the saved file, and the differences from the file before (only that field changed). A model
    // that hides a field leaves it to the next model; in the end every path must have been covered.
    QSet<QString> uncovered;
    // Every path the registry marks as editable starts uncovered. A path leaves the set once a
    // model has shown it and it has been tried.
    for (const QString& p : fieldPaths())
        if (fieldRule(p)->spec->editable())
            uncovered.insert(p);
    // An empty registry would make the test pass without testing anything.
    ASSERT_FALSE(uncovered.isEmpty());
    int serial = 0;
    // The two-inlet modem comes first. The catalogue's models follow for any path it leaves
    // uncovered. If the modem's key is also in the catalogue, it only gets a second try.
    std::vector<int> models{kTwoInletsModem};
    for (const CatalogueEntry& e : kCatalogue)
        models.push_back(e.key);
    for (const int key : models) {
        if (uncovered.isEmpty())
            break;
        // One file per model, with every slot filled, so that paths such as users[15] and
        // groups[7] are in use.
        const QString file = newFile(QStringLiteral("model%1.zbxcfg").arg(key), key);
        fillEverySlot(file);
        for (const QString& p : fieldPaths()) {
            if (!uncovered.contains(p))
                continue;
            SCOPED_TRACE(p.toStdString());
            const FieldRef ref = *fieldRule(p);
            // Read anew for every path, since the sets for earlier paths rewrite the file.
            TConfigRecord before = recordOf(file);
            // A path of an unused element, or one this model hides, stays uncovered for the next
            // model.
            if (!elementInUse(before, ref.spec->section, ref.element) || !ref.spec->shown(before))
                continue;
            if (!ref.spec->enabled(before)) {
                // A greyed field is set after the setting that greys it takes an item that enables it.
                const QString by = latin1(ref.spec->greyedBy);
                // Each item of the setting that greys the field is tried on a copy. The first item
                // that the copy takes (setField gives nothing to refuse) and that enables the
                // field is then set through relvoctl.
                for (const QString& item : fieldRule(by)->spec->choiceTexts(before)) {
                    TConfigRecord probe = before;
                    if (!setField(probe, by, item) && ref.spec->enabled(probe)) {
                        ASSERT_EQ(run({"set", file, by + u'=' + item}).status, kExitOk);
                        break;
                    }
                }
                before = recordOf(file);
                ASSERT_TRUE(ref.spec->enabled(before));
            }
            const CommandRun got = run({"get", file, p});
            ASSERT_EQ(got.status, kExitOk) << got.err.toStdString();
            // get ends its one line with a newline. chopped(1) drops it, so the text can be
            // compared with getField.
            const QString current = got.out.chopped(1);
            EXPECT_EQ(current, getField(before, p));
            // Lists and flags try every item, and each one must be accepted. Other kinds stop at
            // the first text that is accepted.
            const bool everyItem = ref.spec->kind == FieldKind::Choice || ref.spec->kind == FieldKind::Flag;
            bool accepted = false;
            // old and oldView follow the file step by step, so that each comparison sees only the
            // last set's changes.
            TConfigRecord old = before;
            QJsonObject oldView = configToJson(before);
            // ++serial is shared by all fields and models, so each field's texts differ from every
            // text tried before.
            for (const QString& text : candidateTexts(*ref.spec, before, current, ++serial)) {
                const CommandRun set = run({"set", file, p + u'=' + text});
                // For a free field, a refused text only means "try the next one". For a list item,
                // it is a failure.
                if (set.status != kExitOk) {
                    EXPECT_FALSE(everyItem)
                        << "a list item refused: " << text.toStdString() << " " << set.err.toStdString();
                    continue;
                }
                accepted = true;
                const TConfigRecord now = recordOf(file);
                const CommandRun back = run({"get", file, p});
                ASSERT_EQ(back.status, kExitOk);
                const QString shown = back.out.chopped(1);
                const QJsonObject view = configToJson(now);
                const QJsonValue stored = *jsonViewValue(view, p);
                // get may pad a number, such as " 90", so the shown text is trimmed and compared
                // as a number. The JSON view is compared through storedNumber's shift for an
                // event's year.
                if (ref.spec->kind == FieldKind::Number || ref.spec->kind == FieldKind::Mask) {
                    EXPECT_EQ(shown.trimmed().toDouble(), text.toDouble()) << shown.toStdString();
                    EXPECT_EQ(stored.toDouble(), storedNumber(p, text.toDouble()));
                } else if (everyItem) {
                    EXPECT_EQ(shown, text);
                    for (const Choice& c : ref.spec->choices) {
                        // Checked only where the JSON view stores the item as a number: that
                        // number must be the choice's value.
                        if (latin1(c.text) == text && stored.isDouble()) {
                            EXPECT_EQ(stored.toDouble(), static_cast<double>(c.value));
                        }
                    }
                } else {
                    EXPECT_EQ(shown, text);
                    if (stored.isString()) {
                        EXPECT_EQ(stored.toString(), text);
                    }
                }
                const std::vector<ConfigDifference> changed = viewDifferences(oldView, view);
                // An item equal to what was shown before changes nothing. Only a real change in
                // get's text must show up as at least one difference.
                if (getField(old, p) != shown) {
                    EXPECT_FALSE(changed.empty());
                }
                // Every difference must lie within p, or be the web port that web.webSSL sets
                // along with it.
                for (const ConfigDifference& d : changed)
                    EXPECT_TRUE(within(d.path, p)) << "also changed: " << d.path.toStdString();
                old = now;
                oldView = view;
                if (!everyItem)
                    break;
            }
            EXPECT_TRUE(accepted) << "no value accepted; give this field an example";
            // The path counts as covered even when nothing was accepted. That failure has already
            // been reported just above.
            uncovered.remove(p);
        }
    }
    // Sorted, so the list of paths that were never set reads the same on every run.
    QStringList left = uncovered.values();
    left.sort();
    EXPECT_TRUE(left.isEmpty()) << "never set: " << left.join(QStringLiteral(", ")).toStdString();
}

TEST_F(EditCommandsTest, AListTakesItsStoredValueAndMasksTheirNumber)
{
    const QString file = newFile(QStringLiteral("lab.zbxcfg"));
    // A list takes its stored number (3, 19200) or an item's word. "user" is taken for the item
    // User.
    const CommandRun r = run({"set", file, "outlets[2].initialState=3", "device.serialBaudRate=19200",
                              "users[0].role=user", "users[0].outletMask=129", "device.uploadEnable=0"});
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    // On success, the only line on stdout names the file written.
    EXPECT_EQ(r.out, QStringLiteral("wrote \"%1\"\n").arg(file));
    const TConfigRecord rec = recordOf(file);
    EXPECT_EQ(rec.outlets[2].initialState, 3);
    EXPECT_EQ(rec.device.serialBaudRate, 19200u);
    EXPECT_EQ(rec.users[0].role, 0);
    EXPECT_EQ(rec.users[0].outletMask, 129);
    EXPECT_EQ(rec.device.uploadEnable, 0);
    const CommandRun got = run({"get", file, "outlets[2].initialState", "users[0].role", "users[0].outletMask"});
    // get turns list values back into the page's words (3 is Off, 0 is User), while a mask stays a
    // number.
    EXPECT_EQ(got.out, QStringLiteral("Off\nUser\n129\n"));
}

TEST_F(EditCommandsTest, UsersAndGroupsAreAddedAndDeletedInTheOrderGiven)
{
    const QString file = newFile(QStringLiteral("lab.zbxcfg"));
    // Applied in order. users[1] is added, named and given a password; a group is added and named;
    // users[2] is added; users[1] is deleted, so the later user moves down; the last password then
    // goes to that moved user.
    const CommandRun r =
        run({"set", file, "--add", "users", "users[1].name=ops", "users[1].password=s3cret", "--add=groups",
             "groups[0].name=Racks", "--add", "users", "--delete", "users[1]", "users[1].password=pw2"});
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    // Each add and delete gets its own line, in the order given, with the default name the element
    // had when it was added. The "wrote" line comes last.
    EXPECT_EQ(r.out, QStringLiteral("users[1]: added \"NewUser2\"\ngroups[0]: added \"NewGroup0\"\n"
                                    "users[2]: added \"NewUser3\"\nusers[1]: deleted \"ops\"\nwrote \"%1\"\n")
                         .arg(file));
    const TConfigRecord rec = recordOf(file);
    // Of the two users left, the first is the one the new configuration began with.
    EXPECT_EQ(rec.version.userCount, 2);
    EXPECT_EQ(textOf(rec.users[1].name), "NewUser3") << "the later user moved down";
    EXPECT_EQ(textOf(rec.users[1].password), "pw2");
    EXPECT_EQ(rec.version.groupCount, 1);
    EXPECT_EQ(textOf(rec.groups[0].name), "Racks");
}

TEST_F(EditCommandsTest, DeletingAGroupNotesTheAutoPingRulesThatWillActOnNothingAndKeepsWhatPointsAtTheOthers)
{
    // Group 0 is Racks and group 1 is Lab. The user's mask 0b10 has only bit 1 set, so it holds
    // Lab alone. The two rules act on the groups as their comments say.
    const QString file = newFile(QStringLiteral("lab.zbxcfg"), kTwoInletsModem, [](TConfigRecord& r) {
        setText(r.groups[0].name, "Racks");
        setText(r.groups[1].name, "Lab");
        r.version.groupCount = 2;
        r.users[0].groupMask = 0b10;
        r.autoPing[2].applyTo = 8; // Racks
        r.autoPing[5].applyTo = 9; // Lab
    });
    // After Racks is deleted, Lab moves from index 1 to 0. Its rule is renumbered from 9 to 8 and
    // the mask from 0b10 to 0b1. The rule that acted on Racks falls to -1.
    const CommandRun r = run({"set", file, "--delete", "groups[0]"});
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("groups[0]: deleted \"Racks\"\nwrote \"%1\"\n").arg(file));
    // The note goes to stderr while the command still succeeds. It counts rules from 1, so
    // autoPing[2] is "rule 3".
    EXPECT_EQ(r.err, QStringLiteral("relvoctl: note: set: groups[0]: AutoPing rule 3 acts on this group and will act "
                                    "on nothing.\n"));
    const TConfigRecord rec = recordOf(file);
    EXPECT_EQ(std::int16_t{rec.autoPing[2].applyTo}, -1);
    EXPECT_EQ(std::int16_t{rec.autoPing[5].applyTo}, 8) << "still Lab";
    EXPECT_EQ(rec.users[0].groupMask, 0b1) << "still Lab";
    // get shows the renumbered target by the group's name, which confirms it still points at Lab.
    EXPECT_EQ(run({"get", file, "autoPing[5].applyTo"}).out, QStringLiteral("G - Lab\n"));

    // A group a timed event acts on stays, with the page's message; nothing is written.
    const QString withEvent = newFile(QStringLiteral("event.zbxcfg"), kTwoInletsModem, [](TConfigRecord& rec2) {
        setText(rec2.groups[0].name, "Racks");
        rec2.version.groupCount = 1;
        setText(rec2.events[0].name, "Nightly");
        rec2.events[0].applyTo = 8;
    });
    const Snapshot before = snapshot(withEvent, true);
    // A timed event that acts on the group blocks the deletion. The file keeps its bytes and its
    // old date.
    const CommandRun refused = run({"set", withEvent, "--delete", "groups[0]"});
    EXPECT_EQ(refused.status, kExitFailed);
    EXPECT_EQ(refused.err, QStringLiteral("relvoctl: set: groups[0]: Group Racks cannot be deleted: the timed event "
                                          "Nightly acts on it Give it another target first\n"));
    EXPECT_EQ(snapshot(withEvent), before);
}

TEST_F(EditCommandsTest, AnAddBeyondTheSlotsIsRefusedWithThePagesMessage)
{
    const QString file = newFile(QStringLiteral("lab.zbxcfg"));
    QStringList adds{"set", file};
    // One add more than there are group slots. The whole line is refused, and nothing is written.
    for (int i = 0; i < kGroupSlots + 1; ++i)
        adds << QStringLiteral("--add") << QStringLiteral("groups");
    const Snapshot before = snapshot(file, true);
    const CommandRun r = run(adds);
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(r.err, QStringLiteral("relvoctl: set: --add groups: Too many groups\n"));
    EXPECT_EQ(snapshot(file), before);
    // kUserSlots - 1 user adds fill the remaining user slots, since the new configuration already
    // holds one user. Each add gets a password so that the write passes check.
    for (int i = 0; i < kUserSlots - 1; ++i)
        adds << QStringLiteral("--add") << QStringLiteral("users") << QStringLiteral("users[+].password=pw%1").arg(i);
    // Drops the first "--add groups" pair, so the group adds now fit too.
    adds.remove(2, 2); // eight groups, fifteen users more: all fit
    ASSERT_EQ(run(adds).status, kExitOk);
    // The user slots are now full, so one more add is refused with the page's message.
    EXPECT_EQ(run({"set", file, "--add", "users"}).err, QStringLiteral("relvoctl: set: --add users: Too many users\n"));
}

TEST_F(EditCommandsTest, OutputOptionWritesANewOwnerOnlyFileAndLeavesTheFileAlone)
{
    const QString file = newFile(QStringLiteral("lab.zbxcfg"));
    const Snapshot before = snapshot(file, true);
    const QString out = path(QStringLiteral("changed.zbxcfg"));
    // -o may come before FILE.
    const CommandRun r = run({"set", "-o", out, file, "device.deviceName=Rack 7"});
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("wrote \"%1\"\n").arg(out));
    EXPECT_EQ(snapshot(file), before);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &st), 0);
    // Only the owner's bits are compared: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The output differs from the untouched original in the one field that was set, and in nothing
    // else.
    const std::vector<ConfigDifference> d = configDifferences(recordOf(file), recordOf(out));
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].path, QStringLiteral("device.deviceName"));
    EXPECT_EQ(d[0].after.toString(), QStringLiteral("Rack 7"));

    // Saved back into FILE, the file is replaced whole and stays owner-only.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
    ASSERT_EQ(run({"set", file, "device.deviceName=Rack 8"}).status, kExitOk);
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(textOf(recordOf(file).device.deviceName), "Rack 8");
}

TEST_F(EditCommandsTest, AVersion130FileIsConvertedOnOpeningWithItsNote)
{
    const QString fixture = fixturePath("version_130.zbxcfg");
    const QString out = path(QStringLiteral("converted.zbxcfg"));
    const QString note =
        QStringLiteral("relvoctl: note: \"%1\" is a version 1.30 file, converted to the 1.60 layout\n").arg(fixture);
    // -o keeps the fixture file untouched. The note on converting goes to stderr even though the
    // command succeeds.
    const CommandRun set = run({"set", fixture, "device.delayTime=4", "-o", out});
    ASSERT_EQ(set.status, kExitOk) << set.err.toStdString();
    EXPECT_EQ(set.err, note);
    const OpenedConfig opened = readConfigFile(out);
    // The output is written in the current layout, not in the layout the fixture had.
    EXPECT_EQ(opened.layout, ConfigLayout::Current);
    const TConfigRecord rec = openedRecord(opened);
    EXPECT_EQ(rec.device.delayTime, 4);
    // Everything else is what convert makes of the file.
    const QString converted = path(QStringLiteral("by-convert.zbxcfg"));
    ASSERT_EQ(run({"convert", fixture, "-o", converted}).status, kExitOk);
    // A file made by convert differs only in the field set here, so set converts the file just as
    // convert does.
    const std::vector<ConfigDifference> d = configDifferences(recordOf(converted), rec);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].path, QStringLiteral("device.delayTime"));

    // Commands that only read the file print the same note as the first thing on stderr.
    for (const QStringList& args : {QStringList{"get", fixture, "device.delayTime"}, QStringList{"check", fixture}}) {
        const CommandRun r = run(args);
        EXPECT_TRUE(r.err.startsWith(note)) << r.err.toStdString();
    }
}

TEST_F(EditCommandsTest, GetPrintsWhatThePageShowsAndOtherPathsAsShowHasThem)
{
    // Model key 3, with a newline inside an outlet name and a stored initial state of 3.
    const QString file = newFile(QStringLiteral("lab.zbxcfg"), 3, [](TConfigRecord& r) {
        setText(r.outlets[1].name, "Line\nbreak");
        r.outlets[2].initialState = 3;
    });
    const CommandRun r = run({"get", file, "device.mainAHighAlarm", "device.voltageLowAlarm", "outlets[2].initialState",
                              "outlets[1].name", "version.userCount", "autoPing[3].address", "fileVersion"});
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty());
    // One line per path, in the order given. A list is shown by its word, the newline inside the
    // name as '?', a padded number with its leading space, and the file version as text.
    EXPECT_EQ(r.out, QStringLiteral("20.0\n 90\nOff\nLine?break\n1\n192.168.0.4\n1.60\n"));

    // A whole element, given without a field, is printed as one line of JSON. jsonOf is given a
    // hand-built run with status 0 around that line.
    const CommandRun whole = run({"get", file, "autoPing[3]"});
    EXPECT_EQ(jsonOf({0, whole.out, {}}).value(QStringLiteral("address")).toString(), QStringLiteral("192.168.0.4"));
    EXPECT_EQ(whole.out.count(QLatin1Char('\n')), 1) << "one line of JSON";

    // With --json, the paths become the keys of one object.
    const CommandRun json = run({"get", "--json", file, "outlets[1].name", "version.userCount", "device.cycleTime"});
    ASSERT_EQ(json.status, kExitOk);
    const QJsonObject j = jsonOf(json);
    EXPECT_EQ(j.size(), 3);
    EXPECT_EQ(j["outlets[1].name"].toString(), QStringLiteral("Line\nbreak")) << "JSON keeps the text exactly";
    EXPECT_EQ(j["version.userCount"].toInt(), 1);
    // In the JSON output, a field such as the cycle time is the text getField gives, not a number.
    EXPECT_EQ(j["device.cycleTime"].toString(), getField(recordOf(file), u"device.cycleTime"));
}

TEST_F(EditCommandsTest, GetOfAnUnknownPathPrintsNothingAndFails)
{
    const QString file = newFile(QStringLiteral("lab.zbxcfg"));
    // An index past the last slot, a wrong capital letter, an empty path and a trailing dot are
    // all unknown. A valid path in front of the bad one is still not printed.
    for (const char* p : {"device.nothing", "users[16].name", "Device.cycleTime", "", "device."}) {
        SCOPED_TRACE(p);
        const CommandRun r = run({"get", file, "device.cycleTime", p});
        EXPECT_EQ(r.status, kExitFailed);
        expectOneErrorLine(r, "get");
        EXPECT_TRUE(r.err.contains(QStringLiteral(": no such field"))) << r.err.toStdString();
    }
}

TEST_F(EditCommandsTest, CheckReportsOneBadValuePerPageAndNothingOnACleanFile)
{
    // One bad value per page (per section of the registry): the window's messages for the pages named here, and
    // for any other page the first field where a plain bad text is accepted by the change and refused on leaving.
    const struct {
        const char* path;
        const char* text;
        const char* message;
    } known[] = {
        {"device.cycleTime", "0", "Cycle Time must be beteen 1 and 99"},
        {"outlets[3].name", "", "Outlet Name requires a value"},
        {"users[1].pin", "12", "The Pin Number must be between 4 and 10 characters"},
        {"groups[0].name", "", "Group Name requires a value"},
    };
    // Values no change can give (the address control gives only addresses, the date picker only dates), put into
    // the record as a file or a unit could bring them.
    const struct {
        const char* path;
        const char* message;
        void (*bring)(TConfigRecord&);
    } brought[] = {
        {"ip.gateway", "10.0.0.01 is not an IP address (no leading zeros)",
         [](TConfigRecord& r) { setText(r.ip.gateway, "10.0.0.01"); }},
        {"snmp.managers[1].address", "1.2.3 is not an IP address (four numbers separated by dots)",
         [](TConfigRecord& r) { setText(r.snmp.managers[1].address, "1.2.3"); }},
        {"email.serverAddress", "mail is not an IP address (digits and dots only)",
         [](TConfigRecord& r) { setText(r.email.serverAddress, "mail"); }},
        {"syslog.syslogServer", "10.0.0.256 is not an IP address (each of the four numbers 0-255)",
         [](TConfigRecord& r) { setText(r.syslog.syslogServer, "10.0.0.256"); }},
        {"events[0].day", "Invalid argument to date encode",
         [](TConfigRecord& r) {
             r.events[0].day = 31;
             r.events[0].month = 2;
         }},
        {"autoPing[4].address", "1.2.3.a is not an IP address (digits and dots only)",
         [](TConfigRecord& r) { setText(r.autoPing[4].address, "1.2.3.a"); }},
    };
    // Starts from a configuration with one more user (with a password), a group and an event, so
    // that every section has an element to hold a bad value. The record must pass check before
    // anything is spoiled.
    TConfigRecord rec = newConfiguration(kTwoInletsModem, kClock);
    ASSERT_FALSE(addUser(rec).refusal);
    setText(rec.users[1].password, "pw");
    ASSERT_FALSE(addGroup(rec).refusal);
    ASSERT_FALSE(addEvent(rec, kClock).refusal);
    rec.ip.ipMode = kIpModeStatic; // DHCP greys the addresses, and greyed fields are not checked
    ASSERT_TRUE(checkRecord(rec).isEmpty());

    QMap<QString, QString> expected; // path -> message
    QSet<QString> sections;
    for (const auto& k : known) {
        const FieldRef ref = *fieldRule(QString::fromLatin1(k.path));
        // Check{} means that change took the text. These bad values are accepted while typing and
        // refused only by checkRecord.
        ASSERT_EQ(ref.spec->change(rec, ref.element, QString::fromLatin1(k.text)), Check{}) << k.path;
        expected.insert(QString::fromLatin1(k.path), QString::fromLatin1(k.message));
        sections.insert(latin1(ref.spec->section));
    }
    // Written straight into the record, past any control.
    for (const auto& b : brought) {
        b.bring(rec);
        expected.insert(QString::fromLatin1(b.path), QString::fromLatin1(b.message));
        sections.insert(latin1(fieldRule(QString::fromLatin1(b.path))->spec->section));
    }
    // For each section not yet covered, the first shown, editable field of an in-use element is
    // looked for whose bad text the change takes and check then refuses.
    for (const QString& p : fieldPaths()) {
        const FieldRef ref = *fieldRule(p);
        const QString section = latin1(ref.spec->section);
        if (sections.contains(section) || !ref.spec->editable() || !elementInUse(rec, ref.spec->section, ref.element) ||
            !ref.spec->shown(rec))
            continue;
        for (const char* bad : {"", "0", "-1", "999", "x", "1"}) {
            TConfigRecord changed = rec;
            // A truthy Check means the change refused the text, so the next bad text is tried.
            if (ref.spec->change(changed, ref.element, QString::fromLatin1(bad)))
                continue;
            QMap<QString, QString> problems;
            for (const FieldProblem& problem : checkRecord(changed))
                problems.insert(problem.path, problem.refusal.message);
            const QString message = problems.value(p);
            // remove(p) == 1 confirms that p itself got a problem. The remaining problems must be
            // exactly the expected ones, so the new bad value spoils no other field.
            if (problems.remove(p) == 1 && problems == expected) {
                expected.insert(p, message);
                rec = changed;
                sections.insert(section);
                break;
            }
        }
    }
    // Every page that checks anything on leaving got its bad value.
    for (const QString& p : fieldPaths()) {
        const FieldSpec& spec = *fieldRule(p)->spec;
        // Only a field with a leave check (leaveFn) needs its section covered.
        EXPECT_TRUE(!spec.leaveFn || sections.contains(latin1(spec.section))) << "no bad value for " << p.toStdString();
    }

    const QString file = path(QStringLiteral("bad.zbxcfg"));
    WriteConfigFile(file, rec);
    const CommandRun r = run({"check", file});
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // check lists its problems on stdout as "path: message", one per line. Both lists are sorted,
    // since the order is not what is tested.
    QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList wanted;
    for (auto it = expected.begin(); it != expected.end(); ++it)
        wanted.append(it.key() + QStringLiteral(": ") + it.value());
    lines.sort();
    wanted.sort();
    EXPECT_EQ(lines, wanted);

    const CommandRun json = run({"check", "--json", file});
    EXPECT_EQ(json.status, kExitFailed);
    const QJsonObject j = jsonOf(json);
    EXPECT_EQ(j["file"].toString(), file);
    EXPECT_FALSE(j["valid"].toBool(true));
    QMap<QString, QString> reported;
    for (const QJsonValue& p : j["problems"].toArray())
        reported.insert(p["path"].toString(), p["message"].toString());
    // The JSON problems must be the same path-to-message map as the text output.
    EXPECT_EQ(reported, expected);

    // Each catalogue model's new configuration passes check, with empty output on both streams and
    // an empty "problems" list in JSON.
    for (const CatalogueEntry& e : kCatalogue) {
        SCOPED_TRACE(e.modelName);
        const QString clean = newFile(QStringLiteral("new%1.zbxcfg").arg(e.key), e.key);
        const CommandRun ok = run({"check", clean});
        EXPECT_EQ(ok.status, kExitOk) << ok.out.toStdString();
        EXPECT_TRUE(ok.out.isEmpty());
        EXPECT_TRUE(ok.err.isEmpty());
        const QJsonObject none = jsonOf(run({"check", clean, "--json"}));
        EXPECT_TRUE(none["valid"].toBool());
        EXPECT_TRUE(none["problems"].toArray().isEmpty());
    }
}

// Values a damaged file brings that no page could show or give, each named with its path and value; the file
// carries no checksum, so these checks are all that stands between it and a unit.
TEST_F(EditCommandsTest, CheckRefusesEveryValueADamagedFileHolds)
{
    // Each case spoils one field, so check must report exactly one problem. The text line shows
    // control characters escaped, while the JSON "value" holds the stored number or the text
    // itself.
    const struct {
        const char* path;
        const char* line; // what check prints after the path
        QJsonValue value;
        void (*damage)(TConfigRecord&);
    } cases[] = {
        {"outlets[0].initialState", "136 is not a value of the list: Last = 1, On = 2, Off = 3", 136,
         [](TConfigRecord& r) { r.outlets[0].initialState = 136; }},
        {"outlets[0].autoPingAddress", "\"x\\x07\\x8f\" is not an IP address (digits and dots only)", "x\u0007\u008f",
         [](TConfigRecord& r) { setText(r.outlets[0].autoPingAddress, "x\x07\xc2\x8f"); }},
        {"device.serialBaudRate", "9601 is not a value of the list: 115200, 57600, 38400, 19200, 9600, 4800, 2400",
         9601, [](TConfigRecord& r) { r.device.serialBaudRate = 9601; }},
        {"device.deviceName", "\"Lab\\x1b[2J\" holds a control character", "Lab\u001b[2J",
         [](TConfigRecord& r) { setText(r.device.deviceName, "Lab\x1b[2J"); }},
        {"device.cycleTime", "Cycle Time must be beteen 1 and 99", 150,
         [](TConfigRecord& r) { r.device.cycleTime = 150; }},
        {"web.webEnable", "2 is not a check box value (0 or 1)", 2, [](TConfigRecord& r) { r.web.webEnable = 2; }},
        {"version.userCount", "40 is more than the 16 user slots", 40,
         [](TConfigRecord& r) {
             // The count goes past the slots, and all sixteen slots get a name and a password, so
             // the count is the only problem.
             r.version.userCount = 40;
             for (int i = 1; i < kUserSlots; ++i) {
                 setText(r.users[i].name, "u" + std::to_string(i));
                 setText(r.users[i].password, "pw");
             }
         }},
        {"autoPing[2].failCount", "Fail Count must be between 1 and 99, not 0", 0,
         [](TConfigRecord& r) { r.autoPing[2].failCount = 0; }},
        {"autoPing[5].applyTo", "12 is not a position of the list (-1 for none, or 0 to 7)", 12,
         [](TConfigRecord& r) { r.autoPing[5].applyTo = 12; }},
        {"email.retryDelay", "Retry Delay must be between 0 and 999, not 4000", 4000,
         [](TConfigRecord& r) { r.email.retryDelay = 4000; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case rewrites the same file name with a fresh configuration and its one damage.
        const QString file = newFile(QStringLiteral("damaged.zbxcfg"), kTwoInletsModem, c.damage);
        const CommandRun r = run({"check", file});
        EXPECT_EQ(r.status, kExitFailed);
        EXPECT_EQ(r.out, QStringLiteral("%1: %2\n").arg(QLatin1String(c.path), QString::fromUtf8(c.line)));
        const CommandRun json = run({"check", file, "--json"});
        EXPECT_EQ(json.status, kExitFailed);
        const QJsonObject j = jsonOf(json);
        EXPECT_FALSE(j["valid"].toBool(true));
        const QJsonArray problems = j["problems"].toArray();
        ASSERT_EQ(problems.size(), 1);
        EXPECT_EQ(problems[0]["path"].toString(), QLatin1String(c.path));
        EXPECT_EQ(problems[0]["value"], c.value);
    }
}

// One byte of a saved file flipped garbles a whole cipher block: here outlet 1's initial state and most of its ping
// address. check names them, and the upload of the Outlets section is refused before anything is sent
// (UnitCommandsTest.AnUploadOfValuesThePagesCouldNotGiveSendsNothingUnlessForced).
TEST_F(EditCommandsTest, AFlippedByteIsFoundByCheck)
{
    const QString file = newFile(QStringLiteral("lab.zbxcfg"));
    QByteArray bytes = readAll(file);
    // The position of outlets[0].initialState within the record. The file byte at that same offset
    // is the one that gets flipped.
    const qsizetype at = offsetof(TConfigRecord, outlets) + offsetof(TOutletSettings, initialState);
    // XOR with 0x01 flips only the lowest bit of that byte.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    writeAll(file, bytes);
    const CommandRun r = run({"check", "--json", file});
    EXPECT_EQ(r.status, kExitFailed);
    const QJsonObject j = jsonOf(r);
    EXPECT_FALSE(j["valid"].toBool(true));
    QStringList paths;
    for (const QJsonValue& p : j["problems"].toArray())
        paths.append(p["path"].toString());
    // At least one problem must be found, and every problem must lie within outlet 0.
    ASSERT_FALSE(paths.isEmpty());
    for (const QString& p : paths)
        EXPECT_TRUE(p.startsWith(QLatin1String("outlets[0]."))) << p.toStdString();
}

// The README's example run twice, with another name the second time: the second run adds a second user instead of
// renaming the first, and neither run leaves a user without a password behind.
TEST_F(EditCommandsTest, AnAddedUserIsNamedBySectionPlusAndNeverReplacesOne)
{
    const QString file = newFile(QStringLiteral("lab.zbxcfg"));
    for (const char* name : {"ops", "backup"}) {
        const CommandRun r =
            run({"set", file, "--add", "users", QStringLiteral("users[+].name=%1").arg(QLatin1String(name)),
                 "users[+].password=s3cret"});
        ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    TConfigRecord rec = recordOf(file);
    // Two runs with --add give two new users after the first one: the second run does not rename
    // the user the first run added.
    ASSERT_EQ(rec.version.userCount, 3);
    EXPECT_EQ(textOf(rec.users[0].name), "admin");
    EXPECT_EQ(textOf(rec.users[1].name), "ops");
    EXPECT_EQ(textOf(rec.users[2].name), "backup");
    EXPECT_EQ(textOf(rec.users[2].password), "s3cret");
    EXPECT_EQ(run({"check", file}).status, kExitOk);

    // Without an --add before it, a [+] path adds the element; later [+] paths name that same one.
    const CommandRun implicit = run({"set", file, "users[+].name=night", "users[+].password=pw", "events[+].name=Off"});
    ASSERT_EQ(implicit.status, kExitOk) << implicit.err.toStdString();
    // Only adds and the write are reported. The names and passwords set are not.
    EXPECT_EQ(implicit.out,
              QStringLiteral("users[3]: added \"NewUser4\"\nevents[0]: added \"NewEvent1\"\nwrote \"%1\"\n").arg(file));
    rec = recordOf(file);
    EXPECT_EQ(rec.version.userCount, 4);
    EXPECT_EQ(textOf(rec.users[3].name), "night");
    EXPECT_EQ(textOf(rec.events[0].name), "Off");

    // Two adds on one line: [+] names the last one.
    ASSERT_EQ(run({"set", file, "--add", "groups", "groups[+].name=A", "--add", "groups", "groups[+].name=B"}).status,
              kExitOk);
    rec = recordOf(file);
    EXPECT_EQ(textOf(rec.groups[0].name), "A");
    EXPECT_EQ(textOf(rec.groups[1].name), "B");

    const Snapshot before = snapshot(file, true);
    // Outlets have fixed slots, so [+] is refused for them, and the file keeps its bytes and its
    // date.
    const CommandRun outlets = run({"set", file, "outlets[+].name=x"});
    EXPECT_EQ(outlets.status, kExitFailed);
    EXPECT_EQ(
        outlets.err,
        QStringLiteral("relvoctl: set: outlets[+].name: [+] names a new element only of users, groups, events\n"));
    EXPECT_EQ(snapshot(file), before);
}

// What set would write must pass check: the whole list is printed, with the values the file held before marked,
// and nothing is written.
TEST_F(EditCommandsTest, SetNeverWritesAFileThatCheckRefuses)
{
    // The file already holds 9 in a list that has only 1 to 3.
    const QString file =
        newFile(QStringLiteral("lab.zbxcfg"), kTwoInletsModem, [](TConfigRecord& r) { r.outlets[2].initialState = 9; });
    const Snapshot before = snapshot(file, true);
    const QString out = path(QStringLiteral("out.zbxcfg"));
    // The added user has no password, and the file's own bad list value remains. Both are listed,
    // and the total is given in the last line. Neither FILE nor the -o file is written.
    const CommandRun r = run({"set", file, "--add", "users", "device.cycleTime=20", "-o", out});
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(r.err,
              QStringLiteral("relvoctl: set: outlets[2].initialState: 9 is not a value of the list: Last = 1, On = 2, "
                             "Off = 3 (so in \"%1\" already)\n"
                             "relvoctl: set: users[1].password: Password requires a value\n"
                             "relvoctl: set: nothing was written: the configuration would not pass relvoctl check (2 "
                             "value(s) above)\n")
                  .arg(file));
    EXPECT_EQ(snapshot(file), before);
    EXPECT_FALSE(QFileInfo::exists(out));

    // Mending every value writes the file.
    const CommandRun mended =
        run({"set", file, "--add", "users", "users[+].password=pw", "outlets[2].initialState=On"});
    ASSERT_EQ(mended.status, kExitOk) << mended.err.toStdString();
    EXPECT_EQ(run({"check", file}).status, kExitOk);
}

// A value given whole is told the range or the kind of value the field takes, not the length the control keeps
// while it is typed; an address what an address is made of.
TEST_F(EditCommandsTest, RefusedValuesAreToldTheirRangeOrKind)
{
    const QString file = newFile(QStringLiteral("lab.zbxcfg"));
    const Snapshot before = snapshot(file, true);
    const struct {
        const char* edit;
        const char* line;
    } cases[] = {
        {"device.cycleTime=150", "device.cycleTime: Cycle Time must be beteen 1 and 99"},
        {"device.cycleTime=abc", "device.cycleTime: 'abc' is not a whole number"},
        {"device.cycleTime=15.5", "device.cycleTime: '15.5' is not a whole number"},
        {"device.delayTime=-3", "device.delayTime: A delay time (0-99) must be entered!"},
        {"device.mainAHighAlarm=x1", "device.mainAHighAlarm: 'x1' is not a number"},
        {"web.webPort=99999", "web.webPort: The Web Port must be between 1 and 65535"},
        {"autoPing[0].failCount=100", "autoPing[0].failCount: Fail Count must be between 1 and 99"},
        {"ip.ipMode=Static", nullptr},
        {"ip.gateway=300.1.2.3", "ip.gateway: 300.1.2.3 is not an IP address (each of the four numbers 0-255)"},
        {"syslog.syslogServer=10.0.0", "syslog.syslogServer: 10.0.0 is not an IP address (four numbers separated by "
                                       "dots)"},
        {"time.timeServer=pool.ntp", "time.timeServer: pool.ntp is not an IP address (digits and dots only)"},
        {"email.serverAddress=10.0.0.07", "email.serverAddress: 10.0.0.07 is not an IP address (no leading zeros)"},
        {"device.deviceName=a name of twenty-one!", "device.deviceName: device.deviceName takes at most 20 characters"},
        {"users[0].pin=12a4", "users[0].pin: users[0].pin takes only digits"},
    };
    QStringList earlier; // a line's edits come after those that must go before them (the IP mode)
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        // A case without a message is not tested by itself. It is placed before every later edit:
        // static mode enables the address fields those cases refuse.
        if (!c.line) {
            earlier.append(QString::fromLatin1(c.edit));
            continue;
        }
        // The earlier edits are accepted, so the whole line fails only on this case's edit, with
        // that single message.
        const CommandRun r = run(QStringList{"set", file} + earlier + QStringList{QString::fromLatin1(c.edit)});
        EXPECT_EQ(r.status, kExitFailed);
        EXPECT_EQ(r.err, QStringLiteral("relvoctl: set: %1\n").arg(QLatin1String(c.line)));
        EXPECT_EQ(snapshot(file), before);
    }
}

TEST_F(EditCommandsTest, CheckJoinsAMessagesLinesAndMakesNamesHarmless)
{
    // Two users with the same name, which holds an escape character. Check must report both of
    // them.
    const QString file = newFile(QStringLiteral("lab.zbxcfg"), kTwoInletsModem, [](TConfigRecord& r) {
        ASSERT_FALSE(addUser(r).refusal);
        setText(r.users[0].name, "a\x1b]0;x");
        setText(r.users[1].name, "a\x1b]0;x");
        setText(r.users[1].password, "pw");
    });
    const CommandRun r = run({"check", file});
    EXPECT_EQ(r.status, kExitFailed);
    // The duplicate is reported on both users. The escape character is printed as '?', so no
    // control character reaches the terminal.
    EXPECT_EQ(r.out, QStringLiteral("users[0].name: User a?]0;x already exists Please enter a different user name\n"
                                    "users[1].name: User a?]0;x already exists Please enter a different user name\n"));
}

TEST_F(EditCommandsTest, MalformedLinesAndUnreadableFiles)
{
    const QString file = newFile(QStringLiteral("lab.zbxcfg"));
    const Snapshot before = snapshot(file, true);
    const QString missing = path(QStringLiteral("missing.zbxcfg"));
    const QString notConfig = path(QStringLiteral("junk.zbxcfg"));
    writeAll(notConfig, QByteArray(1000, 'j'));
    const struct {
        QStringList args;
        int status;
        // Usage errors give 2, and a file that cannot be read or written gives 1 under set and
        // get. Under check, an unreadable file also gives 2.
        const char* names; // what the line must name; empty: anything
    } cases[] = {
        {{"set", file}, 2, "nothing to set"},
        {{"set"}, 2, "missing FILE"},
        {{"set", file, "device.cycleTime"}, 2, "\"device.cycleTime\" is not PATH=VALUE"},
        {{"set", file, "=5"}, 2, "is not PATH=VALUE"},
        {{"set", file, "--add"}, 2, "--add takes one of users, groups"},
        {{"set", file, "--add", "outlets"}, 2, "not \"outlets\""},
        {{"set", file, "--delete", "users"}, 2, "--delete takes users[N] or groups[N]"},
        {{"set", file, "--delete", "users[x]"}, 2, "users[x]"},
        {{"set", file, "-x", "device.cycleTime=5"}, 2, "unknown option \"-x\""},
        {{"set", file, "device.cycleTime=5", "-o", ""}, 2, "the output file name is empty"},
        {{"set", file, "device.cycleTime=5", "-o", "a", "-o", "b"}, 2, "given more than once"},
        {{"set", missing, "device.cycleTime=5"}, 1, "missing.zbxcfg"},
        {{"set", notConfig, "device.cycleTime=5"}, 1, "junk.zbxcfg"},
        {{"set", file, "device.cycleTime=5", "-o", path(QStringLiteral("no/dir/x.zbxcfg"))}, 1, "no/dir/x.zbxcfg"},
        {{"get", file}, 2, "give FILE and at least one PATH"},
        {{"get", file, "device.cycleTime", "--xml"}, 2, "unknown option"},
        {{"get", missing, "device.cycleTime"}, 1, "missing.zbxcfg"},
        {{"check"}, 2, "missing FILE"},
        {{"check", file, file}, 2, "too many arguments"},
        {{"check", missing}, 2, "missing.zbxcfg"},
        {{"check", notConfig, "--json"}, 2, "junk.zbxcfg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CommandRun r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        // Each case writes one error line prefixed with its command name, and the line must name
        // the bad argument or the file.
        expectOneErrorLine(r, c.args.first().toLatin1().constData());
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.names))) << r.err.toStdString();
        EXPECT_EQ(snapshot(file), before);
    }
    // The missing file was not created, and the junk file was not rewritten.
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(readAll(notConfig), QByteArray(1000, 'j'));
}

TEST_F(EditCommandsTest, AfterTheDoubleDashEveryWordIsFileOrValue)
{
    const QString file = newFile(QStringLiteral("-lab.zbxcfg"));
    // The file name starts with '-' and is given relative to the test directory, so the working
    // directory is changed for the two runs.
    const QString here = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // After "--", "-lab.zbxcfg" is FILE and "-o" is only the value of the edit.
    const CommandRun r = run({"set", "--", "-lab.zbxcfg", "device.deviceName=-o"});
    // After "--", even "--add" is read as an edit, and it has no '=', so it is refused as a usage
    // error.
    const CommandRun add = run({"set", "--", "-lab.zbxcfg", "--add"});
    // The working directory is restored before any check on the two runs, so a failed check cannot
    // leave it changed.
    ASSERT_TRUE(QDir::setCurrent(here));
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    EXPECT_EQ(textOf(recordOf(file).device.deviceName), "-o");
    EXPECT_EQ(add.status, kExitUsage);
    EXPECT_TRUE(add.err.contains(QStringLiteral("\"--add\" is not PATH=VALUE"))) << add.err.toStdString();
}

} // namespace
} // namespace relvo::cli
