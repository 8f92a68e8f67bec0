/*
 * Exercises DeviceListStore, which holds a list of unit entries in memory and mirrors it to a file
 * of fixed 96-byte encrypted records. A store must be opened with LoadDeviceList first; append,
 * writeAt, deleteAt, mergeDiscovered and clear then change both the list and the file, while
 * findByKey answers from memory and is checked against RecordFile::FindRecordByKey on the same
 * file. The tests cover creating the file and its folders with owner-only modes, renumbering after
 * deletes, stray trailing bytes set aside to a ".damaged" copy, files refused as not a list, and
 * the mode change whenever credentials are written.
 */
#include "storage/device_list.h"

#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "storage/block_cipher.h"
#include "storage/config_file.h"
#include "storage/storage_error.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <string>
#include <vector>

namespace relvo {
namespace {

UnitKey key(std::uint8_t seed)
{
    // The last byte is the seed inverted, so seed 1 gives {1, 0x11, 0x22, 0x33, 0x44, 0xFE} and
    // different seeds give different keys.
    return {seed, 0x11, 0x22, 0x33, 0x44, static_cast<std::uint8_t>(seed ^ 0xFF)};
}

TDeviceEntry unit(std::uint8_t seed, const char* name, const char* address)
{
    // Starting from zeroEntry leaves every byte not set here zero, which the byte-for-byte entry
    // comparisons rely on.
    TDeviceEntry e = zeroEntry();
    setUnitKey(e, key(seed));
    setText(e.unitName, name);
    setText(e.addressText, address);
    return e;
}

std::vector<std::string> names(const DeviceListStore& store)
{
    std::vector<std::string> out;
    for (const TDeviceEntry& e : store.entries())
        out.push_back(textOf(e.unitName));
    return out;
}

void expectIndexesArePositions(const DeviceListStore& store)
{
    // After load, delete or append, each entry's stored recordIndex must equal its position in the
    // list.
    for (int i = 0; i < store.count(); ++i)
        EXPECT_EQ(std::int32_t{store.at(i).recordIndex}, i);
}

// What a log-in and an upload leave in an entry: the credentials, newMark cleared, rebootMark set.
void saveLoginAndMarks(DeviceListStore& store, int index, const char* user, const char* password)
{
    // The entry is copied out, changed and written back at the same index, as the program does
    // after a log-in.
    TDeviceEntry e = store.at(index);
    setText(e.loginName, user);
    setText(e.loginPassword, password);
    e.newMark = 0;
    e.rebootMark = 1;
    store.writeAt(index, e);
}

class DeviceListTest : public test::TempDirTest {
protected:
    // path() comes from TempDirTest, so each test gets its own list file in its own temporary
    // folder.
    QString listPath() const { return path(QString::fromLatin1(kDeviceListFileName)); }

    // A store loaded from listPath() holding units A, B, C (keys 1, 2, 3).
    void loadThree(DeviceListStore& store)
    {
        // Expects no list file yet, so the three units land at indexes 0, 1 and 2.
        ASSERT_TRUE(store.LoadDeviceList()) << store.lastError().toStdString();
        store.append(unit(1, "A", "127.0.0.2"));
        store.append(unit(2, "B", "127.0.0.3"));
        store.append(unit(3, "C", "127.0.0.4"));
    }
};

TEST_F(DeviceListTest, AMissingFileIsCreatedEmptyOwnerOnlyInAFolderMadeForIt)
{
    // Neither folder exists yet, so loading must create both.
    const QString nested = path(QStringLiteral("app/data/")) + QString::fromLatin1(kDeviceListFileName);
    DeviceListStore store(nested);
    ASSERT_TRUE(store.LoadDeviceList()) << store.lastError().toStdString();
    EXPECT_TRUE(store.isOpen());
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.findByKey(key(1)), -1);
    EXPECT_EQ(QFileInfo(nested).size(), 0);
    // The new file must be owner read-write only, and each folder the store made owner-only.
    EXPECT_EQ(modeOf(nested), 0600u);
    for (const char* made : {"app", "app/data"})
        EXPECT_EQ(modeOf(path(QLatin1String(made))), 0700u) << made;
}

TEST_F(DeviceListTest, AnExistingFolderKeepsItsMode)
{
    const QString folder = path(QStringLiteral("shared"));
    // The folder is made beforehand with mode 0755; only the folder the store creates inside it
    // gets 0700.
    ASSERT_TRUE(QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                         QFileDevice::ExeOther));
    DeviceListStore store(folder + QStringLiteral("/own/") + QString::fromLatin1(kDeviceListFileName));
    ASSERT_TRUE(store.LoadDeviceList()) << store.lastError().toStdString();
    EXPECT_EQ(modeOf(folder), 0755u);
    EXPECT_EQ(modeOf(folder + QStringLiteral("/own")), 0700u);
}

