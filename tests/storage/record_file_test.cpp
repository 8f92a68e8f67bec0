/*
 * Tests a record file that stores fixed-size records enciphered on disk: opening and creating,
 * reading, writing, deleting, finding by key, error messages, a partial tail after the last whole
 * record, and raw blocks. The helpers build entries whose bytes depend on an entry number and a
 * key seed, so any record read back can be matched to the one written. The fixture opens a file in
 * the test's temporary directory and fills it, and most tests then check both the object's count
 * and position and the bytes on disk. Failures are forced with an immutable flag, a read-only mode
 * under an unprivileged run, and a lowered file size limit that makes writes fail as on a full
 * disk.
 */
#include "storage/record_file.h"

#include "storage/block_cipher.h"
#include "storage/storage_error.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace relvo {
namespace {

// An entry whose every byte depends on its number, with key bytes k, k+1, ... at offset 4.
EntryBytes makeEntry(int n, std::uint8_t keySeed)
{
    EntryBytes e{};
    for (std::size_t i = 0; i < e.size(); ++i)
        e[i] = static_cast<std::uint8_t>(n * 31 + static_cast<int>(i) * 7 + 1);
    // The key bytes overwrite the numbered bytes, so two entries with the same seed share a key
    // even when their other bytes differ.
    for (std::size_t i = 0; i < kEntryKeyLength; ++i)
        e[kEntryKeyOffset + i] = static_cast<std::uint8_t>(keySeed + i);
    return e;
}

UnitKey keyFrom(std::uint8_t keySeed)
{
    // Entry number 0 serves for any entry, because the tests rely on the key depending only on the
    // seed bytes; FindRecordByKey below matches keyFrom(7) against makeEntry(1, 7).
    return entryKey(makeEntry(0, keySeed));
}

std::string errorOf(const std::function<void()>& action)
{
    // Only StorageError is caught; any other exception escapes and fails the test on its own.
    try {
        action();
    } catch (const StorageError& e) {
        return e.what();
    }
    // A text no real message equals, so an action that should have thrown fails the comparison
    // with a readable value.
    return "(no StorageError)";
}

class RecordFileTest : public test::TempDirTest {
protected:
    QString listPath() const { return path(QStringLiteral("list.zbxData")); }

    // Opens a fresh file holding entries 0..n-1 with keys 10*i.
    void fill(RecordFile& f, int n)
    {
        // An ASSERT in a helper only leaves the helper; the calling test carries on, so callers
        // either check afterwards or accept the failure already recorded.
        ASSERT_TRUE(f.OpenRecordFile(listPath())) << f.openError().toStdString();
        // The key seed is 10 * i truncated to a byte, so i = 26 gives 260 - 256 = 4; larger tests
        // use % 256 for the same reason.
        for (int i = 0; i < n; ++i)
            f.AppendRecord(makeEntry(i, static_cast<std::uint8_t>(10 * i)));
    }

