// Fuzz target: arbitrary bytes as discovery datagrams. The input is taken once whole as one datagram, then cut
// into datagrams that each start with their length byte. Every datagram that parses must merge into the device
// list by its key: a known key keeps its credentials and marks, a new key is appended with newMark 1, and the
// texts stored never exceed their arrays. Datagrams that are not 43 bytes must change nothing.
#include "model/text_field.h"
#include "protocol/discovery.h"
#include "storage/device_list.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

constexpr relvo::UnitKey kSavedKey = {0x5A, 0x5A, 0x00, 0x00, 0xA5, 0xA5};

void checkSavedEntry(const relvo::DeviceListStore& store)
{
    const int index = store.findByKey(kSavedKey);
    check(index == 0);
    const relvo::TDeviceEntry& e = store.at(index);
    check(relvo::textOf(e.loginName) == "admin" && relvo::textOf(e.loginPassword) == "secret");
    check(e.newMark == 0 && e.rebootMark == 1);
}

void takeDatagram(relvo::DeviceListStore& store, std::span<const std::uint8_t> datagram)
{
    const int before = store.count();
    const auto answer = relvo::parseDiscoveryAnswer(datagram);
    check(answer.has_value() == (datagram.size() == relvo::kDiscoveryAnswerLength));
    if (!answer)
        return;
    check(answer->unitName.size() <= 21 && answer->addressText.size() <= 16);
    const int known = store.findByKey(answer->unitKey);
    const relvo::MergeResult merged = store.mergeDiscovered(answer->unitName, answer->addressText, answer->unitKey);
    check(merged.added == (known < 0));
    check(store.count() == before + (merged.added ? 1 : 0));
    check(merged.index == (merged.added ? before : known));
    const relvo::TDeviceEntry& e = store.at(merged.index);
    check(relvo::unitKeyOf(e) == answer->unitKey);
    check(relvo::textOf(e.unitName) == answer->unitName.substr(0, sizeof e.unitName - 1));
    check(relvo::textOf(e.addressText) == answer->addressText.substr(0, sizeof e.addressText - 1));
    if (merged.added)
        check(e.newMark == 1 && e.rebootMark == 0 && relvo::textOf(e.loginName).empty());
    checkSavedEntry(store);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(relvo::kDeviceListFileName));
    QFile::remove(path);
    relvo::DeviceListStore store(path);
    check(store.LoadDeviceList());
    relvo::TDeviceEntry saved = relvo::zeroEntry();
    relvo::setUnitKey(saved, kSavedKey);
    relvo::setText(saved.unitName, "saved");
    relvo::setText(saved.loginName, "admin");
    relvo::setText(saved.loginPassword, "secret");
    saved.rebootMark = 1;
    store.append(saved);

    const std::span<const std::uint8_t> input(data, size);
    takeDatagram(store, input);
    for (std::size_t at = 0; at < size;) {
        const std::size_t length = std::min<std::size_t>(input[at], size - at - 1);
        takeDatagram(store, input.subspan(at + 1, length));
        at += 1 + length;
    }

    // What memory holds is what the file holds.
    const std::vector<relvo::TDeviceEntry> inMemory = store.entries();
    store.ReloadDeviceList();
    check(store.entries().size() == inMemory.size());
    for (std::size_t i = 0; i < inMemory.size(); ++i)
        check(relvo::entryBytes(store.entries()[i]) == relvo::entryBytes(inMemory[i]));
    checkSavedEntry(store);
    return 0;
}