TEST_F(DeviceListTest, AZeroByteFileLoadsAsAnEmptyList)
{
    // A zero-byte file is a valid empty list with no stray tail bytes.
    writeAll(listPath(), QByteArray());
    DeviceListStore store(listPath());
    ASSERT_TRUE(store.LoadDeviceList());
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.partialTailBytes(), 0);
}

TEST_F(DeviceListTest, AListPathThatCannotBeOpenedLeavesAnEmptyListAndTheThingInPlace)
{
    // A directory with content sits where the list file should be, so opening fails; the directory
    // and its subfolder must be left in place.
    ASSERT_TRUE(QDir().mkpath(listPath()));
    ASSERT_TRUE(QDir(listPath()).mkpath(QStringLiteral("kept")));
    DeviceListStore store(listPath());
    EXPECT_FALSE(store.LoadDeviceList());
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(store.count(), 0);
    EXPECT_TRUE(store.lastError().contains(listPath())) << store.lastError().toStdString();
    EXPECT_TRUE(QFileInfo(listPath() + QStringLiteral("/kept")).isDir());
    EXPECT_STREQ(kDeviceListOpenFailedText, "Could not open the Strandix list");
    // With no open list, a change throws StorageError and the list stays empty.
    EXPECT_THROW(store.append(unit(1, "A", "1.2.3.4")), StorageError);
    EXPECT_EQ(store.count(), 0);
}

TEST_F(DeviceListTest, StoredRecordIndexesAreIgnoredOnLoad)
{
    {
        // RecordFile writes raw records around the store, so the stored indexes can be anything;
        // the seeds come out as 999 & 0x7F = 103, -5 & 0x7F = 123 and 0.
        RecordFile raw;
        ASSERT_TRUE(raw.OpenRecordFile(listPath()));
        for (std::int32_t stored : {999, -5, 0}) {
            TDeviceEntry e = unit(static_cast<std::uint8_t>(stored & 0x7F), "x", "1.1.1.1");
            e.recordIndex = stored;
            raw.AppendRecord(entryBytes(e));
        }
    }
    DeviceListStore store(listPath());
    ASSERT_TRUE(store.LoadDeviceList());
    ASSERT_EQ(store.count(), 3);
    // Loading ignores the stored 999, -5 and 0 and numbers the entries 0, 1, 2 by position.
    expectIndexesArePositions(store);
}

TEST_F(DeviceListTest, EveryEntryIsOneNinetySixByteRecordEndingInFiveZeroPlainBytes)
{
    DeviceListStore store(listPath());
    loadThree(store);
    const QByteArray stored = readAll(listPath());
    // Three entries make exactly three 96-byte records with no header.
    ASSERT_EQ(stored.size(), 3 * 96);
    // Bytes 96 to 191 are the second record; they are decrypted in place to read the plain entry.
    std::vector<std::uint8_t> plain(stored.begin() + 96, stored.begin() + 192);
    DecryptBuffer(plain, 96);
    TDeviceEntry second = entryFromBytes(*reinterpret_cast<const EntryBytes*>(plain.data()));
    EXPECT_EQ(textOf(second.unitName), "B");
    EXPECT_EQ(std::int32_t{second.recordIndex}, 1);
    // Bytes 91 to 95 of the plain record, the last five, must all be zero.
    EXPECT_EQ(std::vector<std::uint8_t>(plain.begin() + 91, plain.end()), std::vector<std::uint8_t>(5, 0));
}

