/*
 * Keeps a file of fixed-size, enciphered records. Each record is its own run of cipher blocks:
 * entry records of kStoredRecordLength, or records of any size for block records set with
 * setRecordSize. OpenRecordFile opens an existing regular file as it stands or creates an
 * owner-only one. Every later call checks that the file is open and moves by record index through
 * seek and position, and failures throw StorageError through fail. The single-record calls act at
 * the current position, so the ...At variants seek first. Writes and deletes call settleTail
 * first, so stray bytes after the last whole record are copied to a new side file by setTailAside
 * and cut off before anything else changes.
 */
#include "storage/record_file.h"

#include "storage/block_cipher.h"
#include "storage/storage_error.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace relvo {

namespace {

// Moves and bulk reads go through buffers of this size, so a large file never needs one huge allocation per step
// and the cipher length always fits its 32-bit argument.
constexpr std::int64_t kChunkRecords = 4096;

// A name that is in use, a dangling symbolic link included (an exclusive create refuses those too).
bool nameTaken(const QString& name)
{
    const QFileInfo info(name);
    return info.exists() || info.isSymLink();
}

// Puts the folder's list of names on the disk, so a file just made in it is found after a power cut. Best effort:
// some file systems cannot sync a folder, and the file's own bytes are synced already.
void syncFolderOf(const QString& file)
{
    // Opening the folder itself with O_DIRECTORY gives a descriptor fsync can flush; any failure
    // is ignored.
    const int fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

UnitKey entryKey(const EntryBytes& entry)
{
    UnitKey key{};
    // kEntryKeyOffset is where TDeviceEntry keeps unitKey, so this reads the key straight from an
    // entry's bytes.
    std::memcpy(key.data(), entry.data() + kEntryKeyOffset, kEntryKeyLength);
    return key;
}

RecordFile::~RecordFile()
{
    close();
}

bool RecordFile::OpenRecordFile(const QString& fileName)
{
    close();
    openError_.clear();
    tailCopy_.clear();
    // Each open starts with entry records; block users set another size after opening.
    recordSize_ = kStoredRecordLength;
    file_.setFileName(fileName);
    // Unbuffered: no Qt-side buffer sits between these writes and the handle that resize, fstat,
    // fchmod and fsync act on.
    constexpr auto mode = QIODevice::ReadWrite | QIODevice::Unbuffered;
    // Two rounds: another process may create the file between the look and the exclusive create.
    for (int round = 0; round < 2; ++round) {
        const QFileInfo info(fileName);
        // A dangling symbolic link counts as present, so it is refused as not a regular file
        // instead of being created through.
        if (info.exists() || info.isSymLink()) {
            // An existing file is only ever opened as it is: never created afresh, so never emptied.
            if (!info.isFile()) {
                openError_ = QStringLiteral("%1: not a regular file").arg(fileName);
                return false;
            }
            // ExistingOnly: a file removed since the look makes this open fail instead of creating
            // a new one.
            if (file_.open(mode | QIODevice::ExistingOnly))
                return true;
            openError_ = QStringLiteral("%1: %2").arg(fileName, file_.errorString());
            return false;
        }
        // The entries hold log-in names and passwords: the file is its owner's alone from the first moment.
        if (file_.open(mode | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return true;
        openError_ = QStringLiteral("%1: %2").arg(fileName, file_.errorString());
        // The create failed because the name appeared meanwhile; the second round opens it as an
        // existing file.
        if (!QFileInfo::exists(fileName))
            return false;
    }
    return false;
}

void RecordFile::close()
{
    if (file_.isOpen())
        file_.close();
}

void RecordFile::setRecordSize(std::int64_t bytes)
{
    // Zero or a negative size would break the divisions by recordSize_ in every record
    // calculation.
    if (bytes < 1)
        fail(QStringLiteral("a record size of %1 bytes is not possible").arg(bytes));
    recordSize_ = bytes;
    // A byte position only means a record in terms of the old size, so it is moved back to record
    // 0.
    if (file_.isOpen())
        seekBytes(0, QStringLiteral("cannot move to record 0"));
}

std::int64_t RecordFile::recordCount()
{
    requireOpen("count the records");
    // Whole records only: with 96-byte records and 200 bytes this is 2, and partialTailBytes gives
    // 8.
    return fileSize() / recordSize_;
}

std::int64_t RecordFile::partialTailBytes()
{
    requireOpen("measure the file");
    return fileSize() % recordSize_;
}

QString RecordFile::freeTailCopyName() const
{
    // Tries base, then base.2 up to base.kMaxTailCopies, and answers the first name not in use;
    // empty when all are taken.
    const QString base = file_.fileName() + QLatin1String(kTailCopySuffix);
    for (int n = 1; n <= kMaxTailCopies; ++n) {
        const QString name = n == 1 ? base : QStringLiteral("%1.%2").arg(base).arg(n);
        if (!nameTaken(name))
            return name;
    }
    return {};
}

QString RecordFile::setTailAside()
{
    requireOpen("set the partial tail aside");
    const std::int64_t size = fileSize();
    const std::int64_t whole = size / recordSize_ * recordSize_;
    // A whole file has nothing to set aside, and the empty name says so.
    if (size == whole)
        return {};
    // The position is restored after the cut, so the caller's record position survives.
    const std::int64_t kept = file_.pos();
    const QString what = QStringLiteral("cannot save the %1 bytes after the last whole record aside").arg(size - whole);
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(size - whole));
    seekBytes(whole, what);
    readExactly(tail.data(), size - whole, what);

    // An earlier copy is never overwritten: each one is the only trace of the entry it was cut from. The exclusive
    // create also refuses a name that another process made since the look.
    QFile copy;
    // NewOnly refuses a name made by another process since freeTailCopyName looked; that name is
    // then taken and the next round tries the next. Any other open failure throws.
    for (int attempt = 0; attempt < kMaxTailCopies && !copy.isOpen(); ++attempt) {
        const QString name = freeTailCopyName();
        if (name.isEmpty())
            fail(QStringLiteral("%1: every name up to %2%3.%4 is taken")
                     .arg(what, file_.fileName(), QLatin1String(kTailCopySuffix))
                     .arg(kMaxTailCopies));
        copy.setFileName(name);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
            !nameTaken(name))
            fail(QStringLiteral("%1: %2: %3").arg(what, name, copy.errorString()));
    }
    if (!copy.isOpen())
        fail(QStringLiteral("%1: no free name for the copy").arg(what));
    // The copy is complete and on the disk before a byte of the file is cut.
    const auto length = static_cast<qint64>(tail.size());
    QString reason;
    // Written, flushed and fsynced before the original is cut, so the stray bytes exist on disk in
    // one place or the other.
    if (copy.write(reinterpret_cast<const char*>(tail.data()), length) != length || !copy.flush())
        reason = copy.errorString();
    else if (::fsync(copy.handle()) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    // A failed copy is removed, so no partial copy is left and its name is free again; the
    // original stays uncut.
    if (!reason.isEmpty()) {
        copy.close();
        copy.remove();
        fail(QStringLiteral("%1: %2: %3").arg(what, copy.fileName(), reason));
    }
    copy.close();
    syncFolderOf(copy.fileName());
    resizeTo(whole, what);
    // Clamped to the new end: with 96-byte records and 200 bytes, whole is 192, and a kept
    // position of 200 becomes 192.
    seekBytes(std::min(kept, whole), what);
    tailCopy_ = copy.fileName();
    return tailCopy_;
}

void RecordFile::restrictToOwner()
{
    requireOpen("make the file private");
    constexpr mode_t ownerOnly = S_IRUSR | S_IWUSR;
    struct stat st {};
    // Masking with 07777 compares permission and special bits; a file already exactly 0600 passes
    // even when fchmod would not be permitted.
    if (::fstat(file_.handle(), &st) == 0 && (st.st_mode & 07777) == ownerOnly)
        return;
    // When the mode cannot be changed, fail throws and the write that asked for it does not
    // happen.
    if (::fchmod(file_.handle(), ownerOnly) != 0)
        fail(QStringLiteral("cannot make the file readable by its owner only: %1")
                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
}

std::int64_t RecordFile::position() const
{
    // A position inside a record rounds down to that record's index.
    return file_.isOpen() ? file_.pos() / recordSize_ : 0;
}

void RecordFile::seek(std::int64_t recordIndex)
{
    requireOpen("move to a record");
    if (recordIndex < 0)
        fail(QStringLiteral("cannot move to %1: a record number is never negative").arg(recordName(recordIndex)));
    const std::int64_t count = recordCount();
    // recordIndex equal to count is allowed: it is the end of the file, where AppendRecord writes.
    if (recordIndex > count)
        fail(QStringLiteral("cannot move to %1: the file holds %2 records").arg(recordName(recordIndex)).arg(count));
    seekBytes(recordIndex * recordSize_, QStringLiteral("cannot move to %1").arg(recordName(recordIndex)));
}

void RecordFile::WriteRecord(const EntryBytes& entry)
{
    requireEntryRecords("write a record");
    // Enciphers the entry into a zeroed buffer of the stored length and writes it at position().
    std::array<std::uint8_t, kStoredRecordLength> stored{};
    encipherBlockInto(entry, stored);
    writeStoredRecord(stored.data());
}

void RecordFile::ReadRecord(EntryBytes& entry)
{
    requireEntryRecords("read a record");
    std::array<std::uint8_t, kStoredRecordLength> stored{};
    readStoredRecord(stored.data());
    decipherBlockInto(stored, entry);
}

void RecordFile::AppendRecord(const EntryBytes& entry)
{
    requireEntryRecords("append a record");
    // Seeking to recordCount puts the position at the end of the whole records, so the write
    // extends the file.
    seek(recordCount());
    WriteRecord(entry);
}

void RecordFile::ReadRecordAt(EntryBytes& entry, std::int64_t recordIndex)
{
    requireEntryRecords("read a record");
    seek(recordIndex);
    ReadRecord(entry);
}

void RecordFile::WriteRecordAt(const EntryBytes& entry, std::int64_t recordIndex)
{
    requireEntryRecords("write a record");
    seek(recordIndex);
    WriteRecord(entry);
}

void RecordFile::DeleteRecord(std::int64_t recordIndex)
{
    requireOpen("delete a record");
    const std::int64_t count = recordCount();
    if (recordIndex < 0 || recordIndex >= count)
        fail(QStringLiteral("cannot delete %1: the file holds %2 records").arg(recordName(recordIndex)).arg(count));
    // Any stray tail is set aside first, so the size below is a whole number of records.
    settleTail();
    // Every later record moves down one place as stored: records are independent cipher blocks, so moving the
    // cipher text is the same as deciphering and enciphering again.
    const std::int64_t size = fileSize();
    const QString what = QStringLiteral("cannot delete %1").arg(recordName(recordIndex));
    // At most kChunkRecords records are buffered, or the whole file when it is smaller.
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min(size, kChunkRecords * recordSize_)));
    // Chunks move front to back, each one record earlier, so bytes not yet read are never
    // overwritten. With three 96-byte records and record 0 deleted: bytes 96 to 287 are read and
    // written at 0, then the file is cut to 192.
    for (std::int64_t from = (recordIndex + 1) * recordSize_; from < size;) {
        const std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(chunk.size()), size - from);
        seekBytes(from, what);
        readExactly(chunk.data(), n, what);
        seekBytes(from - recordSize_, what);
        writeExactly(chunk.data(), n, what);
        from += n;
    }
    resizeTo(size - recordSize_, what);
    // Leaves the position at the new end, one record earlier than before.
    seekBytes((count - 1) * recordSize_, what);
}

std::int64_t RecordFile::FindRecordByKey(const UnitKey& key)
{
    // A linear scan over every deciphered record; the first match wins.
    const std::vector<EntryBytes> entries = ReadAllRecords();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entryKey(entries[i]) == key) {
            const auto index = static_cast<std::int64_t>(i);
            // A match leaves the position just after it, at the record a following ReadRecord
            // would read.
            seekBytes((index + 1) * recordSize_, QStringLiteral("cannot move past %1").arg(recordName(index)));
            return index;
        }
    }
    return -1;
}