    std::vector<EntryBytes> readEach(RecordFile& f)
    {
        // Sized from recordCount, so a partial tail is never read; each read goes by index and
        // leaves the position after the last record.
        std::vector<EntryBytes> out(static_cast<std::size_t>(f.recordCount()));
        for (std::size_t i = 0; i < out.size(); ++i)
            f.ReadRecordAt(out[i], static_cast<std::int64_t>(i));
        return out;
    }
};

TEST_F(RecordFileTest, OpeningAMissingNameCreatesAnEmptyOwnerOnlyFile)
{
    RecordFile f;
    ASSERT_TRUE(f.OpenRecordFile(listPath()));
    EXPECT_TRUE(f.openError().isEmpty());
    // A file opened without setRecordSize uses 96-byte records, the size the entry operations
    // need.
    EXPECT_EQ(f.recordSize(), 96);
    EXPECT_EQ(f.recordCount(), 0);
    EXPECT_EQ(f.position(), 0);
    EXPECT_EQ(f.FindRecordByKey(keyFrom(1)), -1);
    EXPECT_TRUE(f.ReadAllRecords().empty());
    EXPECT_EQ(QFileInfo(listPath()).size(), 0);
    // A file created by the open is made owner read and write only.
    EXPECT_EQ(modeOf(listPath()), 0600u);
}

TEST_F(RecordFileTest, OpeningAnExistingFileKeepsItsRecordsAndMode)
{
    {
        RecordFile f;
        fill(f, 2);
    }
    // Set to 0644 after the first object is gone, to show that reopening leaves an existing file's
    // mode as it is.
    ASSERT_TRUE(QFile::setPermissions(listPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadGroup | QFileDevice::ReadOther));
    RecordFile f;
    ASSERT_TRUE(f.OpenRecordFile(listPath()));
    EXPECT_EQ(f.position(), 0);
    EXPECT_EQ(f.recordCount(), 2);
    EntryBytes e{};
    f.ReadRecord(e);
    EXPECT_EQ(e, makeEntry(0, 0));
    EXPECT_EQ(modeOf(listPath()), 0644u);
}

TEST_F(RecordFileTest, AStoredRecordIsNinetySixBytesEndingInFiveZeroPlainBytes)
{
    RecordFile f;
    ASSERT_TRUE(f.OpenRecordFile(listPath()));
    // The entry fills the first 91 stored bytes; the record is padded to 96 with five zero bytes
    // before it is enciphered.
    EntryBytes entry{};
    entry.fill(0xAB);
    f.WriteRecord(entry);
    EXPECT_EQ(f.position(), 1);
    f.close();

    QByteArray stored = readAll(listPath());
    ASSERT_EQ(stored.size(), 96);
    std::vector<std::uint8_t> plain(stored.begin(), stored.end());
    // With every entry byte 0xAB, an unchanged first byte would mean the record was written in the
    // clear.
    EXPECT_NE(plain[0], 0xAB) << "the record is stored enciphered";
    DecryptBuffer(plain, 96);
    EXPECT_TRUE(std::equal(entry.begin(), entry.end(), plain.begin()));
    EXPECT_EQ(std::vector<std::uint8_t>(plain.begin() + 91, plain.end()), std::vector<std::uint8_t>(5, 0));
}

TEST_F(RecordFileTest, RecordsReadBackInOrderOneByOneAndInOnePass)
{
    RecordFile f;
    fill(f, 5);
    EXPECT_EQ(f.recordCount(), 5);
    EXPECT_EQ(QFileInfo(listPath()).size(), 5 * 96);
    const auto each = readEach(f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(each[static_cast<std::size_t>(i)], makeEntry(i, static_cast<std::uint8_t>(10 * i))) << i;
    // ReadAllRecords gives the same entries as reading one by one, and it leaves the position
    // after the last record.
    EXPECT_EQ(f.ReadAllRecords(), each);
    EXPECT_EQ(f.position(), 5);

    // seek sets the record index; two reads from 1 return record 2 and leave the position at 3.
    f.seek(1);
    EntryBytes e{};
    f.ReadRecord(e);
    f.ReadRecord(e);
    EXPECT_EQ(e, makeEntry(2, 20));
    EXPECT_EQ(f.position(), 3);
}

TEST_F(RecordFileTest, DeleteMovesLaterRecordsDownAndShortensTheFile)
{
    struct Case {
        int count;
        int deleted;
        std::vector<int> remaining;
    };
    const std::vector<Case> cases = {
        {3, 0, {1, 2}}, {3, 1, {0, 2}}, {3, 2, {0, 1}}, {1, 0, {}}, {5, 0, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        // Removed first because opening an existing file keeps its records, and each case needs
        // exactly its own count.
        QFile::remove(listPath());
        RecordFile f;
        fill(f, c.count);
        f.DeleteRecord(c.deleted);
        EXPECT_EQ(f.recordCount(), static_cast<std::int64_t>(c.remaining.size())) << c.count << "/" << c.deleted;
        EXPECT_EQ(QFileInfo(listPath()).size(), static_cast<qint64>(96 * c.remaining.size()));
        const auto got = readEach(f);
        for (std::size_t i = 0; i < c.remaining.size(); ++i)
            EXPECT_EQ(got[i], makeEntry(c.remaining[i], static_cast<std::uint8_t>(10 * c.remaining[i])))
                << c.count << "/" << c.deleted << " at " << i;
    }
}

TEST_F(RecordFileTest, DeleteMovesRecordsAcrossChunkBoundaries)
{
    RecordFile f;
    // 9000 records make 864000 bytes, enough for the moved records to cross several internal copy
    // steps.
    fill(f, 9000);
    f.DeleteRecord(3);
    ASSERT_EQ(f.recordCount(), 8999);
    const auto all = f.ReadAllRecords();
    EXPECT_EQ(all[2], makeEntry(2, 20));
    EXPECT_EQ(all[3], makeEntry(4, 40));
    // After deleting record 3, index 4095 holds entry 4096, whose key seed is 40960 % 256 = 0;
    // index 8998 holds the last entry, 8999.
    EXPECT_EQ(all[4095], makeEntry(4096, static_cast<std::uint8_t>(40960 % 256)));
    EXPECT_EQ(all[8998], makeEntry(8999, static_cast<std::uint8_t>(89990 % 256)));
}

TEST_F(RecordFileTest, FindByKeyGivesTheLowerIndexAndMinusOneWhenAbsent)
{
    RecordFile f;
    ASSERT_TRUE(f.OpenRecordFile(listPath()));
    // Key 7 is stored twice, at indices 1 and 3, so the search must stop at the first match.
    f.AppendRecord(makeEntry(0, 5));
    f.AppendRecord(makeEntry(1, 7));
    f.AppendRecord(makeEntry(2, 9));
    f.AppendRecord(makeEntry(3, 7));
    EXPECT_EQ(f.FindRecordByKey(keyFrom(7)), 1);
    // The search reads forward from record 0, leaving the position just past the match: 1 + 1 = 2.
    EXPECT_EQ(f.position(), 2);
    EXPECT_EQ(f.FindRecordByKey(keyFrom(5)), 0);
    EXPECT_EQ(f.FindRecordByKey(keyFrom(9)), 2);
    EXPECT_EQ(f.FindRecordByKey(keyFrom(8)), -1);
    // A failed search has read all four records, so the position ends at 4.
    EXPECT_EQ(f.position(), 4);
}

TEST_F(RecordFileTest, WriteAtTheLastIndexOverwritesWithoutGrowing)
{
    RecordFile f;
    fill(f, 3);
    // Index 2 is the last of three records, so this write overwrites it; the position moves to 3,
    // just past it.
    f.WriteRecordAt(makeEntry(77, 1), 2);
    EXPECT_EQ(f.recordCount(), 3);
    EXPECT_EQ(f.position(), 3);
    EntryBytes e{};
    f.ReadRecordAt(e, 2);
    EXPECT_EQ(e, makeEntry(77, 1));
    f.ReadRecordAt(e, 1);
    EXPECT_EQ(e, makeEntry(1, 10));
    // The index just past the end appends.
    f.WriteRecordAt(makeEntry(78, 2), 3);
    EXPECT_EQ(f.recordCount(), 4);
}

TEST_F(RecordFileTest, OutOfRangeOperationsRaiseStorageErrorsNamingTheFile)
{
    RecordFile f;
    fill(f, 2);
    EntryBytes e{};
    const std::string name = listPath().toStdString();
    // Every message begins with the file name and ": ". A negative index given to read or seek is
    // refused as negative, while DeleteRecord(-1) reports the range instead.
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"cannot read record 2: the file holds 2 records", [&] { f.ReadRecordAt(e, 2); }},
        {"cannot move to record -1: a record number is never negative", [&] { f.ReadRecordAt(e, -1); }},
        {"cannot move to record 4: the file holds 2 records", [&] { f.WriteRecordAt(e, 4); }},
        {"cannot delete record 2: the file holds 2 records", [&] { f.DeleteRecord(2); }},
        {"cannot delete record -1: the file holds 2 records", [&] { f.DeleteRecord(-1); }},
        {"cannot move to record -3: a record number is never negative", [&] { f.seek(-3); }},
        {"a record size of 0 bytes is not possible", [&] { f.setRecordSize(0); }},
    };
    for (const auto& [text, action] : cases)
        EXPECT_EQ(errorOf(action), name + ": " + text);
    // None of the refused calls changed the file's count.
    EXPECT_EQ(f.recordCount(), 2) << "nothing was changed";

    RecordFile empty;
    ASSERT_TRUE(empty.OpenRecordFile(path(QStringLiteral("empty"))));
    EXPECT_THROW(empty.DeleteRecord(0), StorageError);
    EXPECT_THROW(empty.ReadRecord(e), StorageError);

    RecordFile closed;
    // An object that never opened a file has no name, so its messages begin with "record file".
    EXPECT_EQ(errorOf([&] { closed.ReadRecord(e); }), "record file: cannot read a record: the file is not open");
    EXPECT_THROW(closed.AppendRecord(e), StorageError);
    EXPECT_THROW(closed.recordCount(), StorageError);
}

TEST_F(RecordFileTest, EntryOperationsNeedNinetySixByteRecords)
{
    RecordFile f;
    fill(f, 1);
    // A 96-byte file read as 48-byte records counts as two, but the entry operations still need
    // 96-byte records.
    f.setRecordSize(48);
    EXPECT_EQ(f.recordCount(), 2);
    EntryBytes e{};
    EXPECT_THROW(f.ReadRecordAt(e, 0), StorageError);
    EXPECT_THROW(f.AppendRecord(e), StorageError);
    EXPECT_THROW(f.ReadAllRecords(), StorageError);
    // The refused append left the file at its one original record.
    EXPECT_EQ(QFileInfo(listPath()).size(), 96);
}

TEST_F(RecordFileTest, AnExistingDirectoryOfThatNameIsReportedAndKept)
{
    // A directory at the list path has to make the open fail, not be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(listPath()));
    RecordFile f;
    EXPECT_FALSE(f.OpenRecordFile(listPath()));
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.openError(), listPath() + QStringLiteral(": not a regular file"));
    EXPECT_TRUE(QFileInfo(listPath()).isDir());
}