TEST_F(DeviceListTest, DeletingKeepsTheOrderAndRenumbers)
{
    struct Case {
        int deleted;
        std::vector<std::string> remaining;
    };
    for (const Case& c : {Case{0, {"B", "C"}}, Case{1, {"A", "C"}}, Case{2, {"A", "B"}}}) {
        // Each case starts from a fresh file so loadThree gives A, B, C again.
        QFile::remove(listPath());
        DeviceListStore store(listPath());
        loadThree(store);
        store.deleteAt(c.deleted);
        EXPECT_EQ(names(store), c.remaining) << c.deleted;
        expectIndexesArePositions(store);
        // The file shrinks to two records, and reopening must give the same names in the same
        // order.
        EXPECT_EQ(QFileInfo(listPath()).size(), 2 * 96);
        DeviceListStore reopened(listPath());
        ASSERT_TRUE(reopened.LoadDeviceList());
        EXPECT_EQ(names(reopened), c.remaining) << c.deleted;
    }
}

TEST_F(DeviceListTest, FindByKeyGivesTheLowestIndexAsTheFileSearchDoes)
{
    DeviceListStore store(listPath());
    loadThree(store);
    // Key 2 now appears at indexes 1 and 3; both the store and the file search must give the lower
    // one.
    store.append(unit(2, "B again", "127.0.0.9"));
    RecordFile file;
    ASSERT_TRUE(file.OpenRecordFile(listPath()));
    for (std::uint8_t seed : {1, 2, 3, 4})
        EXPECT_EQ(store.findByKey(key(seed)), file.FindRecordByKey(key(seed))) << int(seed);
    EXPECT_EQ(store.findByKey(key(2)), 1);
    EXPECT_EQ(store.findByKey(key(4)), -1);

    // Deleting index 1 leaves A, C and "B again", so key 2 is now found at 2.
    store.deleteAt(1);
    EXPECT_EQ(store.findByKey(key(2)), 2);
    EXPECT_EQ(file.FindRecordByKey(key(2)), 2);

    // A key written over: the old key now leads nowhere, the new one to its entry.
    TDeviceEntry e = store.at(0);
    setUnitKey(e, key(9));
    store.writeAt(0, e);
    EXPECT_EQ(store.findByKey(key(1)), -1);
    EXPECT_EQ(store.findByKey(key(9)), 0);
    EXPECT_EQ(file.FindRecordByKey(key(9)), 0);
}

TEST_F(DeviceListTest, KeysStayFoundAtTheirLowestIndexAsTheListGrows)
{
    DeviceListStore store(listPath());
    ASSERT_TRUE(store.LoadDeviceList());
    // 600 entries over 400 keys: entries 400.. repeat keys 0..199, and the index regrows several times.
    const auto keyNo = [](int k) {
        // k's low byte and its next byte come first, so k = 300 gives {44, 1, 7, 7, 7, 7}.
        return UnitKey{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8), 7, 7, 7, 7};
    };
    // i % 400 makes entries 400 to 599 repeat keys 0 to 199, so those keys appear twice.
    for (int i = 0; i < 600; ++i) {
        TDeviceEntry e = zeroEntry();
        setUnitKey(e, keyNo(i % 400));
        store.append(e);
    }
    for (int k = 0; k < 400; ++k)
        ASSERT_EQ(store.findByKey(keyNo(k)), k) << k;
    // Key 400 was never used.
    EXPECT_EQ(store.findByKey(keyNo(400)), -1);
    // Deleting index 5 shifts later entries down: key 5's other entry moves from 405 to 404, and
    // key 6 moves from 6 to 5.
    store.deleteAt(5);
    EXPECT_EQ(store.findByKey(keyNo(5)), 404);
    EXPECT_EQ(store.findByKey(keyNo(6)), 5);
    RecordFile file;
    ASSERT_TRUE(file.OpenRecordFile(listPath()));
    // The sample covers keys with one entry and keys with two, before and after the deleted one.
    for (int k : {0, 5, 6, 199, 200, 399})
        EXPECT_EQ(store.findByKey(keyNo(k)), file.FindRecordByKey(keyNo(k))) << k;
}

TEST_F(DeviceListTest, WritingTheLastEntryKeepsTheCountAndSurvivesReopening)
{
    DeviceListStore store(listPath());
    loadThree(store);
    // Writing the last index must overwrite in place, neither appending nor changing the count or
    // file size.
    saveLoginAndMarks(store, 2, "admin", "secret");
    EXPECT_EQ(store.count(), 3);
    EXPECT_EQ(QFileInfo(listPath()).size(), 3 * 96);

    DeviceListStore reopened(listPath());
    ASSERT_TRUE(reopened.LoadDeviceList());
    const TDeviceEntry& back = reopened.at(2);
    EXPECT_EQ(textOf(back.loginName), "admin");
    EXPECT_EQ(textOf(back.loginPassword), "secret");
    EXPECT_EQ(back.rebootMark, 1);
    EXPECT_EQ(back.newMark, 0);
    // at answers from memory and readAt from the file; both must show the written marks.
    EXPECT_EQ(reopened.readAt(2).rebootMark, 1);
}