void RecordFile::readAllInto(std::uint8_t* out, std::int64_t count)
{
    // out must hold count times kEntryLength bytes; a chunk of at most kChunkRecords records keeps
    // the cipher length within 32 bits.
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min(count, kChunkRecords) * recordSize_));
    const QString what = QStringLiteral("cannot read the records");
    seekBytes(0, what);
    for (std::int64_t first = 0; first < count;) {
        const std::int64_t n = std::min(kChunkRecords, count - first);
        const std::int64_t bytes = n * recordSize_;
        readExactly(chunk.data(), bytes, what);
        // The file is one run of whole blocks, so one call deciphers every record of the chunk.
        DecryptBuffer(std::span(chunk.data(), static_cast<std::size_t>(bytes)), static_cast<std::int32_t>(bytes));
        // Only the first kEntryLength bytes of each stored record are kept; the padding is
        // dropped.
        for (std::int64_t i = 0; i < n; ++i)
            std::memcpy(out + (first + i) * static_cast<std::int64_t>(kEntryLength), chunk.data() + i * recordSize_,
                        kEntryLength);
        first += n;
    }
}

void RecordFile::WriteBlock(std::span<const std::uint8_t> data, std::int64_t length)
{
    requireOpen("write a block");
    // The block's length must fit within the data handed in.
    if (length < 0 || static_cast<std::uint64_t>(length) > data.size())
        fail(QStringLiteral("cannot write a block of %1 bytes from %2 bytes of data").arg(length).arg(data.size()));
    if (recordSize_ > kMaxBlockBytes)
        fail(QStringLiteral("a block record of %1 bytes is larger than %2 bytes").arg(recordSize_).arg(kMaxBlockBytes));
    // The cipher writes whole blocks, so the length rounded up to a block must fit within one
    // record.
    if (static_cast<std::int64_t>(roundUpToBlock(length)) > recordSize_)
        fail(QStringLiteral("a block of %1 bytes does not fit a record of %2 bytes").arg(length).arg(recordSize_));
    // The record's bytes after the enciphered block stay zero.
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(recordSize_), 0);
    encipherBlockInto(data.first(static_cast<std::size_t>(length)), stored);
    writeStoredRecord(stored.data());
}

