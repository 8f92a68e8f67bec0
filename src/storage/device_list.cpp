/*
 * Keeps the list of known units on disk and in memory. deviceListFileProblem rejects a file that
 * cannot be a device list before anything opens it for writing. Byte helpers turn TDeviceEntry
 * into raw bytes and back. UnitKeyIndex maps unit keys to entry indexes. DeviceListStore mirrors
 * the RecordFile's entries in entries_: LoadDeviceList resets state, checks the path, makes
 * owner-only folders, opens the file and reads every entry. Each change calls prepareWrite, then
 * the file, and only then updates memory. The key index is built on the first findByKey, extended
 * by append and dropped whenever a key or position may have changed.
 */
#include "storage/device_list.h"

#include "model/text_field.h"
#include "storage/block_cipher.h"
#include "storage/config_file.h"
#include "storage/storage_error.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

namespace relvo {

// entryBytes, entryFromBytes and zeroEntry move whole entries with memcpy and memset, which the
// language allows only for trivially copyable types.
static_assert(std::is_trivially_copyable_v<TDeviceEntry>);

namespace {

// Creates the missing folders of path, each one owner-only: the list holds passwords, and a folder made for it
// should not show its name to others. Folders that exist are left as their owner set them. Failures are left to
// the open that follows, which names the file.
void makeOwnerOnlyFolders(const QString& path)
{
    // Climbs from path toward the root until a folder exists, prepending each missing one, so the
    // list runs outermost first: with /a present and path /a/b/c, missing is /a/b then /a/b/c.
    QStringList missing;
    for (QFileInfo folder(path); !folder.exists() && !folder.isRoot(); folder = QFileInfo(folder.absolutePath()))
        missing.prepend(folder.absoluteFilePath());
    // mkdir makes one level and needs its parent, hence the outermost-first order; a failure stops
    // unless another process made the folder meanwhile, since no deeper folder could follow.
    for (const QString& folder : missing)
        if (!QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) &&
            !QFileInfo(folder).isDir())
            return;
}

// One deciphered stored record (96 bytes) as an entry the program could have written.
bool plausibleEntry(const QByteArray& plain)
{
    // Only a record of exactly the stored length can be an entry; a shorter read from the file's
    // end is refused here.
    if (plain.size() != static_cast<qsizetype>(kStoredRecordLength))
        return false;
    // Bytes after the entry's kEntryLength are cipher padding, which deciphers to zeros for
    // records the program wrote.
    for (qsizetype i = kEntryLength; i < plain.size(); ++i)
        if (plain[i] != '\0')
            return false;
    // Only the first kEntryLength bytes hold the entry's fields.
    EntryBytes bytes{};
    std::memcpy(bytes.data(), plain.constData(), bytes.size());
    const TDeviceEntry e = entryFromBytes(bytes);
    // The program only ever stores 0 or 1 in the two marks.
    if (e.newMark > 1 || e.rebootMark > 1)
        return false;
    const std::string address = textOf(e.addressText);
    // The address must be non-empty and every byte printable ASCII without space (0x21 to 0x7e).
    return !address.empty() && std::all_of(address.begin(), address.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

} // namespace

QString deviceListFileProblem(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.size() == 0)
        return {}; // a new list, or one the open refuses with its own words
    QFile file(path);
    // A file that cannot be read is left to the open, whose error names the reason.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only files small enough to be a configuration file are tried as one; decodeConfigFile throws
    // StorageError for anything else, which falls through to the entry scan.
    if (info.size() <= kMaxConfigFileSize) {
        try {
            const OpenedConfig opened = decodeConfigFile(file.readAll(), path);
            // A list's first bytes are its first entry's index, which never reads as a version text.
            if (!opened.versionText.empty())
                return QStringLiteral("%1 is a configuration file (version \"%2\"), not a device list; nothing was "
                                      "written to it")
                    .arg(path, QString::fromStdString(opened.versionText));
        } catch (const StorageError&) {
        }
        // readAll left the position at the end; the entry scan reads from the first byte.
        file.seek(0);
    }
    // Stray bytes after the last whole record are not scanned: a 200-byte file with 96-byte
    // records has 2 whole records.
    const qint64 whole = info.size() / static_cast<qint64>(kStoredRecordLength);
    // One plausible record among the first kPlausibleScan is enough to accept the file.
    for (qint64 i = 0; i < std::min<qint64>(whole, kPlausibleScan); ++i) {
        const QByteArray stored = file.read(static_cast<qint64>(kStoredRecordLength));
        if (stored.size() != static_cast<qsizetype>(kStoredRecordLength))
            break;
        if (plausibleEntry(decipherBlock(stored)))
            return {};
    }
    // whole is 0 only for a non-empty file shorter than one stored record, for instance 50 bytes.
    return QStringLiteral("%1 is not a device list: %2; nothing was written to it")
        .arg(path, whole == 0 ? QStringLiteral("it is shorter than one entry")
                              : QStringLiteral("none of its entries reads as a unit's entry"));
}

TDeviceEntry zeroEntry()
{
    TDeviceEntry e;
    std::memset(static_cast<void*>(&e), 0, sizeof e);
    return e;
}

// Copies the key's bytes in stored order; the header's static_assert keeps unitKey and
// kEntryKeyLength the same size.
UnitKey unitKeyOf(const TDeviceEntry& entry)
{
    UnitKey key{};
    std::memcpy(key.data(), entry.unitKey, key.size());
    return key;
}

void setUnitKey(TDeviceEntry& entry, const UnitKey& key)
{
    std::memcpy(entry.unitKey, key.data(), key.size());
}

// The recordIndex field is copied too, so it is stored in the file; loading overwrites it with the
// position.
EntryBytes entryBytes(const TDeviceEntry& entry)
{
    EntryBytes bytes{};
    std::memcpy(bytes.data(), &entry, bytes.size());
    return bytes;
}

TDeviceEntry entryFromBytes(const EntryBytes& bytes)
{
    TDeviceEntry entry;
    std::memcpy(static_cast<void*>(&entry), bytes.data(), bytes.size());
    return entry;
}

QString damagedListNote(const QString& path, std::int64_t strayBytes, const QString& copyName)
{
    const QString damage =
        QStringLiteral("%1 is damaged: it ends in %2 stray bytes that are not a whole entry").arg(path).arg(strayBytes);
    // An empty copyName is what freeTailCopyName returns when every numbered name for the copy is
    // taken.
    if (copyName.isEmpty())
        return QStringLiteral("%1; every name for a copy of them is taken, so the list cannot be changed").arg(damage);
    return QStringLiteral("%1; they will be saved to %2 and cut off when the list is next changed")
        .arg(damage, copyName);
}

bool holdsCredentials(const TDeviceEntry& entry)
{
    // Checks every byte of the array, not just up to the terminator, so leftovers behind a shorter
    // text count.
    const auto anyByte = [](const auto& field) {
        return std::any_of(std::begin(field), std::end(field), [](char c) { return c != 0; });
    };
    return anyByte(entry.loginName) || anyByte(entry.loginPassword);
}

QString defaultDeviceListPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString name = QString::fromLatin1(kDeviceListFileName);
    // Without an application-data folder the bare name is used, which resolves against the current
    // working folder.
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

void UnitKeyIndex::reset(std::size_t entries)
{
    // A power-of-two table of at least 64 slots and at least twice entries, so building stays at
    // most half full and never regrows. For 100 entries: max(64, 200) = 200, bit_ceil gives 256,
    // shift_ is 64 - 8 = 56, and home yields the top 8 bits, 0 to 255.
    slots_.assign(std::bit_ceil(std::max<std::size_t>(64, entries * 2)), -1);
    shift_ = 64 - std::countr_zero(slots_.size());
    used_ = 0;
}

void UnitKeyIndex::clear()
{
    // Swapping with an empty vector frees the storage, which clear() on the vector would keep;
    // with no slots, find answers -1 and addIfAbsent first grows the table to 64.
    std::vector<std::int32_t>().swap(slots_);
    used_ = 0;
    shift_ = 64;
}

std::uint64_t UnitKeyIndex::packed(const UnitKey& key)
{
    std::uint64_t v = 0;
    // The key bytes fill the first bytes of v and the rest stay zero, so two packed values are
    // equal exactly when the keys' bytes are.
    std::memcpy(&v, key.data(), key.size());
    return v;
}

std::uint64_t UnitKeyIndex::packedAt(const TzBXArray& entries, std::int32_t index)
{
    return packed(unitKeyOf(entries[static_cast<std::size_t>(index)]));
}

std::size_t UnitKeyIndex::home(std::uint64_t key) const
{
    // Fibonacci hashing: the top bits of the product spread keys that differ in any byte.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
}

void UnitKeyIndex::resize(const TzBXArray& entries, std::size_t size)
{
    // Each old index goes to its home in the new table by linear probing; the old table held each
    // key once, so no equality check is needed. The wrap with size - 1 needs size to be a power of
    // two, which both callers give.
    std::vector<std::int32_t> old = std::move(slots_);
    slots_.assign(size, -1);
    shift_ = 64 - std::countr_zero(size);
    for (const std::int32_t index : old) {
        if (index < 0)
            continue;
        std::size_t i = home(packedAt(entries, index));
        while (slots_[i] >= 0)
            i = (i + 1) & (slots_.size() - 1);
        slots_[i] = index;
    }
}

void UnitKeyIndex::addIfAbsent(const TzBXArray& entries, int index)
{
    // At most half full, so a probe always meets an empty slot soon.
    if ((used_ + 1) * 2 > slots_.size())
        resize(entries, std::max<std::size_t>(64, slots_.size() * 2));
    // Probes from the key's home; meeting the same key means an earlier, lower index already holds
    // it, and it is kept.
    const std::uint64_t k = packedAt(entries, index);
    std::size_t i = home(k);
    while (slots_[i] >= 0) {
        if (packedAt(entries, slots_[i]) == k)
            return;
        i = (i + 1) & (slots_.size() - 1);
    }
    // An empty slot ends the chain, so the key was absent.
    slots_[i] = index;
    ++used_;
}

int UnitKeyIndex::find(const TzBXArray& entries, const UnitKey& key) const
{
    // No table: the index was never built or was cleared.
    if (slots_.empty())
        return -1;
    const std::uint64_t k = packed(key);
    // Slots are never emptied one by one, so a key's probe chain has no gaps and the first empty
    // slot proves absence; the table is at most half full, so the loop always reaches one.
    for (std::size_t i = home(k); slots_[i] >= 0; i = (i + 1) & (slots_.size() - 1))
        if (packedAt(entries, slots_[i]) == k)
            return slots_[i];
    return -1;
}

DeviceListStore::DeviceListStore(QString path) : path_(std::move(path)) {}

const TDeviceEntry& DeviceListStore::at(int recordIndex) const
{
    requireIndex(recordIndex, "look at");
    return entries_[static_cast<std::size_t>(recordIndex)];
}

bool DeviceListStore::LoadDeviceList()
{
    // Every piece of state is reset first, so a failed load leaves an empty list whose lastError_
    // gives the reason.
    file_.close();
    entries_.clear();
    dropKeyIndex();
    partialTail_ = 0;
    damageNote_.clear();
    lastError_.clear();
    // A file given as the list by mistake is refused before anything could be written to it.
    if (const QString problem = deviceListFileProblem(path_); !problem.isEmpty()) {
        lastError_ = problem;
        return false;
    }
    // The application-data folder does not exist before the first run; if it cannot be made, opening says why.
    makeOwnerOnlyFolders(QFileInfo(path_).absolutePath());
    // The path was checked above; an existing file is opened as it is, a missing one created
    // owner-only.
    if (!file_.OpenRecordFile(path_)) {
        lastError_ = file_.openError();
        return false;
    }
    ReloadDeviceList();
    return true;
}

void DeviceListStore::ReloadDeviceList()
{
    TzBXArray fresh = file_.ReadAllRecordsAs<TDeviceEntry>();
    // The recordIndex read from the file is replaced by the position, so entry i always has
    // recordIndex i.
    for (std::size_t i = 0; i < fresh.size(); ++i)
        fresh[i].recordIndex = static_cast<std::int32_t>(i);
    partialTail_ = file_.partialTailBytes();
    // freeTailCopyName names the file setTailAside would create on the first change.
    damageNote_ = partialTail_ > 0 ? damagedListNote(path_, partialTail_, file_.freeTailCopyName()) : QString();
    // entries_ is replaced only after the reads succeeded; a throw above leaves the old entries in
    // memory.
    entries_ = std::move(fresh);
    // Positions may have moved, so the index built for the old entries no longer holds.
    dropKeyIndex();
}

int DeviceListStore::findByKey(const UnitKey& key) const
{
    if (!keyIndexBuilt_) {
        // In index order, so each key keeps the first (lowest) index it is seen at.
        keyIndex_.reset(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i)
            keyIndex_.addIfAbsent(entries_, static_cast<int>(i));
        keyIndexBuilt_ = true;
    }
    // keyIndex_ and keyIndexBuilt_ are mutable so this const look-up can build the index on
    // demand.
    return keyIndex_.find(entries_, key);
}

TDeviceEntry DeviceListStore::readAt(int recordIndex)
{
    requireIndex(recordIndex, "read");
    EntryBytes bytes{};
    file_.ReadRecordAt(bytes, recordIndex);
    TDeviceEntry entry = entryFromBytes(bytes);
    entry.recordIndex = recordIndex;
    // Positions are unchanged here, so the index stays valid unless this entry's key changed.
    const bool keyChanged = unitKeyOf(entry) != unitKeyOf(entries_[static_cast<std::size_t>(recordIndex)]);
    entries_[static_cast<std::size_t>(recordIndex)] = entry;
    if (keyChanged)
        dropKeyIndex();
    return entry;
}

void DeviceListStore::writeAt(int recordIndex, const TDeviceEntry& entry)
{
    requireIndex(recordIndex, "write");
    TDeviceEntry stored = entry;
    stored.recordIndex = recordIndex;
    // Runs before the file write: it may make the file owner-only or set a damaged tail aside, and
    // a throw from either stops the write.
    prepareWrite(&stored);
    // The file is written first; if it throws, memory keeps the old entry.
    file_.WriteRecordAt(entryBytes(stored), recordIndex);
    const bool keyChanged = unitKeyOf(stored) != unitKeyOf(entries_[static_cast<std::size_t>(recordIndex)]);
    entries_[static_cast<std::size_t>(recordIndex)] = stored;
    if (keyChanged)
        dropKeyIndex();
}

int DeviceListStore::append(const TDeviceEntry& entry)
{
    const int index = count();
    TDeviceEntry stored = entry;
    stored.recordIndex = index;
    prepareWrite(&stored);
    file_.AppendRecord(entryBytes(stored));
    entries_.push_back(stored);
    // The new entry has the highest index, so adding it keeps the lowest-index rule; a key already
    // present keeps its earlier index.
    if (keyIndexBuilt_)
        keyIndex_.addIfAbsent(entries_, index);
    return index;
}

void DeviceListStore::deleteAt(int recordIndex)
{
    requireIndex(recordIndex, "delete");
    // No entry is written, so there are no credentials to check; only a damaged tail is set aside.
    prepareWrite(nullptr);
    file_.DeleteRecord(recordIndex);
    // Later entries moved down one place in the file; a full reload renumbers recordIndex and
    // drops the key index.
    ReloadDeviceList();
}

ClearOutcome DeviceListStore::clear()
{
    file_.close();
    const QFileInfo info(path_);
    // isSymLink also catches a dangling link, which exists() reports as missing; remove deletes
    // the link itself.
    if (info.exists() || info.isSymLink()) {
        QFile old(path_);
        if (!old.remove()) {
            const QString reason = old.errorString();
            // The file is still there, so its list is loaded again; lastError_ is set after the
            // load, which clears it.
            LoadDeviceList();
            lastError_ = QStringLiteral("%1: cannot delete the list file: %2").arg(path_, reason);
            return ClearOutcome::NotDeleted;
        }
    }
    return LoadDeviceList() ? ClearOutcome::Cleared : ClearOutcome::NotOpened;
}

MergeResult DeviceListStore::mergeDiscovered(std::string_view unitName, std::string_view addressText,
                                             const UnitKey& key)
{
    const int known = findByKey(key);
    if (known >= 0) {
        // A copy of the known entry, so login name, password and both marks carry over unchanged.
        TDeviceEntry entry = entries_[static_cast<std::size_t>(known)];
        setText(entry.unitName, unitName);
        setText(entry.addressText, addressText);
        writeAt(known, entry);
        return {known, false};
    }
    // Every field not set below is zero, so a new entry holds no credentials and prepareWrite
    // leaves the file mode alone.
    TDeviceEntry entry = zeroEntry();
    setUnitKey(entry, key);
    setText(entry.unitName, unitName);
    setText(entry.addressText, addressText);
    entry.newMark = 1;
    entry.rebootMark = 0;
    return {append(entry), true};
}

void DeviceListStore::requireIndex(int recordIndex, const char* operation) const
{
    // Checked against the in-memory count, which matches the file's whole records.
    if (recordIndex < 0 || recordIndex >= count())
        throw StorageError(QStringLiteral("%1: cannot %2 entry %3: the list holds %4 entries")
                               .arg(path_, QLatin1String(operation))
                               .arg(recordIndex)
                               .arg(count())
                               .toStdString());
}

void DeviceListStore::prepareWrite(const TDeviceEntry* entry)
{
    // Only credentials make the file private: a list without them may keep the mode its owner chose.
    if (entry && holdsCredentials(*entry))
        file_.restrictToOwner();
    // The first change after loading a damaged list copies the stray bytes aside and cuts them;
    // setTailAside throws when no copy can be made, and the change then does not happen.
    if (partialTail_ > 0) {
        file_.setTailAside();
        partialTail_ = 0;
        damageNote_.clear();
    }
}

void DeviceListStore::dropKeyIndex()
{
    keyIndex_.clear();
    keyIndexBuilt_ = false;
}

} // namespace relvo
