/*
 * Exercises saving and opening of enciphered configuration files. WriteConfigFile stamps the
 * record with version "1.60", pads its 3850 bytes to 3856 and enciphers them, and writes the file
 * owner-only without harming a previous file when the save fails. readConfigFile deciphers a file
 * and sorts it into the current, 1.30 or older layout by its version text; it flags a tail lost
 * when the last block is cut, and refuses files of the wrong size, kind or version with a
 * StorageError naming the path. convertConfig and openedRecord turn old images into the current
 * record, moving sections and filling defaults. Inputs come from the builder's pattern images, so
 * each check compares byte ranges at known offsets.
 */
#include "storage/config_file.h"

#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "storage/config_file_builder.h"
#include "storage/storage_error.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace relvo {
namespace {

using test::bytesAt;
using test::copied;
using test::decipheredFile;
using test::encipheredFile;
using test::fixturePath;
using test::patternImage;
using test::patternRecord;
using test::plainOf;

// A fixed clock, so every test that calls newConfiguration starts from the same time values.
constexpr LocalClock kClock{2025, 6, 1, 8, 30};

class ConfigFileTest : public test::TempDirTest {
protected:
    // Compares every byte of both records, so a change in any field or unnamed byte makes the
    // records differ.
    static bool sameRecord(const TConfigRecord& a, const TConfigRecord& b)
    {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    // Writes the image as a file of its own, enciphered, and reads it back through the file reader.
    OpenedConfig openImage(const QByteArray& image, const char* name)
    {
        // The file goes into the test's temporary folder under the given name, enciphered the same
        // way any writer stores it.
        const QString file = path(QString::fromLatin1(name));
        writeAll(file, encipheredFile(image));
        return readConfigFile(file);
    }
    // AutoPing rules from..15 hold exactly the rule a conversion gives when the file has none.
    static void expectConvertedDefaultRules(const TConfigRecord& rec, int from)
    {
        // Runs from rule index `from` up to kAutoPingEntries - 1, byte-comparing each entry with
        // the default rule built from kConvertedAutoPingFrequency.
        for (int n = from; n < kAutoPingEntries; ++n) {
            const TAutoPingEntry expected = defaultAutoPingRule(n, kConvertedAutoPingFrequency);
            EXPECT_EQ(std::memcmp(&rec.autoPing[n], &expected, sizeof expected), 0) << "rule " << n;
        }
        // Rule 16 is also checked field by field, with frequency 10.
        expectLastRuleIsTheDefault(rec, 10);
    }
    static void expectLastRuleIsTheDefault(const TConfigRecord& rec, int frequency)
    {
        // Taken by copy, so the packed multi-byte fields can be handed to the test macros.
        const TAutoPingEntry last = rec.autoPing[15];
        EXPECT_EQ(textOf(last.address), "192.168.0.16");
        EXPECT_EQ(last.action, 0);
        EXPECT_EQ(copied(last.frequency), frequency);
        EXPECT_EQ(last.failCount, 3);
        EXPECT_EQ(copied(last.applyTo), -1);
    }
    QStringList entries() const
    {
        // Hidden entries are listed too, so a leftover temporary dot-file would make the list
        // differ.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

// ---- saving -------------------------------------------------------------------------------------------------

TEST_F(ConfigFileTest, SaveWrites3856BytesThatDecipherTo160AndTheRecord)
{
    TConfigRecord rec = newConfiguration(3, kClock);
    const QString file = path("new.zbxcfg");
    WriteConfigFile(file, rec);
    const QByteArray stored = readAll(file);
    // The 3850-byte record rounds up to 241 blocks, which is 3856 bytes.
    ASSERT_EQ(stored.size(), 3856);
    const QByteArray plain = decipheredFile(stored);
    EXPECT_EQ(plain.left(5), QByteArray("1.60\0", 5));
    EXPECT_EQ(plain.left(3850), plainOf(rec));
    // The six bytes past the record are the zero padding enciphered with the last block.
    EXPECT_EQ(plain.mid(3850), QByteArray(6, '\0'));
}

TEST_F(ConfigFileTest, SaveSetsTheWholeVersionFieldAndOpeningGivesBackAll3850Bytes)
{
    TConfigRecord rec = patternRecord(11);
    // Filling all 11 version bytes with 'q' shows that the save rewrites the whole field: "1.60"
    // followed by seven zeros.
    std::memset(rec.fileVersion, 'q', sizeof rec.fileVersion);
    const QString file = path("round.zbxcfg");
    WriteConfigFile(file, rec);
    // The save stamps the caller's record in place, so rec itself now holds the new version text.
    EXPECT_EQ(std::string(rec.fileVersion, 11), std::string("1.60\0\0\0\0\0\0\0", 11));
    TConfigRecord expected = patternRecord(11);
    std::memcpy(expected.fileVersion, rec.fileVersion, sizeof rec.fileVersion);
    EXPECT_TRUE(sameRecord(rec, expected)) << "only the version field changes";

    const OpenedConfig opened = readConfigFile(file);
    EXPECT_EQ(opened.layout, ConfigLayout::Current);
    EXPECT_FALSE(opened.needsConversion());
    EXPECT_FALSE(opened.tailLost);
    EXPECT_EQ(opened.versionText, "1.60");
    // Both ways of getting the record from a current-layout file give back all 3850 bytes
    // unchanged.
    EXPECT_TRUE(sameRecord(configFromImage(opened), rec));
    EXPECT_TRUE(sameRecord(openedRecord(opened), rec));
}

TEST_F(ConfigFileTest, SavedFilesAreReadableByTheirOwnerOnly)
{
    TConfigRecord rec = newConfiguration(0, kClock);
    const QString fresh = path("fresh.zbxcfg");
    // Under umask 022, a new file would normally get mode 0644, so mode 0600 shows that the save
    // sets the mode itself.
    const mode_t old = ::umask(022);
    WriteConfigFile(fresh, rec);
    EXPECT_EQ(modeOf(fresh), 0600u);

    // Replacing a file that others could read tightens it as well.
    const QString shared = path("shared.zbxcfg");
    writeAll(shared, "old");
    // The file being replaced starts out readable by others; the save must still leave mode 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0644), 0);
    WriteConfigFile(shared, rec);
    ::umask(old);
    EXPECT_EQ(modeOf(shared), 0600u);
    EXPECT_EQ(readAll(shared).size(), 3856);
}

TEST_F(ConfigFileTest, FailedSavesLeaveTheRecordAndNoFileBehind)
{
    TConfigRecord rec = patternRecord(5);
    // A 1.30 version text with trailing bytes; `before` keeps this exact state, to show that a
    // failed save does not stamp "1.60".
    std::memcpy(rec.fileVersion, "1.30\0xyz", 8);
    const TConfigRecord before = rec;
    const QString folder = path("folder.zbxcfg");
    ASSERT_TRUE(QDir().mkdir(folder));
    // One path whose parent folders do not exist, and one that names an existing folder; both
    // saves must throw.
    const QString targets[] = {path("missing/sub/x.zbxcfg"), folder};
    for (const QString& target : targets) {
        try {
            WriteConfigFile(target, rec);
            ADD_FAILURE() << "saved to " << target.toStdString();
        } catch (const StorageError& e) {
            // The error message must contain the target path.
            EXPECT_NE(std::string(e.what()).find(target.toStdString()), std::string::npos) << e.what();
        }
        EXPECT_TRUE(sameRecord(rec, before));
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The folder is untouched, and no temporary file is left beside it.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("folder.zbxcfg")});
}

// A disk that fills up while writing: the size limit makes every write past 1000 bytes fail with EFBIG.
class FileSizeLimit {
public:
    // Keeps the old limits so they can be restored, and ignores SIGXFSZ: an ignored signal makes a
    // write past the limit fail with EFBIG instead of ending the process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the size limit first and then the signal handler, so nothing runs under the lowered
    // limit with the default handler back.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    // Holds both soft and hard limits; only the soft limit is lowered.
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

// A 1000-byte limit is below the 3856 bytes of a file, so the second save fails partway. The old
// file staying byte-identical shows that the new bytes never went straight into it.
TEST_F(ConfigFileTest, ASaveThatFailsHalfwayKeepsThePreviousFileWhole)
{
    TConfigRecord first = newConfiguration(1, kClock);
    const QString file = path("kept.zbxcfg");
    WriteConfigFile(file, first);
    const QByteArray previous = readAll(file);

    TConfigRecord second = patternRecord(9);
    // A distinct version text, so the test can tell whether the failed save stamped the record
    // with "1.60".
    std::memcpy(second.fileVersion, "2.00", 5);
    const TConfigRecord before = second;
    {
        FileSizeLimit limit(1000);
        EXPECT_THROW(WriteConfigFile(file, second), StorageError);
    }
    EXPECT_EQ(readAll(file), previous);
    EXPECT_TRUE(sameRecord(second, before)) << "a failed save does not mark the record as saved";
    EXPECT_EQ(entries(), QStringList{QStringLiteral("kept.zbxcfg")}) << "no temporary file is left";
}

TEST_F(ConfigFileTest, SavingIntoAFolderWithoutWritePermissionKeepsTheOldFile)
{
    test::runUnprivileged(dir.path(), [this] {
        const QString folder = path("locked");
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString file = folder + QStringLiteral("/a.zbxcfg");
        TConfigRecord rec = newConfiguration(2, kClock);
        WriteConfigFile(file, rec);
        const QByteArray previous = readAll(file);
        // Mode 0500 removes write permission on the folder, so no new entry can be created there;
        // the save must throw and keep a.zbxcfg.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
        TConfigRecord other = patternRecord(1);
        EXPECT_THROW(WriteConfigFile(file, other), StorageError);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        EXPECT_EQ(readAll(file), previous);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("a.zbxcfg")})
            << "no temporary file is left";
    });
}

// ---- the 3850-byte version 1.60 file ------------------------------------------------------------------------

TEST_F(ConfigFileTest, AFileCutInsideItsLastBlockResetsTheLastAutoPingRule)
{
    // The record ends at byte 3849, inside the last block (bytes 3840 to 3855). Cutting the file
    // to 3850, 3851 or 3855 bytes loses part of that block's cipher text. Bytes deciphered from it
    // cannot be used, and they fall in AutoPing rule 16, so that rule is reset.
    const TConfigRecord rec = patternRecord(21);
    const QByteArray whole = encipheredFile(plainOf(rec));
    for (int size : {3850, 3851, 3855}) {
        SCOPED_TRACE(size);
        const QString file = path(QStringLiteral("short%1.zbxcfg").arg(size));
        writeAll(file, whole.left(size));
        const OpenedConfig opened = readConfigFile(file);
        EXPECT_EQ(opened.layout, ConfigLayout::Current);
        EXPECT_TRUE(opened.tailLost);
        EXPECT_FALSE(opened.needsConversion());
        EXPECT_TRUE(lostTailNote(opened).contains(QStringLiteral("AutoPing rule 16")))
            << lostTailNote(opened).toStdString();
        const TConfigRecord got = openedRecord(opened);
        // The offset where rule 16 starts; every byte before it must come through unchanged.
        const std::size_t rule16 = offsetof(TConfigRecord, autoPing) + 15 * sizeof(TAutoPingEntry);
        EXPECT_EQ(bytesAt(got, 0, rule16), bytesAt(rec, 0, rule16));
        expectLastRuleIsTheDefault(got, 2);
    }
}

TEST_F(ConfigFileTest, WholeOrLongerCurrentFilesLoseNothing)
{
    const TConfigRecord rec = patternRecord(4);
    QByteArray longer = encipheredFile(plainOf(rec));
    longer.append(QByteArray(100, 'z'));
    // Pads the file to exactly 64 KiB (65536 bytes); the refusal test shows that one more byte is
    // too large.
    longer.append(QByteArray(64 * 1024 - longer.size(), '\x01')); // exactly the largest size accepted
    const QString file = path("long.zbxcfg");
    writeAll(file, longer);
    const OpenedConfig opened = readConfigFile(file);
    EXPECT_FALSE(opened.tailLost);
    EXPECT_EQ(lostTailNote(opened), QString());
    EXPECT_TRUE(sameRecord(openedRecord(opened), rec));
}

// ---- version 1.30 --------------------------------------------------------------------------------------------

TEST_F(ConfigFileTest, Version130KeepsItsOffsetsAndGetsDefaultsBeyondItsImage)
{
    const QByteArray image = patternImage(kOldImageSize, "1.30", 17);
    const OpenedConfig opened = openImage(image, "v130.zbxcfg");
    EXPECT_EQ(opened.layout, ConfigLayout::Version130);
    EXPECT_TRUE(opened.needsConversion());
    EXPECT_EQ(layoutName(opened.layout), QStringLiteral("1.30"));
    // configFromImage accepts only the current layout and throws for a 1.30 image.
    EXPECT_THROW(configFromImage(opened), std::invalid_argument);
    const TConfigRecord rec = convertConfig(opened);

    const std::size_t event16 = offsetof(TConfigRecord, events) + 15 * sizeof(TTimedEvent);
    // The three bytes starting at retryDelay are skipped in the comparison, since the conversion
    // sets retryDelay to 10 and emailEnabled to 0. All other bytes before timed event 16 keep
    // their offsets.
    const std::size_t retry = offsetof(TConfigRecord, email) + offsetof(TEmailSettings, retryDelay);
    EXPECT_EQ(bytesAt(rec, 0, retry), bytesAt(image, 0, retry));
    EXPECT_EQ(bytesAt(rec, retry + 3, event16 - retry - 3), bytesAt(image, retry + 3, event16 - retry - 3));
    EXPECT_EQ(textOf(rec.fileVersion), "1.30");
    EXPECT_EQ(copied(rec.email.retryDelay), 10);
    EXPECT_EQ(rec.email.emailEnabled, 0);
    // Timed event 16 comes out all zeros, and every AutoPing rule gets the conversion default.
    EXPECT_EQ(bytesAt(rec, event16, sizeof(TTimedEvent)), std::string(sizeof(TTimedEvent), '\0'));
    expectConvertedDefaultRules(rec, 0);
}

TEST_F(ConfigFileTest, Version130FixtureConverts)
{
    // A stored 1.30 file, checked field by field after conversion.
    const OpenedConfig opened = readConfigFile(fixturePath("version_130.zbxcfg"));
    ASSERT_EQ(opened.layout, ConfigLayout::Version130);
    EXPECT_FALSE(opened.tailLost);
    const TConfigRecord rec = openedRecord(opened);
    EXPECT_EQ(textOf(rec.fileVersion), "1.30");
    EXPECT_EQ(copied(rec.version.currentRating), 15.0f);
    EXPECT_EQ(rec.version.hasModem, 1);
    EXPECT_EQ(rec.version.firmwareCheckB, 1);
    EXPECT_EQ(rec.version.firmwareInfo[3], 4);
    EXPECT_EQ(textOf(rec.device.deviceName), "Lab-130");
    EXPECT_EQ(copied(rec.device.serialBaudRate), 57600u);
    EXPECT_EQ(copied(rec.device.voltageHighAlarm), 140.0f);
    EXPECT_EQ(copied(rec.device.voltageLowAlarm), 95.0f);
    EXPECT_EQ(textOf(rec.outlets[7].name), "Port8");
    EXPECT_EQ(textOf(rec.users[0].name), "root");
    EXPECT_EQ(textOf(rec.users[0].email), "root@example.net");
    EXPECT_EQ(textOf(rec.groups[0].name), "Servers");
    EXPECT_EQ(copied(rec.web.webPort), 8080);
    EXPECT_EQ(textOf(rec.snmp.readCommunity), "public1");
    EXPECT_EQ(textOf(rec.email.emailAddress), "relvo@example.net");
    // The conversion replaces the stored values of these two email fields.
    EXPECT_EQ(copied(rec.email.retryDelay), 10) << "the file held 55";
    EXPECT_EQ(rec.email.emailEnabled, 0) << "the file held 1";
    EXPECT_EQ(copied(rec.time.year), 2010);
    EXPECT_EQ(textOf(rec.events[0].name), "Wake");
    EXPECT_EQ(rec.events[0].byte21, 0xAA);
    EXPECT_EQ(textOf(rec.events[15].name), "") << "the image ends inside timed event 16";
    EXPECT_EQ(textOf(rec.autoPing[0].address), "192.168.0.1");
}

// ---- the older layout ----------------------------------------------------------------------------------------

TEST_F(ConfigFileTest, OlderLayoutMovesEverySectionToItsNewPlace)
{
    // The version text "1.0" places this image in the older layout.
    const QByteArray image = patternImage(kOldImageSize, "1.0", 29);
    const OpenedConfig opened = openImage(image, "old.zbxcfg");
    EXPECT_EQ(opened.layout, ConfigLayout::Older);
    EXPECT_EQ(opened.versionText, "1.0");
    EXPECT_EQ(layoutName(opened.layout), QStringLiteral("the older layout"));
    const TConfigRecord rec = openedRecord(opened);

    // In the result, bytes 0 to 10 (the version) are zero and bytes 11 to 18 are copied from the
    // image. Bytes 19 to 24 are zero because the older image has nothing to fill them.
    EXPECT_EQ(bytesAt(rec, 0, 11), std::string(11, '\0')) << "fileVersion is empty";
    EXPECT_EQ(bytesAt(rec, 11, 8), bytesAt(image, 11, 8));
    EXPECT_EQ(bytesAt(rec, 19, 6), std::string(6, '\0')) << "firmware bytes have no source";
    struct Moved {
        std::size_t from, to, n;
    };
    // Each entry moves n bytes from image offset `from` to record offset `to`. The shift grows
    // from 6 to 14 to 17: for example, image bytes 19 to 65 land at 25 to 71, and the timed events
    // move from 2985 to 3002.
    const Moved moved[] = {{19, 25, 47},      {66, 80, 328},    {394, 408, 1968}, {2362, 2376, 176},
                           {2538, 2552, 49},  {2587, 2601, 4},  {2591, 2605, 3},  {2594, 2608, 134},
                           {2728, 2742, 211}, {2939, 2956, 29}, {2968, 2985, 17}, {2985, 3002, 496}};
    for (const Moved& m : moved)
        EXPECT_EQ(bytesAt(rec, m.to, m.n), bytesAt(image, m.from, m.n)) << "image offset " << m.from;
    EXPECT_EQ(copied(rec.device.voltageHighAlarm), 150.0f);
    EXPECT_EQ(copied(rec.device.voltageLowAlarm), 90.0f);
    EXPECT_EQ(copied(rec.email.retryDelay), 10);
    EXPECT_EQ(rec.email.emailEnabled, 0);

    // Old outlet i starts at 66 + 41 * i. Its bytes 22 to 37 give the rule address, and bytes 38,
    // 39 and 40 give action, frequency and failCount. For i = 2, the address comes from image
    // bytes 170 to 185.
    for (int i = 0; i < kOutletCount; ++i) {
        const std::size_t old = 66 + static_cast<std::size_t>(i) * 41;
        const TAutoPingEntry rule = rec.autoPing[i];
        EXPECT_EQ(std::string(rule.address, 16), bytesAt(image, old + 22, 16)) << i;
        EXPECT_EQ(rule.action, static_cast<std::uint8_t>(image[old + 38])) << i;
        EXPECT_EQ(copied(rule.frequency), static_cast<std::uint8_t>(image[old + 39])) << i;
        EXPECT_EQ(rule.failCount, static_cast<std::uint8_t>(image[old + 40])) << i;
        // applyTo is the outlet index when the old action byte is nonzero, and -1 otherwise.
        EXPECT_EQ(copied(rule.applyTo), image[old + 38] != 0 ? i : -1) << i;
    }
    // Rules past the outlet count hold the conversion default.
    expectConvertedDefaultRules(rec, kOutletCount);
}

TEST_F(ConfigFileTest, OlderLayoutFixtureConverts)
{
    const OpenedConfig opened = readConfigFile(fixturePath("older_layout.zbxcfg"));
    ASSERT_EQ(opened.layout, ConfigLayout::Older);
    EXPECT_EQ(opened.versionText, "1.20");
    const TConfigRecord rec = openedRecord(opened);
    // The file reports version text "1.20", yet the converted record's fileVersion is empty, as
    // for every older-layout image.
    EXPECT_EQ(textOf(rec.fileVersion), "");
    EXPECT_EQ(copied(rec.version.currentRating), 20.0f);
    EXPECT_EQ(rec.version.inletCount, 2);
    EXPECT_EQ(rec.version.userCount, 1);
    EXPECT_EQ(rec.version.firmwareCheckB, 0);
    EXPECT_EQ(textOf(rec.device.deviceName), "Old-Unit");
    EXPECT_EQ(copied(rec.device.consoleTimeout), 300);
    EXPECT_EQ(copied(rec.device.serialBaudRate), 9600u);
    EXPECT_EQ(copied(rec.device.mainBLowAlarm), 2.0f);
    EXPECT_EQ(copied(rec.device.voltageHighAlarm), 150.0f);
    EXPECT_EQ(copied(rec.device.voltageLowAlarm), 90.0f);
    EXPECT_EQ(textOf(rec.users[0].name), "boss");
    EXPECT_EQ(textOf(rec.users[0].password), "secret");
    EXPECT_EQ(textOf(rec.ip.ipAddress), "10.0.0.5");
    EXPECT_EQ(copied(rec.telnet.telnetPort), 2323);
    EXPECT_EQ(textOf(rec.email.serverAddress), "10.0.0.25");
    EXPECT_EQ(copied(rec.email.retryDelay), 10);
    EXPECT_EQ(textOf(rec.time.timeServer), "10.0.0.123");
    EXPECT_EQ(copied(rec.time.minute), 30);
    EXPECT_EQ(textOf(rec.syslog.syslogServer), "10.0.0.7");
    EXPECT_EQ(textOf(rec.events[15].name), "Last");
    EXPECT_EQ(rec.events[15].applyTo, 7);
    for (int i = 0; i < kOutletCount; ++i) {
        const TAutoPingEntry rule = rec.autoPing[i];
        EXPECT_EQ(textOf(rule.address), "10.1.1." + std::to_string(i + 1));
        EXPECT_EQ(rule.action, i % 3);
        EXPECT_EQ(copied(rule.frequency), 20 + i);
        EXPECT_EQ(rule.failCount, 4 + i);
        EXPECT_EQ(copied(rule.applyTo), i % 3 != 0 ? i : -1);
    }
    // Rule 9 is past the outlet rules, so it holds the default rule.
    EXPECT_EQ(textOf(rec.autoPing[8].address), "192.168.0.9");
    EXPECT_EQ(copied(rec.autoPing[15].frequency), 10);
}

TEST_F(ConfigFileTest, OldFilesCutInsideTheirLastBlockClearTheLastTimedEvent)
{
    // The same cut at 3481 bytes is tried on a 1.30 image and on an older-layout image ("0.9");
    // both lose the end of their last block.
    for (const char* version : {"1.30", "0.9"}) {
        SCOPED_TRACE(version);
        const QByteArray image = patternImage(kOldImageSize, version, 8);
        const QString file = path(QStringLiteral("cut%1.zbxcfg").arg(QString::fromLatin1(version)));
        writeAll(file, encipheredFile(image).left(3481));
        const OpenedConfig opened = readConfigFile(file);
        EXPECT_TRUE(opened.tailLost);
        EXPECT_TRUE(lostTailNote(opened).contains(QStringLiteral("timed event 16")));
        const TConfigRecord rec = openedRecord(opened);
        EXPECT_EQ(bytesAt(rec, offsetof(TConfigRecord, events) + 15 * sizeof(TTimedEvent), sizeof(TTimedEvent)),
                  std::string(sizeof(TTimedEvent), '\0'));
        // The events start at image offset 3002 in a 1.30 image, which keeps its offsets. In the
        // older image they start at 2985 and move to 3002, as in the moved-section table.
        EXPECT_EQ(bytesAt(rec, offsetof(TConfigRecord, events), 31),
                  bytesAt(image, version[0] == '1' ? 3002 : 2985, 31));
    }
}

// The version block needs at least 19 image bytes; with 18 it throws.
TEST(ConvertVersionBlock, ClearsFourteenBytesThenCopiesEight)
{
    TConfigRecord rec = zeroRecord();
    std::memset(&rec, 0xEE, sizeof rec);
    const QByteArray image = patternImage(kOldImageSize, "1.10", 40);
    // Bytes 19 to 24 of the record were filled with 0xEE, so the check below shows that the call
    // never writes them.
    ConvertVersionBlock({reinterpret_cast<const std::uint8_t*>(image.constData()), 19}, rec);
    EXPECT_EQ(bytesAt(rec, 0, 11), std::string(11, '\0'));
    EXPECT_EQ(bytesAt(rec, 11, 8), bytesAt(image, 11, 8));
    EXPECT_EQ(bytesAt(rec, 19, 6), std::string(6, '\xEE')) << "the firmware bytes are left to the caller";
    EXPECT_THROW(ConvertVersionBlock({reinterpret_cast<const std::uint8_t*>(image.constData()), 18}, rec),
                 std::invalid_argument);
}

// Converting the older image a second time, after a 1.30 conversion, must give identical bytes, so
// conversion keeps no state between calls.
TEST(ConfigConversion, DependsOnlyOnTheFile)
{
    const OpenedConfig older = decodeConfigFile(encipheredFile(patternImage(kOldImageSize, "1.1")), "a");
    const OpenedConfig v130 = decodeConfigFile(encipheredFile(patternImage(kOldImageSize, "1.30")), "b");
    // Whatever was built in between, the same file converts to the same bytes.
    const TConfigRecord first = convertConfig(older);
    const TConfigRecord other = convertConfig(v130);
    const TConfigRecord again = convertConfig(older);
    EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0);
    EXPECT_NE(std::memcmp(&first, &other, sizeof first), 0);
    // A current-layout file needs no conversion, so convertConfig throws for it.
    EXPECT_THROW(convertConfig(decodeConfigFile(encodeConfigFile(patternRecord()), "c")), std::invalid_argument);
}

// ---- refusals --------------------------------------------------------------------------------------------------

TEST_F(ConfigFileTest, FilesThatAreNotConfigurationsAreRefusedAndLeftAlone)
{
    // What a file of another kind, or under another key, looks like once deciphered.
    const QByteArray unreadable = patternImage(3850, "\x01\x02");
    const QByteArray current = encipheredFile(plainOf(patternRecord()));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* says;
    };
    // The file sizes cover each check: 0, 100 and 3480 bytes are too short; 3849 is under the 3850
    // that a 1.60 file needs; 3488 carries version 1.60 at a smaller size; 65537 is one byte over
    // the limit.
    const Case cases[] = {
        {"empty", QByteArray(), "too short"},
        {"tiny", current.left(100), "too short"},
        {"just too short", current.left(3480), "too short"},
        {"short 1.60", current.left(3849), "at least 3850"},
        {"short 1.60 old size", current.left(3488), "version 1.60"},
        {"too large", current + QByteArray(64 * 1024 - current.size() + 1, '\0'), "more than 65536"},
        {"unreadable version", encipheredFile(unreadable), "no readable version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".zbxcfg"));
        writeAll(file, c.bytes);
        // The record is replaced only if opening succeeds, so a refusal must leave it equal to
        // `before`.
        TConfigRecord working = patternRecord(77);
        const TConfigRecord before = working;
        try {
            working = openedRecord(readConfigFile(file));
            ADD_FAILURE() << "accepted";
        } catch (const StorageError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(file.toStdString()), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
        EXPECT_TRUE(sameRecord(working, before));
        // The refused file on disk is left exactly as it was written.
        EXPECT_EQ(readAll(file), c.bytes);
    }
}

TEST_F(ConfigFileTest, MissingFilesFoldersAndPipesAreRefused)
{
    const QString folder = path("folder.zbxcfg");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString pipe = path("pipe.zbxcfg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A missing file, a folder and a FIFO are each refused with the same "Could not open" message
    // that names the path.
    for (const QString& file : {path("missing.zbxcfg"), folder, pipe}) {
        try {
            readConfigFile(file);
            ADD_FAILURE() << "read " << file.toStdString();
        } catch (const StorageError& e) {
            EXPECT_NE(std::string(e.what()).find("Could not open the configuration file \"" + file.toStdString()),
                      std::string::npos)
                << e.what();
        }
    }
    // A failed read does not create the missing file.
    EXPECT_FALSE(QFileInfo::exists(path("missing.zbxcfg")));
}

TEST_F(ConfigFileTest, UnreadableFilesAreRefused)
{
    test::runUnprivileged(dir.path(), [this] {
        const QString file = path("secret.zbxcfg");
        writeAll(file, encipheredFile(plainOf(patternRecord())));
        // Mode 0200 lets the owner write but not read, so opening for reading fails.
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0200), 0);
        EXPECT_THROW(readConfigFile(file), StorageError);
    });
}

// ---- the shared block coding ---------------------------------------------------------------------------------

TEST(ConfigBlock, EncodingPadsWithZeroBytesAndDecodingCompletesACutBlock)
{
    // encodeConfigFile must match the builder's padded encipherment. decipherBlock of the whole
    // file returns the record plus six zeros, and a 3850-byte cut returns 3850 bytes with only the
    // first 3840 exact.
    const TConfigRecord rec = patternRecord(2);
    const QByteArray stored = encodeConfigFile(rec);
    ASSERT_EQ(stored.size(), 3856);
    EXPECT_EQ(stored, encipheredFile(plainOf(rec)));
    EXPECT_EQ(decipherBlock(stored), plainOf(rec) + QByteArray(6, '\0'));
    const QByteArray cut = decipherBlock(stored.left(3850));
    ASSERT_EQ(cut.size(), 3850);
    EXPECT_EQ(cut.left(3840), plainOf(rec).left(3840));
    EXPECT_EQ(encipherBlock({}), QByteArray());
    EXPECT_EQ(decipherBlock(QByteArray()), QByteArray());
}

} // namespace
} // namespace relvo
