#pragma once
// The device list: the Relvo units the program knows (TDeviceEntry), kept in the enciphered list file and
// mirrored in memory by DeviceListStore, through which the window, discovery, the control session and the
// upload change it.

#include "storage/record_file.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace relvo {

#pragma pack(push, 1)

// One known unit; the same 91 bytes in memory and (enciphered) in the list file.
struct TDeviceEntry {
    std::int32_t recordIndex; // the entry's position in the file; set on load, never trusted from the file
    std::uint8_t unitKey[6];
    char unitName[21];
    char addressText[16];
    char loginName[21];
    char loginPassword[21];
    std::uint8_t newMark;    // 1: added and not clicked since
    std::uint8_t rebootMark; // 1: restart-only settings uploaded, not rebooted since
};

#pragma pack(pop)

static_assert(sizeof(TDeviceEntry) == kEntryLength);
static_assert(offsetof(TDeviceEntry, recordIndex) == 0 && offsetof(TDeviceEntry, unitKey) == kEntryKeyOffset &&
              offsetof(TDeviceEntry, unitName) == 10 && offsetof(TDeviceEntry, addressText) == 31 &&
              offsetof(TDeviceEntry, loginName) == 47 && offsetof(TDeviceEntry, loginPassword) == 68 &&
              offsetof(TDeviceEntry, newMark) == 89 && offsetof(TDeviceEntry, rebootMark) == 90);
static_assert(sizeof(TDeviceEntry::unitKey) == kEntryKeyLength);

using TzBXArray = std::vector<TDeviceEntry>;

inline constexpr char kDeviceListFileName[] = "zBXList.zbxData";
// Shown after kRecordFileOpenFailedText when the list file can be neither opened nor created.
inline constexpr char kDeviceListOpenFailedText[] = "Could not open the Strandix list";

// An entry with every byte zero.
TDeviceEntry zeroEntry();
UnitKey unitKeyOf(const TDeviceEntry& entry);
void setUnitKey(TDeviceEntry& entry, const UnitKey& key);
EntryBytes entryBytes(const TDeviceEntry& entry);
TDeviceEntry entryFromBytes(const EntryBytes& bytes);

// The note a list whose length is not a whole number of entries gets when it is opened: the file, the number
// of stray bytes and the file they will be kept in (copyName) once the list is changed.
QString damagedListNote(const QString& path, std::int64_t strayBytes, const QString& copyName);

// Why the file at path cannot be a device list, or empty when it may be one (missing, empty, or a list with at least
// one entry that reads as an entry). A configuration file, a text or any other file given as the list by mistake
// must be refused before the list would write into it. Entries are plausible when their cipher padding deciphers
// to zeros, the address is a printable text and the marks are 0 or 1; the first kPlausibleScan whole entries are
// looked at.
QString deviceListFileProblem(const QString& path);
inline constexpr int kPlausibleScan = 1024;

// True when the entry carries a login name or password (any byte of either field, so the rest of a longer
// password left behind a shorter one counts too).
bool holdsCredentials(const TDeviceEntry& entry);

// Where the list lives unless the caller says otherwise: the application-data folder, file "zBXList.zbxData".
QString defaultDeviceListPath();

// Unit key -> the lowest entry index holding it, for the entries it is handed. Open addressing in one flat table
// of entry indexes, the keys being read from the entries themselves: four bytes a slot, and building it for a large
// list costs no allocation per entry. The owner builds it again whenever an entry's key or position changed.
class UnitKeyIndex {
public:
    // Empties the index and sizes it for entries keys, so building it never regrows.
    void reset(std::size_t entries);
    // Empties the index and gives its memory back.
    void clear();
    // Records entries[index]'s key for index unless the key is already recorded (entries are added in index order).
    void addIfAbsent(const TzBXArray& entries, int index);
    // The recorded index, or -1.
    int find(const TzBXArray& entries, const UnitKey& key) const;

private:
    static std::uint64_t packed(const UnitKey& key);
    static std::uint64_t packedAt(const TzBXArray& entries, std::int32_t index);
    std::size_t home(std::uint64_t key) const;
    void resize(const TzBXArray& entries, std::size_t size);