void RecordFile::ReadBlock(std::span<std::uint8_t> data, std::int64_t length)
{
    requireOpen("read a block");
    if (length < 0 || static_cast<std::uint64_t>(length) > data.size())
        fail(QStringLiteral("cannot read a block of %1 bytes into %2 bytes").arg(length).arg(data.size()));
    if (recordSize_ > kMaxBlockBytes)
        fail(QStringLiteral("a block record of %1 bytes is larger than %2 bytes").arg(recordSize_).arg(kMaxBlockBytes));
    // A read may ask for fewer bytes than a record but never more.
    if (length > recordSize_)
        fail(QStringLiteral("cannot read %1 bytes from a record of %2 bytes").arg(length).arg(recordSize_));
    // A record that ends inside a cipher block is completed with zero bytes before it is deciphered.
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(recordSize_), 0);
    readStoredRecord(stored.data());
    decipherBlockInto(stored, data.first(static_cast<std::size_t>(length)));
}

void RecordFile::writeStoredRecord(const std::uint8_t* stored)
{
    const std::int64_t index = position();
    const std::int64_t count = recordCount();
    // index equal to count is allowed and extends the file by one record.
    if (index > count)
        fail(QStringLiteral("cannot write %1: the file holds %2 records").arg(recordName(index)).arg(count));
    // setTailAside may run here; the seek below then moves to the start of the record, which also
    // aligns a position left inside a record.
    settleTail();
    const QString what = QStringLiteral("cannot write %1").arg(recordName(index));
    seekBytes(index * recordSize_, what);
    writeExactly(stored, recordSize_, what);
}