// Marks a file immutable, which refuses writing even to root; undone at the end of the scope.
class ImmutableFile {
public:
    explicit ImmutableFile(const QString& path) : path_(QFile::encodeName(path)) { ok_ = setFlag(true); }
    ~ImmutableFile()
    {
        // The flag is cleared only if this object set it, so a failed attempt leaves an existing
        // flag alone.
        if (ok_)
            setFlag(false);
    }
    bool ok() const { return ok_; }

private:
    // Reads the current flags and changes only the immutable bit, keeping any other flags the file
    // has.
    bool setFlag(bool on)
    {
        const int fd = ::open(path_.constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        // Both ioctls have to succeed for the flag to count as changed; the descriptor is closed
        // either way.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    QByteArray path_;
    bool ok_ = false;
};

TEST_F(RecordFileTest, AnExistingFileThatCannotBeOpenedIsReportedNeverEmptied)
{
    {
        RecordFile f;
        fill(f, 2);
    }
    // Saved before the open attempt, so the final comparison shows the failed open did not
    // truncate or rewrite the file.
    const QByteArray before = readAll(listPath());
    ImmutableFile guard(listPath());
    if (!guard.ok())
        GTEST_SKIP() << "marking a file immutable needs root and a file system that can (the read-only case below "
                        "runs anywhere)";
    RecordFile f;
    EXPECT_FALSE(f.OpenRecordFile(listPath()));
    EXPECT_TRUE(f.openError().startsWith(listPath() + QStringLiteral(": "))) << f.openError().toStdString();
    // Longer than the name plus ": ", so a reason follows the prefix.
    EXPECT_GT(f.openError().size(), listPath().size() + 2);
    EXPECT_EQ(readAll(listPath()), before);
}

TEST_F(RecordFileTest, AnExistingFileWithoutWritePermissionIsReportedNeverEmptied)
{
    test::runUnprivileged(dir.path(), [this] {
        {
            RecordFile f;
            fill(f, 2);
        }
        const QByteArray before = readAll(listPath());
        // Mode 0400 takes write access from the owner; the body runs through runUnprivileged so
        // that the mode is not overridden.
        ASSERT_EQ(::chmod(QFile::encodeName(listPath()).constData(), 0400), 0);
        RecordFile f;
        EXPECT_FALSE(f.OpenRecordFile(listPath()));
        EXPECT_FALSE(f.isOpen());
        EXPECT_TRUE(f.openError().startsWith(listPath() + QStringLiteral(": "))) << f.openError().toStdString();
        EXPECT_GT(f.openError().size(), listPath().size() + 2);
        EXPECT_EQ(readAll(listPath()), before);
        // A failed open leaves the file's mode unchanged.
        EXPECT_EQ(modeOf(listPath()), 0400u) << "left as it was";
    });
}

// Lowers the file size limit of the process so that growing a file fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Ignoring SIGXFSZ makes a write past the limit return an error instead of ending the
        // process.
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved_;
        // Only the soft limit is lowered; the destructor puts back the saved limits and the old
        // handler.
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    sighandler_t oldHandler_{};
};

TEST_F(RecordFileTest, AWriteTheDiskRefusesRaisesAndKeepsTheRecords)
{
    RecordFile f;
    fill(f, 2);
    std::string text;
    {
        // 192 bytes is exactly two records, so the third record, which would fill bytes 192 to
        // 287, cannot be written.
        FileSizeLimit limit(2 * 96);
        text = errorOf([&] { f.AppendRecord(makeEntry(5, 50)); });
    }
    // rfind from position 0 returning 0 checks that the message starts with this prefix; the
    // reason after it is not fixed.
    EXPECT_EQ(text.rfind(listPath().toStdString() + ": cannot write record 2: ", 0), 0u) << text;
    EXPECT_EQ(f.recordCount(), 2);
    EXPECT_EQ(f.ReadAllRecords(), (std::vector<EntryBytes>{makeEntry(0, 0), makeEntry(1, 10)}));
}

TEST_F(RecordFileTest, APartialTailIsNoRecordAndReadingLeavesItAlone)
{
    {
        RecordFile f;
        fill(f, 2);
    }
    // 40 bytes is less than one record, so the file of 232 bytes counts as two whole records plus
    // a tail of 40.
    const QByteArray tail(40, '\x5A');
    {
        QFile raw(listPath());
        ASSERT_TRUE(raw.open(QIODevice::Append));
        raw.write(tail);
    }
    const QByteArray before = readAll(listPath());
    RecordFile f;
    ASSERT_TRUE(f.OpenRecordFile(listPath()));
    EXPECT_EQ(f.recordCount(), 2);
    EXPECT_EQ(f.partialTailBytes(), 40);
    EntryBytes e{};
    EXPECT_THROW(f.ReadRecordAt(e, 2), StorageError);
    EXPECT_EQ(f.ReadAllRecords(), (std::vector<EntryBytes>{makeEntry(0, 0), makeEntry(1, 10)}));
    EXPECT_EQ(f.FindRecordByKey(keyFrom(10)), 1);
    // The name a copy of the tail would get, worked out without creating any file.
    EXPECT_EQ(f.freeTailCopyName(), listPath() + QStringLiteral(".damaged"));
    f.close();
    // Opening, reading and searching left the tail in place and created no copy.
    EXPECT_EQ(readAll(listPath()), before);
    EXPECT_FALSE(QFileInfo::exists(listPath() + QStringLiteral(".damaged")));
}

// Each kind of change has to copy the tail aside and cut the file back to whole records before it
// writes.
TEST_F(RecordFileTest, TheFirstChangeSetsAPartialTailAsideAndCutsItOff)
{
    struct Case {
        const char* change;
        std::function<void(RecordFile&)> apply;
        std::vector<EntryBytes> after;
    };
    const std::vector<Case> cases = {
        {"append",
         [](RecordFile& f) { f.AppendRecord(makeEntry(2, 20)); },
         {makeEntry(0, 0), makeEntry(1, 10), makeEntry(2, 20)}},
        {"write at the end",
         [](RecordFile& f) { f.WriteRecordAt(makeEntry(2, 20), 2); },
         {makeEntry(0, 0), makeEntry(1, 10), makeEntry(2, 20)}},
        {"overwrite",
         [](RecordFile& f) { f.WriteRecordAt(makeEntry(7, 70), 0); },
         {makeEntry(7, 70), makeEntry(1, 10)}},
        {"delete", [](RecordFile& f) { f.DeleteRecord(0); }, {makeEntry(1, 10)}},
    };
    // A 53-byte tail with a byte pattern that cannot pass for zero padding, so the copy's contents
    // can be checked exactly.
    QByteArray tail(53, '\0');
    for (int i = 0; i < tail.size(); ++i)
        tail[i] = static_cast<char>(i * 5 + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        QFile::remove(listPath());
        QFile::remove(listPath() + QStringLiteral(".damaged"));
        {
            RecordFile f;
            fill(f, 2);
        }
        {
            QFile raw(listPath());
            ASSERT_TRUE(raw.open(QIODevice::Append));
            ASSERT_EQ(raw.write(tail), tail.size());
        }
        RecordFile f;
        ASSERT_TRUE(f.OpenRecordFile(listPath()));
        c.apply(f);
        const QString copy = listPath() + QStringLiteral(".damaged");
        EXPECT_EQ(f.tailCopyName(), copy);
        EXPECT_EQ(f.partialTailBytes(), 0);
        EXPECT_EQ(readAll(copy), tail);
        EXPECT_EQ(modeOf(copy), 0600u);
        // After an append the file is 3 * 96 = 288 bytes, which shows the new record went at
        // offset 192 and not after the 53 tail bytes.
        EXPECT_EQ(QFileInfo(listPath()).size(), static_cast<qint64>(c.after.size() * 96));
        EXPECT_EQ(readEach(f), c.after);
        // Each record as stored, at its own place: the file is exactly the records enciphered one after another.
        QByteArray expected;
        for (const EntryBytes& entry : c.after)
            expected.append(encipherBlock(entry));
        EXPECT_EQ(readAll(listPath()), expected);
    }
}

// The copy name takes the first of .damaged, .damaged.2, .damaged.3 and so on that does not exist
// yet.
TEST_F(RecordFileTest, AnEarlierTailCopyIsNeverOverwritten)
{
    const QString first = listPath() + QStringLiteral(".damaged");
    writeAll(first, QByteArray("earlier copy"));
    writeAll(first + QStringLiteral(".2"), QByteArray("second copy"));
    const QStringList names = {first + QStringLiteral(".3"), first + QStringLiteral(".4")};
    for (const QString& name : names) {
        // The last two characters of the expected name, for example ".3", so each iteration's tail
        // can be told apart in its copy.
        const QByteArray tail = name.toLatin1().right(2);
        QFile::remove(listPath());
        {
            RecordFile f;
            fill(f, 1);
        }
        {
            QFile raw(listPath());
            ASSERT_TRUE(raw.open(QIODevice::Append));
            raw.write(tail);
        }
        RecordFile f;
        ASSERT_TRUE(f.OpenRecordFile(listPath()));
        // Because .damaged.3 exists after the first iteration, the second is given .damaged.4.
        EXPECT_EQ(f.freeTailCopyName(), name);
        EXPECT_EQ(f.setTailAside(), name);
        EXPECT_EQ(f.tailCopyName(), name);
        // Once the tail has been cut off, a second call has nothing to copy and returns an empty
        // name.
        EXPECT_EQ(f.setTailAside(), QString()) << "nothing is left to set aside";
        EXPECT_EQ(readAll(name), tail);
        EXPECT_EQ(modeOf(name), 0600u);
        EXPECT_EQ(QFileInfo(listPath()).size(), 96);
    }
    EXPECT_EQ(readAll(first), QByteArray("earlier copy"));
    EXPECT_EQ(readAll(first + QStringLiteral(".2")), QByteArray("second copy"));
}

TEST_F(RecordFileTest, ATailThatCannotBeSavedAsideIsNeitherCutNorWrittenOver)
{
    {
        RecordFile f;
        fill(f, 2);
    }
    {
        QFile raw(listPath());
        ASSERT_TRUE(raw.open(QIODevice::Append));
        raw.write(QByteArray(50, '\x77'));
    }
    const QByteArray before = readAll(listPath());
    RecordFile f;
    ASSERT_TRUE(f.OpenRecordFile(listPath()));
    std::string text;
    {
        // The copy may grow to 20 bytes only: its write fails half-way.
        FileSizeLimit limit(20);
        text = errorOf([&] { f.AppendRecord(makeEntry(2, 20)); });
    }
    EXPECT_EQ(
        text.rfind(listPath().toStdString() + ": cannot save the 50 bytes after the last whole record aside: ", 0), 0u)
        << text;
    // A failed copy leaves the main file with its tail still in place, and the half-written copy
    // is removed.
    EXPECT_EQ(readAll(listPath()), before);
    EXPECT_FALSE(QFileInfo::exists(listPath() + QStringLiteral(".damaged"))) << "no half copy is left behind";
    EXPECT_TRUE(f.tailCopyName().isEmpty());
    EXPECT_EQ(f.partialTailBytes(), 50);
    EXPECT_EQ(f.ReadAllRecords(), (std::vector<EntryBytes>{makeEntry(0, 0), makeEntry(1, 10)}));
}

TEST_F(RecordFileTest, RestrictingToTheOwnerMakesTheFileOwnerOnly)
{
    RecordFile f;
    fill(f, 1);
    // Starting modes with group or other read, owner execute and group write all have to end as
    // 0600.
    for (const auto mode :
         {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther,
          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::WriteGroup,
          QFileDevice::ReadOwner | QFileDevice::WriteOwner}) {
        ASSERT_TRUE(QFile::setPermissions(listPath(), mode));
        f.restrictToOwner();
        EXPECT_EQ(modeOf(listPath()), 0600u);
    }
    EXPECT_EQ(f.ReadAllRecords(), (std::vector<EntryBytes>{makeEntry(0, 0)}));
}

TEST_F(RecordFileTest, ABlockIsWrittenAsOneRecordAndReadBack)
{
    // 3850 bytes in a 3856-byte record; 3856 is 241 cipher blocks of 16 bytes.
    std::vector<std::uint8_t> plain(3850);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 13 + 5);
    RecordFile f;
    ASSERT_TRUE(f.OpenRecordFile(path(QStringLiteral("block.zbxcfg"))));
    f.setRecordSize(3856);
    f.WriteBlock(plain, 3850);
    // The block is padded to the full record size before it is stored.
    EXPECT_EQ(QFileInfo(f.fileName()).size(), 3856);

