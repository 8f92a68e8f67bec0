// Device list speed: loading a 10,000-entry list and merging 1,000 discovery answers into it, each beside the
// least the same work can cost (its floor). Prints figures only.
#include "model/text_field.h"
#include "storage/block_cipher.h"
#include "storage/device_list.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace relvo;

constexpr int kListEntries = 10000;
constexpr int kAnswers = 1000;
// Nine rounds is an odd count, so after sorting, medianMs takes index 9 / 2 = 4, the time of one
// actual run rather than an average of two.
constexpr int kRounds = 9;

// The key's first three bytes are the low three bytes of n, then three fixed bytes, so every n
// below 2^24 gets its own key: n = 300 (0x12C) gives 0x2C, 0x01, 0x00, 0x5A, 0xA5, 0x01.
UnitKey keyOf(int n)
{
    return {static_cast<std::uint8_t>(n),
            static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n >> 16),
            0x5A,
            0xA5,
            0x01};
}

// The list file's bytes: entries 0..count-1, enciphered, written in one go.
QByteArray listBytes(int count)
{
    // The buffer is zero-filled, and entry i's bytes are copied to offset i * kStoredRecordLength,
    // so the records lie back to back in index order.
    std::vector<std::uint8_t> plain(static_cast<std::size_t>(count) * kStoredRecordLength, 0);
    for (int i = 0; i < count; ++i) {
        TDeviceEntry e = zeroEntry();
        e.recordIndex = i;
        setUnitKey(e, keyOf(i));
        setText(e.unitName, "Strip " + std::to_string(i));
        setText(e.addressText, "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
        const EntryBytes bytes = entryBytes(e);
        std::copy(bytes.begin(), bytes.end(), plain.begin() + static_cast<std::ptrdiff_t>(i * kStoredRecordLength));
    }
    // The whole buffer is enciphered in place in a single call, and only the result is handed to
    // the file.
    EncryptBuffer(plain, static_cast<std::int32_t>(plain.size()));
    return QByteArray(reinterpret_cast<const char*>(plain.data()), static_cast<qsizetype>(plain.size()));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Any earlier file is deleted first, so every round starts from exactly these bytes.
    QFile::remove(path);
    QFile f(path);
    // A failed open or a short write ends the program with status 1 rather than timing against a
    // partial file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Median wall time in milliseconds of kRounds runs; prepare runs before each one, untimed.
double medianMs(const std::function<void()>& prepare, const std::function<void()>& run)
{
    std::vector<double> times;
    for (int r = 0; r < kRounds; ++r) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Answer {
    std::string name;
    std::string address;
    UnitKey key;
};

// Half the answers come from units in the list, half from new ones.
std::vector<Answer> answers()
{
    std::vector<Answer> out;
    for (int i = 0; i < kAnswers; ++i) {
        // Even answers hit a listed unit: 19 shares no factor with 10,000, so i * 19 % 10,000
        // gives 500 distinct keys, and i = 600 gives 1400. Odd answers use 10,000 + i, past every
        // listed key.
        const int unit = i % 2 == 0 ? i * 19 % kListEntries : kListEntries + i;
        out.push_back({"Answer " + std::to_string(i), "10.1.0." + std::to_string(i % 250 + 1), keyOf(unit)});
    }
    return out;
}

void report(const char* what, double measured, double floor)
{
    // The ratio is measured over floor: 12 ms against a 4 ms floor prints 3.00.
    std::printf("%-44s %9.2f ms   floor %9.2f ms   ratio %5.2f\n", what, measured, floor, measured / floor);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The temporary directory and the list file in it are removed when dir goes out of scope at
    // the end of main.
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(kDeviceListFileName));
    const QByteArray list = listBytes(kListEntries);
    writeFile(path, list);

    // This is set in each round, so the printed count comes from the last load.
    int loaded = 0;
    const double load = medianMs([] {},
                                 [&] {
                                     DeviceListStore store(path);
                                     store.LoadDeviceList();
                                     loaded = store.count();
                                 });
    // The floor opens, reads and deciphers the same file but builds no entries or index, so the
    // gap to load is the store's own work.
    const double loadFloor = medianMs([] {},
                                      [&] {
                                          QFile f(path);
                                          f.open(QIODevice::ReadOnly);
                                          QByteArray bytes = f.readAll();
                                          DecryptBuffer(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()),
                                                                  static_cast<std::size_t>(bytes.size())),
                                                        static_cast<std::int32_t>(bytes.size()));
                                      });

    const std::vector<Answer> batch = answers();
    DeviceListStore store(path);
    int added = 0;
    // Before each round, untimed, the pristine file is rewritten and reloaded, so each round
    // merges into the same 10,000 entries and not into one already holding the earlier answers.
    const double merge = medianMs(
        [&] {
            writeFile(path, list);
            store.LoadDeviceList();
        },
        [&] {
            // The counter is reset in each round, so the printed figure is the last round's adds
            // only.
            added = 0;
            for (const Answer& a : batch)
                added += store.mergeDiscovered(a.name, a.address, a.key).added ? 1 : 0;
        });

    // The floor writes the same number of records, each appended.
    std::vector<EntryBytes> records;
    // The floor's records are built once, outside any timing, from the same names, addresses and
    // keys as the answers.
    for (const Answer& a : batch) {
        TDeviceEntry e = zeroEntry();
        setUnitKey(e, a.key);
        setText(e.unitName, a.name);
        setText(e.addressText, a.address);
        records.push_back(entryBytes(e));
    }
    // This one RecordFile serves every round: prepare closes it, rewrites the list and reopens it,
    // so the appends always land on a fresh 10,000-entry file.
    RecordFile file;
    const double mergeFloor = medianMs(
        [&] {
            file.close();
            writeFile(path, list);
            file.OpenRecordFile(path);
        },
        [&] {
            for (const EntryBytes& r : records)
                file.AppendRecord(r);
        });

    std::printf("device list of %d entries (%lld bytes), %d answers (%d new), median of %d rounds\n", loaded,
                static_cast<long long>(list.size()), kAnswers, added, kRounds);
    report("load (open, read, decipher, index)", load, loadFloor);
    report("merge 1,000 discovery answers", merge, mergeFloor);
    std::printf("load floor: one read of the file and one decipher; merge floor: 1,000 AppendRecord calls\n");
#if defined(__SANITIZE_ADDRESS__)
    std::printf("note: built with AddressSanitizer; absolute times are inflated, build RelWithDebInfo for figures\n");
#endif
    return 0;
}