void RecordFile::readStoredRecord(std::uint8_t* stored)
{
    const std::int64_t index = position();
    const std::int64_t count = recordCount();
    // Reading needs an existing record, so unlike writing, index equal to count fails.
    if (index >= count)
        fail(QStringLiteral("cannot read %1: the file holds %2 records").arg(recordName(index)).arg(count));
    const QString what = QStringLiteral("cannot read %1").arg(recordName(index));
    seekBytes(index * recordSize_, what);
    readExactly(stored, recordSize_, what);
}

void RecordFile::fail(const QString& what) const
{
    // Prefixes the file name, or "record file" before one is set; every call throws.
    const QString name = file_.fileName().isEmpty() ? QStringLiteral("record file") : file_.fileName();
    throw StorageError(QStringLiteral("%1: %2").arg(name, what).toStdString());
}

void RecordFile::requireOpen(const char* operation) const
{
    if (!file_.isOpen())
        fail(QStringLiteral("cannot %1: the file is not open").arg(QLatin1String(operation)));
}

void RecordFile::requireEntryRecords(const char* operation) const
{
    requireOpen(operation);
    // The entry-record calls use fixed arrays of kStoredRecordLength, so they refuse a file opened
    // with another record size.
    if (recordSize_ != static_cast<std::int64_t>(kStoredRecordLength))
        fail(QStringLiteral("cannot %1: the file is open with records of %2 bytes, not %3")
                 .arg(QLatin1String(operation))
                 .arg(recordSize_)
                 .arg(kStoredRecordLength));
}