    std::vector<std::int32_t> slots_; // entry indexes; -1: empty
    std::size_t used_ = 0;
    int shift_ = 64;
};

struct MergeResult {
    int index;  // where the unit's entry is now
    bool added; // true when the unit was new to the list
};

// What DeviceListStore::clear did.
enum class ClearOutcome {
    Cleared,    // the file was deleted and a new, empty one is open
    NotDeleted, // the file could not be deleted: the list it holds was loaded again
    NotOpened,  // the file was deleted but the new one cannot be opened (as LoadDeviceList): the list is empty
};

// Owns the open list file and the entries in file order. Entry i always has recordIndex i. Every change goes to
// the file first and to memory only when the file took it, so the two never disagree. File failures throw
// StorageError; indexes outside the list throw StorageError too and change nothing.
// Credentials never go into a file others can read: writing an entry that holds them first makes the file
// owner-only (0600), and a file whose mode cannot be changed refuses the write. A damaged list (stray bytes
// after the last whole entry) is loaded as its whole entries and left untouched until the first change, which
// first saves the stray bytes beside it (RecordFile::setTailAside) and cuts them off.
class DeviceListStore {
public:
    explicit DeviceListStore(QString path);
    DeviceListStore(const DeviceListStore&) = delete;
    DeviceListStore& operator=(const DeviceListStore&) = delete;

    const QString& path() const { return path_; }

    // Opens the list file (creating it, and the folders it lives in, owner-only, when missing) and reads every
    // entry. False when the file can be neither opened nor created, or is no device list (deviceListFileProblem;
    // the file is then left as it is): the list is then empty and lastError() says why.
    bool LoadDeviceList();
    // Reads every entry of the open file again.
    void ReloadDeviceList();
    bool isOpen() const { return file_.isOpen(); }
    const QString& lastError() const { return lastError_; }
    // Bytes after the last whole entry: a damaged file, see RecordFile. 0 again once a change set them aside.
    std::int64_t partialTailBytes() const { return partialTail_; }
    // What a caller says once about a damaged list (damagedListNote) after loading it; empty for a whole list.
    const QString& damageNote() const { return damageNote_; }

    const TzBXArray& entries() const { return entries_; }
    int count() const { return static_cast<int>(entries_.size()); }
    const TDeviceEntry& at(int recordIndex) const;

    // The lowest index whose unitKey is key, or -1 (the file's FindRecordByKey answer, from memory). The first look-up
    // after loading, or after a change of keys or positions, builds the key index.
    int findByKey(const UnitKey& key) const;
    // Reads entry recordIndex from the file again and returns it.
    TDeviceEntry readAt(int recordIndex);
    // Overwrites entry recordIndex (its recordIndex field is set to that index).
    void writeAt(int recordIndex, const TDeviceEntry& entry);
    // Adds an entry at the end and returns its index.
    int append(const TDeviceEntry& entry);
    // Removes an entry; later entries move down by one.
    void deleteAt(int recordIndex);
    // Closes and deletes the list file and starts an empty one; lastError() says why when it could not.
    ClearOutcome clear();

    // A discovery answer: an existing key gets unitName and addressText replaced (login, password and marks
    // stay); a new key is appended as a zeroed entry with newMark 1.
    MergeResult mergeDiscovered(std::string_view unitName, std::string_view addressText, const UnitKey& key);

private:
    void requireIndex(int recordIndex, const char* operation) const;
    // Forgets the key index after a change that moves entries or changes a key; findByKey builds it again when it is
    // next asked (a start-up that never looks a key up never builds it).
    void dropKeyIndex();
    // What comes before writing entry: an owner-only file when it holds credentials, a damaged tail set aside.
    void prepareWrite(const TDeviceEntry* entry);

    QString path_;
    RecordFile file_;
    QString lastError_;
    std::int64_t partialTail_ = 0;
    QString damageNote_;
    TzBXArray entries_;
    mutable UnitKeyIndex keyIndex_;
    mutable bool keyIndexBuilt_ = false;
};

} // namespace relvo
