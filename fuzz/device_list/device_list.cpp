// Fuzz target: arbitrary bytes as a device list file, alone and after one entry the program wrote. Loading, looking
// up, merging answers and deleting must neither crash nor break the list's rules: bytes that are no list are
// refused and left as they were; in a list every whole record is an entry, entry i has recordIndex i, a key leads
// to the lowest index holding it, loading leaves the file as it was, and the first change saves the bytes after
// the last whole record to the tail copy and cuts them off.
#include "model/text_field.h"
#include "storage/device_list.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkRules(const relvo::DeviceListStore& store)
{
    for (int i = 0; i < store.count(); ++i) {
        const relvo::TDeviceEntry& e = store.at(i);
        check(std::int32_t{e.recordIndex} == i);
        const int found = store.findByKey(relvo::unitKeyOf(e));
        check(found >= 0 && found <= i);
        check(relvo::textOf(e.unitName).size() <= sizeof e.unitName);
        check(relvo::textOf(e.loginPassword).size() <= sizeof e.loginPassword);
    }
}

// Where the scratch list lives: a folder in memory when the system has one. Most inputs leave stray bytes, and
// setting them aside syncs a file and its folder, which on a disk would take most of each run.
QString scratchTemplate()
{
    const QDir memory(QStringLiteral("/dev/shm"));
    return (memory.exists() ? memory : QDir(QDir::tempPath())).filePath(QStringLiteral("relvo-fuzz-XXXXXX"));
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    check(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Loads the list file holding bytes and checks the rules above through a merge and a deletion.
void loadAndChange(const QString& path, const QString& copy, const QByteArray& bytes)
{
    QFile::remove(path);
    QFile::remove(copy);
    {
        QFile f(path);
        check(f.open(QIODevice::WriteOnly));
        if (!bytes.isEmpty())
            check(f.write(bytes) == bytes.size());
    }
    const auto size = static_cast<std::size_t>(bytes.size());
    const QByteArray tail = bytes.right(static_cast<qsizetype>(size % relvo::kStoredRecordLength));

    relvo::DeviceListStore store(path);
    // A file that is no list (a configuration file, text, noise without one entry that reads as one) is refused
    // and left exactly as it was.
    if (!relvo::deviceListFileProblem(path).isEmpty()) {
        check(!store.LoadDeviceList());
        check(store.count() == 0 && !store.isOpen());
        check(fileBytes(path) == bytes);
        check(!QFile::exists(copy));
        return;
    }
    check(store.LoadDeviceList());
    const int loaded = store.count();
    check(loaded == static_cast<int>(size / relvo::kStoredRecordLength));
    check(store.partialTailBytes() == static_cast<std::int64_t>(tail.size()));
    check(store.damageNote().isEmpty() == tail.isEmpty());
    checkRules(store);
    check(fileBytes(path) == bytes);

    // A unit the list knows answers, then one it may not know.
    if (loaded > 0) {
        const relvo::MergeResult known =
            store.mergeDiscovered("known", "127.0.0.2", relvo::unitKeyOf(store.at(loaded - 1)));
        check(!known.added && known.index <= loaded - 1);
    }
    const relvo::UnitKey fresh = {0xFE, 0xED, 0xFA, 0xCE, 0x00, 0x01};
    const bool wasKnown = store.findByKey(fresh) >= 0;
    const relvo::MergeResult answer = store.mergeDiscovered("fresh", "127.0.0.3", fresh);
    check(answer.added == !wasKnown);
    const int afterMerge = store.count();
    check(afterMerge == loaded + (wasKnown ? 0 : 1));
    check(store.partialTailBytes() == 0 && store.damageNote().isEmpty());
    check(QFile::exists(copy) == !tail.isEmpty());
    if (!tail.isEmpty())
        check(fileBytes(copy) == tail);
    check(fileBytes(path).size() == afterMerge * static_cast<qsizetype>(relvo::kStoredRecordLength));

    store.deleteAt(0);
    store.ReloadDeviceList();
    check(store.count() == afterMerge - 1);
    checkRules(store);
    check(fileBytes(path).size() == store.count() * static_cast<qsizetype>(relvo::kStoredRecordLength));
}

// One stored entry the program wrote: put before the input, it makes any input a list to load and change.
QByteArray realEntry(const QString& path)
{
    QFile::remove(path);
    relvo::DeviceListStore store(path);
    check(store.LoadDeviceList());
    relvo::TDeviceEntry e = relvo::zeroEntry();
    relvo::setText(e.unitName, "real");
    relvo::setText(e.addressText, "127.0.0.9");
    store.append(e);
    return fileBytes(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir(scratchTemplate());
    const QString path = dir.filePath(QString::fromLatin1(relvo::kDeviceListFileName));
    const QString copy = path + QString::fromLatin1(relvo::kTailCopySuffix);
    static const QByteArray entry = realEntry(path);
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    loadAndChange(path, copy, input);
    loadAndChange(path, copy, entry + input);
    return 0;
}
