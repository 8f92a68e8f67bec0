// Arbitrary bytes as a configuration file: checking, classifying and converting must never crash or touch memory
// outside their buffers, whatever the length or content, and a 1.60 file saved again opens as the same record.
// The JSON view of a record has a target of its own (config_json): building it costs several times what opening
// a file does, and in here it would slow every run down to a fraction of the file parser's pace.
#include "storage/config_file.h"
#include "storage/storage_error.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const relvo::OpenedConfig opened = relvo::decodeConfigFile(bytes, QStringLiteral("fuzz input"));
        const relvo::TConfigRecord rec = relvo::openedRecord(opened);
        (void)relvo::lostTailNote(opened);
        if (opened.layout == relvo::ConfigLayout::Current) {
            const relvo::OpenedConfig again =
                relvo::decodeConfigFile(relvo::encodeConfigFile(rec), QStringLiteral("saved again"));
            check(again.layout == relvo::ConfigLayout::Current && !again.tailLost);
            const relvo::TConfigRecord same = relvo::openedRecord(again);
            check(std::memcmp(&same, &rec, sizeof rec) == 0);
        }
    } catch (const relvo::StorageError&) {
        // A refusal is a proper answer to bytes that are not a configuration file.
    }
    return 0;
}