    std::vector<std::uint8_t> back(3850);
    f.seek(0);
    f.ReadBlock(back, 3850);
    EXPECT_EQ(back, plain);

    // The stored bytes are the zero-padded record enciphered as 241 blocks.
    std::vector<std::uint8_t> expected(3856, 0);
    std::copy(plain.begin(), plain.end(), expected.begin());
    EncryptBuffer(expected, 3856);
    const QByteArray stored = readAll(f.fileName());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reinterpret_cast<const std::uint8_t*>(stored.data())));
}

TEST_F(RecordFileTest, ABlockCutInsideItsLastCipherBlockReadsTheWholeBlocksBack)
{
    std::vector<std::uint8_t> plain(3850, 0x42);
    std::vector<std::uint8_t> stored(3856, 0);
    std::copy(plain.begin(), plain.end(), stored.begin());
    EncryptBuffer(stored, 3856);
    // Only the first 3850 of the 3856 enciphered bytes are written, so the last cipher block is
    // incomplete.
    writeAll(path(QStringLiteral("cut")), QByteArray(reinterpret_cast<const char*>(stored.data()), 3850));

    RecordFile f;
    ASSERT_TRUE(f.OpenRecordFile(path(QStringLiteral("cut"))));
    f.setRecordSize(3850);
    std::vector<std::uint8_t> back(3850);
    f.ReadBlock(back, 3850);
    // Only the 240 whole cipher blocks, 3840 bytes, are compared; what the last 10 bytes read back
    // as is not checked.
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 3840, plain.begin()));
}