std::int64_t RecordFile::fileSize()
{
    const std::int64_t size = file_.size();
    // QFile reports a size it cannot take as a negative number.
    if (size < 0)
        fail(QStringLiteral("cannot take the file size: %1").arg(file_.errorString()));
    return size;
}

void RecordFile::seekBytes(std::int64_t offset, const QString& what)
{
    if (!file_.seek(offset))
        fail(QStringLiteral("%1: %2").arg(what, file_.errorString()));
}

void RecordFile::readExactly(std::uint8_t* data, std::int64_t length, const QString& what)
{
    std::int64_t done = 0;
    // A read may return fewer bytes than asked, so it loops; 0 means the file ended before the
    // record did.
    while (done < length) {
        const qint64 got = file_.read(reinterpret_cast<char*>(data) + done, length - done);
        if (got < 0)
            fail(QStringLiteral("%1: %2").arg(what, file_.errorString()));
        if (got == 0)
            fail(QStringLiteral("%1: the file ends %2 bytes early").arg(what).arg(length - done));
        done += got;
    }
}

void RecordFile::writeExactly(const std::uint8_t* data, std::int64_t length, const QString& what)
{
    // One write call; any short count is a failure.
    const qint64 written = file_.write(reinterpret_cast<const char*>(data), length);
    if (written != length)
        fail(QStringLiteral("%1: %2").arg(what, file_.errorString()));
}

void RecordFile::resizeTo(std::int64_t size, const QString& what)
{
    if (!file_.resize(size))
        fail(QStringLiteral("%1: %2").arg(what, file_.errorString()));
}

void RecordFile::settleTail()
{
    // Only a file with stray bytes needs them copied aside and cut off.
    if (fileSize() % recordSize_ != 0)
        setTailAside();
}

QString RecordFile::recordName(std::int64_t recordIndex) const
{
    return QStringLiteral("record %1").arg(recordIndex);
}

} // namespace relvo
