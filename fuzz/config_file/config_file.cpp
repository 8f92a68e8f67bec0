// Arbitrary bytes as a configuration file: checking, classifying, converting and the JSON view must never crash
// or touch memory outside their buffers, whatever the length or content.
#include "storage/config_file.h"
#include "storage/config_json.h"
#include "storage/storage_error.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const relvo::OpenedConfig opened = relvo::decodeConfigFile(bytes, QStringLiteral("fuzz input"));
        const relvo::TConfigRecord rec = relvo::openedRecord(opened);
        (void)relvo::lostTailNote(opened);
        (void)relvo::configToJson(rec);
    } catch (const relvo::StorageError&) {
        // A refusal is a proper answer to bytes that are not a configuration file.
    }
    return 0;
}
