#pragma once
// RecordFile: a file of fixed-size enciphered records with no header (the device list), plus one-block reads and
// writes for files that are a single enciphered block. Every file operation is checked; failures throw
// StorageError with a text that names the file.

#include "model/unit_key.h"

#include <QFile>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

namespace relvo {

// One entry as the caller holds it, and the key that identifies it.
inline constexpr std::size_t kEntryLength = 91;
inline constexpr std::size_t kEntryKeyOffset = 4;
inline constexpr std::size_t kEntryKeyLength = kUnitKeySize;
// A stored record: the entry and zero bytes up to the next whole cipher block, enciphered.
inline constexpr std::size_t kStoredRecordLength = kEntryLength + 16 - kEntryLength % 16;
static_assert(kStoredRecordLength == 96);
// The largest record a block read or write handles (a configuration file is 3856 bytes).
inline constexpr std::int64_t kMaxBlockBytes = 64 * 1024;

// Shown when a record file can be neither opened nor created.
inline constexpr char kRecordFileOpenFailedText[] = "Could not open the file";
// A partial tail is kept in a new file beside the record file: its name plus this, then ".2", ".3", ... when
// that name is taken, up to kMaxTailCopies names.
inline constexpr char kTailCopySuffix[] = ".damaged";
inline constexpr int kMaxTailCopies = 99;

using EntryBytes = std::array<std::uint8_t, kEntryLength>;

// The key bytes of an entry.
UnitKey entryKey(const EntryBytes& entry);

// Positions, counts and seeks are in whole records of the current record size, the first record being 0.
// Bytes after the last whole record (a short piece left by an interrupted write elsewhere) are not a record and
// are never read as one. Reading leaves them alone; before the first write (or deletion) they are copied to a
// tail copy beside the file and cut off, so every record written afterwards sits at its place.
class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens fileName for reading and writing at record 0 with a record size of 96 bytes. A file that does not
    // exist is created empty, readable and writable by its owner only. A file that exists but cannot be opened
    // (or is not a regular file) is left untouched: the result is false and openError() says why.
    bool OpenRecordFile(const QString& fileName);
    bool isOpen() const { return file_.isOpen(); }
    void close();
    QString fileName() const { return file_.fileName(); }
    // Why the last OpenRecordFile failed, naming the file; empty after a success.
    const QString& openError() const { return openError_; }

    std::int64_t recordSize() const { return recordSize_; }
    // Changes the unit of positions and of the block operations (1 byte or more).
    void setRecordSize(std::int64_t bytes);
    std::int64_t recordCount();
    // Bytes after the last whole record: 0 for a sound file.
    std::int64_t partialTailBytes();
    // The name setTailAside would use now: the first of fileName() + ".damaged", + ".damaged.2", ... that does not
    // exist; empty when all kMaxTailCopies names are taken.
    QString freeTailCopyName() const;
    // Copies the partial tail into a new file (owner-only, written completely and synced) and then cuts this file
    // back to its whole records. Returns the copy's name, empty when the file has no partial tail. Throws
    // StorageError, with this file unchanged and no copy left behind, when the copy cannot be made.
    QString setTailAside();
    // The tail copy made since the file was opened, or empty.
    const QString& tailCopyName() const { return tailCopy_; }
    // Makes the open file readable and writable by its owner only (mode 0600) unless it is that already. Throws
    // StorageError when the mode cannot be changed.
    void restrictToOwner();
    // The current record number (where the next ReadRecord / WriteRecord happens).
    std::int64_t position() const;
    // Moves to a record, 0 to recordCount() (the end).
    void seek(std::int64_t recordIndex);

    // One entry at the current position; the position moves on by one. Writing at the end appends.
    void WriteRecord(const EntryBytes& entry);
    void ReadRecord(EntryBytes& entry);
    void AppendRecord(const EntryBytes& entry);
    void ReadRecordAt(EntryBytes& entry, std::int64_t recordIndex);
    // Overwrites the record at recordIndex (0 to recordCount() - 1), or appends when it is recordCount().
    void WriteRecordAt(const EntryBytes& entry, std::int64_t recordIndex);
    // Removes the record; later records move down by one and the file becomes one record shorter.
    void DeleteRecord(std::int64_t recordIndex);
    // The lowest record number whose key is key, or -1. Leaves the position after the last record looked at.
    std::int64_t FindRecordByKey(const UnitKey& key);
    // Every entry of the file, read in one pass; the position ends at the end of the file.
    std::vector<EntryBytes> ReadAllRecords() { return ReadAllRecordsAs<EntryBytes>(); }
    // The same, straight into the caller's entry type (any trivially copyable 91-byte type).
    template <class Entry> std::vector<Entry> ReadAllRecordsAs()
    {
        static_assert(sizeof(Entry) == kEntryLength && std::is_trivially_copyable_v<Entry>);
        requireEntryRecords("read the records");
        std::vector<Entry> entries(static_cast<std::size_t>(recordCount()));
        readAllInto(reinterpret_cast<std::uint8_t*>(entries.data()), static_cast<std::int64_t>(entries.size()));
        return entries;
    }

    // Enciphers the first length bytes of data (zero bytes up to the next whole block) and writes them as one
    // record of the current record size at the current position; the rest of the record is zero. The
    // enciphered length must fit the record and length must not exceed data.
    void WriteBlock(std::span<const std::uint8_t> data, std::int64_t length);
    // Reads one record of the current record size at the current position and deciphers its first length bytes
    // into data. length must fit both the record and data.
    void ReadBlock(std::span<std::uint8_t> data, std::int64_t length);

private:
    [[noreturn]] void fail(const QString& what) const;
    void requireOpen(const char* operation) const;
    void requireEntryRecords(const char* operation) const;
    // Reads count records from record 0 and puts the 91 entry bytes of each one after another at out.
    void readAllInto(std::uint8_t* out, std::int64_t count);
    std::int64_t fileSize();
    void seekBytes(std::int64_t offset, const QString& what);
    void readExactly(std::uint8_t* data, std::int64_t length, const QString& what);
    void writeExactly(const std::uint8_t* data, std::int64_t length, const QString& what);
    void resizeTo(std::int64_t size, const QString& what);
    // One whole stored record of the current record size at the current position (writing at the end appends).
    void writeStoredRecord(const std::uint8_t* stored);
    void readStoredRecord(std::uint8_t* stored);
    // Sets a partial tail aside (see setTailAside) before anything is written.
    void settleTail();
    QString recordName(std::int64_t recordIndex) const;

    QFile file_;
    QString openError_;
    QString tailCopy_;
    std::int64_t recordSize_ = kStoredRecordLength;
};

} // namespace relvo