TEST_F(DeviceListTest, IndexesOutsideTheListAreRefusedAndChangeNothing)
{
    DeviceListStore store(listPath());
    loadThree(store);
    const TDeviceEntry e = unit(7, "Z", "1.2.3.4");
    // Index 3 is one past the end and -1 is before the start; every such call must throw
    // StorageError and leave the list and file as they were.
    EXPECT_THROW(store.writeAt(3, e), StorageError);
    EXPECT_THROW(store.writeAt(-1, e), StorageError);
    EXPECT_THROW(store.deleteAt(3), StorageError);
    EXPECT_THROW(store.readAt(-1), StorageError);
    EXPECT_THROW(store.at(5), StorageError);
    EXPECT_EQ(names(store), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(QFileInfo(listPath()).size(), 3 * 96);
}

TEST_F(DeviceListTest, MergingAKnownKeyRefreshesNameAndAddressOnly)
{
    DeviceListStore store(listPath());
    loadThree(store);
    // Credentials and marks are put on B first, so the merge can be shown to keep them.
    saveLoginAndMarks(store, 1, "ops", "pw");

    // Key 2 is already at index 1, so the merge updates that entry in place and reports added as
    // false.
    const MergeResult r = store.mergeDiscovered("Rack 7 strip", "127.0.0.77", key(2));
    EXPECT_EQ(r.index, 1);
    EXPECT_FALSE(r.added);
    EXPECT_EQ(store.count(), 3);

    DeviceListStore reopened(listPath());
    ASSERT_TRUE(reopened.LoadDeviceList());
    const TDeviceEntry& back = reopened.at(1);
    EXPECT_EQ(textOf(back.unitName), "Rack 7 strip");
    EXPECT_EQ(textOf(back.addressText), "127.0.0.77");
    EXPECT_EQ(textOf(back.loginName), "ops");
    EXPECT_EQ(textOf(back.loginPassword), "pw");
    EXPECT_EQ(back.newMark, 0);
    EXPECT_EQ(back.rebootMark, 1);
    EXPECT_EQ(unitKeyOf(back), key(2));
}

TEST_F(DeviceListTest, MergingANewKeyAppendsAZeroedEntryMarkedNew)
{
    DeviceListStore store(listPath());
    loadThree(store);
    // An unknown key is appended at the end, index 3, with added true.
    const MergeResult r = store.mergeDiscovered("A name longer than twenty", "127.0.0.200", key(42));
    EXPECT_EQ(r.index, 3);
    EXPECT_TRUE(r.added);
    EXPECT_EQ(store.findByKey(key(42)), 3);
    // The same unit answering again updates the entry it just got.
    EXPECT_EQ(store.mergeDiscovered("Short", "127.0.0.201", key(42)).index, 3);

    DeviceListStore reopened(listPath());
    ASSERT_TRUE(reopened.LoadDeviceList());
    ASSERT_EQ(reopened.count(), 4);
    // The expected entry is zeroed apart from index, key, name, address and newMark, and is
    // compared byte for byte, so the merge may set nothing else.
    TDeviceEntry expected = zeroEntry();
    expected.recordIndex = 3;
    setUnitKey(expected, key(42));
    // setText zero-fills, so writing the long name and then "Short" gives the bytes of "Short"
    // alone; the match shows the second merge left no tail of the longer first name.
    setText(expected.unitName, "A name longer than twenty");
    setText(expected.unitName, "Short");
    setText(expected.addressText, "127.0.0.200");
    setText(expected.addressText, "127.0.0.201");
    expected.newMark = 1;
    EXPECT_EQ(entryBytes(reopened.at(3)), entryBytes(expected));
    EXPECT_EQ(textOf(reopened.at(3).unitName), "Short");
}

TEST_F(DeviceListTest, TextsWithoutATerminatorReadOnlyTheirOwnArray)
{
    TDeviceEntry e = zeroEntry();
    // Every byte of the three texts is filled, so none has a terminator; reading must stop at each
    // array's end: 21, 16 and 21 bytes.
    std::memset(e.unitName, 'N', sizeof e.unitName);
    std::memset(e.addressText, '9', sizeof e.addressText);
    std::memset(e.loginName, 'L', sizeof e.loginName);
    DeviceListStore store(listPath());
    ASSERT_TRUE(store.LoadDeviceList());
    store.append(e);
    // Loading again reads the entry back from the file rather than from memory.
    ASSERT_TRUE(store.LoadDeviceList());
    EXPECT_EQ(textOf(store.at(0).unitName), std::string(21, 'N'));
    EXPECT_EQ(textOf(store.at(0).addressText), std::string(16, '9'));
    EXPECT_EQ(textOf(store.at(0).loginName), std::string(21, 'L'));
}

TEST_F(DeviceListTest, ClearLeavesAnEmptyOwnerOnlyFileAndAnEmptyList)
{
    DeviceListStore store(listPath());
    loadThree(store);
    // The file is made readable by others first, so clearing must bring it back to owner-only.
    ASSERT_TRUE(
        QFile::setPermissions(listPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    ASSERT_EQ(store.clear(), ClearOutcome::Cleared);
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.findByKey(key(1)), -1);
    EXPECT_TRUE(store.isOpen());
    EXPECT_EQ(QFileInfo(listPath()).size(), 0);
    EXPECT_EQ(QFile::permissions(listPath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    // After a clear the next append lands at index 0.
    EXPECT_EQ(store.append(unit(5, "E", "127.0.0.5")), 0);
}

TEST_F(DeviceListTest, ClearOfAListThatCannotBeDeletedKeepsItAndSaysWhy)
{
    // Runs without privileges so a folder without write permission really stops the file from
    // being deleted.
    test::runUnprivileged(dir.path(), [this] {
        const QString folder = path(QStringLiteral("locked"));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString file = folder + u'/' + QString::fromLatin1(kDeviceListFileName);
        DeviceListStore store(file);
        ASSERT_TRUE(store.LoadDeviceList()) << store.lastError().toStdString();
        store.append(unit(1, "A", "127.0.0.2"));
        store.append(unit(2, "B", "127.0.0.3"));
        const QByteArray before = readAll(file);
        // Mode 0500 keeps the file but blocks its removal; the folder is made writable again right
        // after clear, before any check can return, so the temporary folder can be removed.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
        const ClearOutcome outcome = store.clear();
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        EXPECT_EQ(outcome, ClearOutcome::NotDeleted);
        EXPECT_TRUE(store.lastError().startsWith(file + QStringLiteral(": cannot delete the list file: ")))
            << store.lastError().toStdString();
        EXPECT_TRUE(store.isOpen()) << "the list it holds is loaded again";
        EXPECT_EQ(store.count(), 2);
        EXPECT_EQ(store.findByKey(key(2)), 1);
        // The file's bytes are unchanged and the two entries are loaded again.
        EXPECT_EQ(readAll(file), before);
    });
}

TEST_F(DeviceListTest, ClearThatCannotOpenTheNewFileLeavesAnEmptyListAndSaysWhy)
{
    DeviceListStore store(listPath());
    loadThree(store);
    // With a descriptor limit of 0 no file can be opened: deleting the old file works, making the new one does not.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    // Only the soft limit is lowered, so the saved limit can be put back right after clear.
    lowered.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const ClearOutcome outcome = store.clear();
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(outcome, ClearOutcome::NotOpened);
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(store.count(), 0);
    EXPECT_TRUE(store.lastError().startsWith(listPath() + QStringLiteral(": "))) << store.lastError().toStdString();
    // The old file is gone, so a later load starts a new, empty list.
    EXPECT_FALSE(QFileInfo::exists(listPath())) << "the old file was deleted";
    // The next load makes the new, empty list.
    EXPECT_TRUE(store.LoadDeviceList()) << store.lastError().toStdString();
    EXPECT_EQ(store.count(), 0);
}

TEST_F(DeviceListTest, ADamagedListIsReportedOnceAndSetAsideBeforeTheFirstChange)
{
    // 50 bytes 0x80 to 0xB1, fewer than one 96-byte record, appended after whole records like a
    // torn write.
    QByteArray tail(50, '\0');
    for (int i = 0; i < tail.size(); ++i)
        tail[i] = static_cast<char>(0x80 + i);
    const QString copy = listPath() + QStringLiteral(".damaged");
    // A file without one whole entry is no list to mend (see TheFilesThatAreNoListAreRefusedAndLeftAlone).
    for (const int whole : {2, 1}) {
        SCOPED_TRACE(whole);
        QFile::remove(listPath());
        QFile::remove(copy);
        std::vector<TDeviceEntry> kept;
        {
            DeviceListStore store(listPath());
            ASSERT_TRUE(store.LoadDeviceList());
            for (int i = 0; i < whole; ++i)
                kept.push_back(store.at(store.append(unit(static_cast<std::uint8_t>(i + 1), "kept", "127.0.0.2"))));
        }
        {
            QFile raw(listPath());
            ASSERT_TRUE(raw.open(QIODevice::Append));
            ASSERT_EQ(raw.write(tail), tail.size());
        }
        // A snapshot of the torn file, to show that loading and reading leave it untouched.
        const QByteArray torn = readAll(listPath());

        DeviceListStore store(listPath());
        ASSERT_TRUE(store.LoadDeviceList());
        EXPECT_EQ(store.count(), whole);
        EXPECT_EQ(store.partialTailBytes(), 50);
        const QString note = store.damageNote();
        // The note is built by damagedListNote and names the list and the copy it will be moved
        // to.
        EXPECT_EQ(note, damagedListNote(listPath(), 50, copy));
        EXPECT_EQ(note.count(listPath()), 2) << "the list and its copy: " << note.toStdString();
        EXPECT_TRUE(note.contains(QStringLiteral(" 50 stray bytes"))) << note.toStdString();

        // Looking changes nothing on disk.
        store.ReloadDeviceList();
        EXPECT_EQ(store.findByKey(key(1)), whole > 0 ? 0 : -1);
        if (whole > 0) {
            EXPECT_EQ(entryBytes(store.readAt(0)), entryBytes(kept[0]));
        }
        EXPECT_EQ(readAll(listPath()), torn);
        EXPECT_FALSE(QFileInfo::exists(copy));

        // The first change moves the stray bytes to the copy with mode 0600, cuts the file back to
        // whole records and then appends, giving whole + 1 records of 96 bytes.
        store.append(unit(9, "added", "127.0.0.9"));
        EXPECT_EQ(readAll(copy), tail);
        EXPECT_EQ(modeOf(copy), 0600u);
        EXPECT_EQ(QFileInfo(listPath()).size(), (whole + 1) * 96);
        EXPECT_EQ(store.partialTailBytes(), 0);
        EXPECT_TRUE(store.damageNote().isEmpty());

        // Every record at its own place, the new one last.
        RecordFile raw;
        // Each record read straight from the file must equal the store's entry at the same index.
        ASSERT_TRUE(raw.OpenRecordFile(listPath()));
        ASSERT_EQ(raw.recordCount(), whole + 1);
        for (int i = 0; i <= whole; ++i) {
            EntryBytes bytes{};
            raw.ReadRecordAt(bytes, i);
            EXPECT_EQ(bytes, entryBytes(store.at(i))) << i;
        }
        EXPECT_EQ(textOf(store.at(whole).unitName), "added");
        DeviceListStore reopened(listPath());
        ASSERT_TRUE(reopened.LoadDeviceList());
        EXPECT_TRUE(reopened.damageNote().isEmpty());
        EXPECT_EQ(reopened.count(), whole + 1);
    }
}

TEST_F(DeviceListTest, TheDamageNoteNamesTheNextFreeCopy)
{
    {
        DeviceListStore store(listPath());
        ASSERT_TRUE(store.LoadDeviceList());
        store.append(unit(1, "A", "127.0.0.2"));
    }
    QFile raw(listPath());
    ASSERT_TRUE(raw.open(QIODevice::Append));
    // A 7-byte tail this time.
    ASSERT_EQ(raw.write(QByteArray(7, 'x')), 7);
    raw.close();
    // ".damaged" is already taken, so the note must name ".damaged.2", and the older copy must be
    // kept as it was.
    writeAll(listPath() + QStringLiteral(".damaged"), QByteArray("older"));
    DeviceListStore store(listPath());
    ASSERT_TRUE(store.LoadDeviceList());
    const QString next = listPath() + QStringLiteral(".damaged.2");
    EXPECT_EQ(store.damageNote(), damagedListNote(listPath(), 7, next));
    store.append(unit(2, "B", "127.0.0.3"));
    EXPECT_EQ(readAll(next), QByteArray(7, 'x'));
    EXPECT_EQ(readAll(listPath() + QStringLiteral(".damaged")), QByteArray("older"));
    EXPECT_EQ(QFileInfo(listPath()).size(), 2 * 96);
}

// A file given as the list by mistake: the list must neither read it as units nor write into it.
TEST_F(DeviceListTest, TheFilesThatAreNoListAreRefusedAndLeftAlone)
{
    // A real configuration file given as the list must be recognised and refused.
    TConfigRecord rec = newConfiguration(0, LocalClock{2025, 1, 2, 3, 4});
    QByteArray text;
    for (int i = 0; i < 40; ++i)
        text += "192.168.0.254 rack-7 # the addresses of the lab, one per line\n";
    // 960 bytes, ten records' worth, filled by a fixed formula so every run sees the same input.
    QByteArray random(960, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 7919 + 13) % 251);
    // Each case pairs the file's bytes with the phrase its problem text must contain.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"configuration", encodeConfigFile(rec), "is a configuration file (version \"1.60\"), not a device list"},
        {"text", text, "is not a device list: none of its entries reads as a unit's entry"},
        {"short text", QByteArray("rack-7 192.168.0.254\n"), "is not a device list: it is shorter than one entry"},
        {"torn, no whole entry", QByteArray(50, '\x80'), "is not a device list: it is shorter than one entry"},
        {"random bytes", random, "is not a device list: none of its entries reads as a unit's entry"},
        {"zeros", QByteArray(96 * 3, '\0'), "is not a device list: none of its entries reads as a unit's entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        writeAll(file, c.bytes);
        // Mode 0644 is set first, so the last check can show the refused load left the mode alone.
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // The problem text begins with the file's path and a space.
        EXPECT_TRUE(deviceListFileProblem(file).startsWith(file + QLatin1Char(' ')));
        EXPECT_TRUE(deviceListFileProblem(file).contains(QLatin1String(c.says)))
            << deviceListFileProblem(file).toStdString();
        DeviceListStore store(file);
        EXPECT_FALSE(store.LoadDeviceList());
        EXPECT_EQ(store.lastError(), deviceListFileProblem(file));
        EXPECT_FALSE(store.isOpen());
        EXPECT_EQ(store.count(), 0);
        // With the load refused, a change throws, and the file's bytes, its mode and the absence
        // of a ".damaged" copy are all kept.
        EXPECT_THROW(store.append(unit(1, "A", "127.0.0.2")), StorageError);
        EXPECT_EQ(readAll(file), c.bytes);
        EXPECT_EQ(modeOf(file), 0644u) << "not even its mode changes";
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".damaged")));
    }
}

