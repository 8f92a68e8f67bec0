// Fuzz target: arbitrary bytes as a device list file. Loading, looking up, merging answers and deleting must
// neither crash nor break the list's rules: every whole record is an entry, entry i has recordIndex i, a key
// leads to the lowest index holding it, loading leaves the file as it was, and the first change saves the bytes
// after the last whole record to the tail copy and cuts them off.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir(scratchTemplate());
    const QString path = dir.filePath(QString::fromLatin1(relvo::kDeviceListFileName));
    const QString copy = path + QString::fromLatin1(relvo::kTailCopySuffix);
    QFile::remove(path);
    QFile::remove(copy);
    {
        QFile f(path);
        check(f.open(QIODevice::WriteOnly));
        if (size > 0)
            check(f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == static_cast<qint64>(size));
    }
    const QByteArray tail = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
                                .right(static_cast<qsizetype>(size % relvo::kStoredRecordLength));

    relvo::DeviceListStore store(path);
    check(store.LoadDeviceList());
    const int loaded = store.count();
    check(loaded == static_cast<int>(size / relvo::kStoredRecordLength));
    check(store.partialTailBytes() == static_cast<std::int64_t>(tail.size()));
    check(store.damageNote().isEmpty() == tail.isEmpty());
    checkRules(store);
    check(fileBytes(path) == QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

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
    return 0;
}