TEST_F(RecordFileTest, BlockLengthsAreCheckedAgainstTheBufferAndTheRecord)
{
    RecordFile f;
    ASSERT_TRUE(f.OpenRecordFile(path(QStringLiteral("b"))));
    f.setRecordSize(64);
    std::vector<std::uint8_t> small(32, 1);
    std::vector<std::uint8_t> big(100, 1);
    EXPECT_THROW(f.WriteBlock(small, 33), StorageError) << "longer than the data";
    EXPECT_THROW(f.WriteBlock(small, -1), StorageError);
    EXPECT_THROW(f.WriteBlock(big, 65), StorageError) << "does not fit the record";
    // The refused writes added nothing to the file.
    EXPECT_EQ(QFileInfo(f.fileName()).size(), 0);
    f.WriteBlock(small, 32);
    EXPECT_EQ(QFileInfo(f.fileName()).size(), 64);
    f.seek(0);
    EXPECT_THROW(f.ReadBlock(small, 33), StorageError) << "longer than the buffer";
    EXPECT_THROW(f.ReadBlock(big, 65), StorageError) << "longer than the record";
    f.seek(1);
    // After the one 64-byte record, index 1 is at the end of the file, so the read is refused.
    EXPECT_THROW(f.ReadBlock(small, 16), StorageError) << "past the end";
    // A record larger than kMaxBlockBytes refuses block writes even when the data is short.
    f.setRecordSize(kMaxBlockBytes + 16);
    EXPECT_THROW(f.WriteBlock(small, 16), StorageError);
    EXPECT_EQ(QFileInfo(f.fileName()).size(), 64);
}

} // namespace
} // namespace relvo