TEST_F(DeviceListTest, AListIsKnownByOneEntryThatReadsAsOne)
{
    // Entries made by hand, with names and addresses as a unit could send them, and one whose address is garbage:
    // one plausible entry among them is enough, even after many that are not.
    DeviceListStore store(listPath());
    ASSERT_TRUE(store.LoadDeviceList());
    // Fifty entries with a control character in the name and an empty address, then one plausible
    // entry, must still count as a list.
    TDeviceEntry odd = unit(1, "\x01odd", "");
    for (int i = 0; i < 50; ++i)
        store.append(odd);
    store.append(unit(2, "Rack 7", "rack7.lab"));
    EXPECT_TRUE(deviceListFileProblem(listPath()).isEmpty());
    DeviceListStore reopened(listPath());
    ASSERT_TRUE(reopened.LoadDeviceList()) << reopened.lastError().toStdString();
    EXPECT_EQ(reopened.count(), 51);
    // Without the good one it is no list.
    reopened.deleteAt(50);
    EXPECT_FALSE(deviceListFileProblem(listPath()).isEmpty());
    // Nor is a missing or an empty file a problem: they become a new list.
    EXPECT_TRUE(deviceListFileProblem(path(QStringLiteral("missing"))).isEmpty());
    writeAll(path(QStringLiteral("empty")), QByteArray());
    EXPECT_TRUE(deviceListFileProblem(path(QStringLiteral("empty"))).isEmpty());
}

TEST_F(DeviceListTest, WritingCredentialsMakesTheListOwnerOnlyAndOtherWritesKeepItsMode)
{
    struct Case {
        const char* write;
        std::function<void(DeviceListStore&)> apply;
        unsigned mode;
    };
    // Builds the unit-7 entry with the given login name and password.
    const auto withLogin = [](const char* user, const char* password) {
        TDeviceEntry e = unit(7, "G", "127.0.0.7");
        setText(e.loginName, user);
        setText(e.loginPassword, password);
        return e;
    };
    // Each case performs one kind of write on a 0644 list and gives the mode expected afterwards:
    // 0600 when the written entry holds credential bytes, even after an empty text's terminator,
    // and 0644 otherwise.
    const std::vector<Case> cases = {
        {"append with credentials", [&](DeviceListStore& s) { s.append(withLogin("admin", "pw")); }, 0600},
        {"write with a password only", [&](DeviceListStore& s) { s.writeAt(0, withLogin("", "pw")); }, 0600},
        {"write with the rest of an old password",
         [&](DeviceListStore& s) {
             // An entry as an older program left it: empty texts with an old password's bytes behind their
             // terminators (setText zero-fills, so they are put there by hand).
             TDeviceEntry e = withLogin("", "");
             // The bytes sit after the terminators, where setText would have left zeros.
             std::memcpy(e.loginName + 1, "dmin", 4);
             std::memcpy(e.loginPassword + 1, "ecret", 5);
             s.writeAt(1, e);
         },
         0600},
        {"write after the credentials were emptied",
         [&](DeviceListStore& s) {
             TDeviceEntry e = withLogin("admin", "secret");
             setText(e.loginName, "");
             setText(e.loginPassword, "");
             s.writeAt(1, e);
         },
         0644},
        {"merge into an entry with credentials",
         [](DeviceListStore& s) {
             saveLoginAndMarks(s, 2, "ops", "pw");
             // The mode is reset to 0644 after the log-in write made it 0600, so the merge, which
             // changes only name and address, must itself make it 0600 again.
             ASSERT_TRUE(QFile::setPermissions(s.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ReadGroup | QFileDevice::ReadOther));
             s.mergeDiscovered("renamed", "127.0.0.4", key(3));
         },
         0600},
        {"append without credentials", [&](DeviceListStore& s) { s.append(withLogin("", "")); }, 0644},
        {"write without credentials", [](DeviceListStore& s) { s.writeAt(0, unit(1, "A2", "127.0.0.2")); }, 0644},
        {"merge a new unit", [](DeviceListStore& s) { s.mergeDiscovered("new", "127.0.0.8", key(8)); }, 0644},
        {"delete", [](DeviceListStore& s) { s.deleteAt(0); }, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        // Each case starts from a fresh three-unit list, closed and then set to 0644.
        QFile::remove(listPath());
        {
            DeviceListStore store(listPath());
            loadThree(store);
        }
        ASSERT_TRUE(QFile::setPermissions(listPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther));
        DeviceListStore store(listPath());
        ASSERT_TRUE(store.LoadDeviceList());
        EXPECT_EQ(modeOf(listPath()), 0644u) << "loading keeps the mode";
        c.apply(store);
        EXPECT_EQ(modeOf(listPath()), c.mode);
    }
}

TEST_F(DeviceListTest, ReadAtTakesTheEntryFromTheFileAgain)
{
    DeviceListStore store(listPath());
    loadThree(store);
    {
        RecordFile other;
        ASSERT_TRUE(other.OpenRecordFile(listPath()));
        // A second RecordFile rewrites record 1 without the store's knowledge.
        other.WriteRecordAt(entryBytes(unit(8, "changed", "127.0.0.8")), 1);
    }
    // at still gives the copy in memory.
    EXPECT_EQ(textOf(store.at(1).unitName), "B");
    // readAt reads the file again and updates memory and the key lookup: key 8 is found at 1, key
    // 2 no longer at all, and recordIndex is 1 even though the written entry held 0.
    const TDeviceEntry fresh = store.readAt(1);
    EXPECT_EQ(textOf(fresh.unitName), "changed");
    EXPECT_EQ(std::int32_t{fresh.recordIndex}, 1);
    EXPECT_EQ(store.findByKey(key(8)), 1);
    EXPECT_EQ(store.findByKey(key(2)), -1);
}

TEST(DeviceListPath, DefaultsToTheApplicationDataFolder)
{
    // The default list is a fixed file name inside the application data folder that QStandardPaths
    // reports.
    const QString expected = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                                 .filePath(QStringLiteral("zBXList.zbxData"));
    EXPECT_EQ(defaultDeviceListPath(), expected);
}

} // namespace
} // namespace relvo
