#pragma once
// Configuration files (*.zbxcfg): the whole TConfigRecord enciphered as one block, version "1.60", and the readers
// that take in files of version "1.30" and of the older layout by converting them.

#include "model/config_record.h"
#include "storage/block_cipher.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace relvo {

inline constexpr char kConfigFileExtension[] = "zbxcfg";
inline constexpr char kVersion130[] = "1.30";

// A version 1.60 file: the 3850-byte record and 6 zero bytes, enciphered as 241 blocks.
inline constexpr std::size_t kConfigFileSize = 3856;
// The plain image of a version 1.30 or older-layout file that the conversions read.
inline constexpr std::size_t kOldImageSize = 3481;
// Anything larger is not a configuration file; reading stops there.
inline constexpr std::int64_t kMaxConfigFileSize = 64 * 1024;

enum class ConfigLayout {
    Current,    // "1.60": the record as it is
    Version130, // "1.30": the record's offsets, but only 3481 bytes of it
    Older,      // any other version text: the layout before AutoPing rules had a section of their own
};

// A configuration file read and checked, not yet turned into a record. Nothing about it depends on what the
// program held before.
struct OpenedConfig {
    QByteArray image;        // the whole file deciphered; at least as long as its layout's image
    std::string versionText; // the leading version text as the file holds it
    ConfigLayout layout = ConfigLayout::Current;
    // The file ends inside its last cipher block (a 3850-byte 1.60 file, for one): the bytes deciphered from that
    // block mean nothing, and the one entry they fall in is reset when the record is built.
    bool tailLost = false;

    bool needsConversion() const { return layout != ConfigLayout::Current; }
};

// The layout's name for messages: "1.60", "1.30" or "the older layout".
QString layoutName(ConfigLayout layout);

// What the caller should tell the user about a lost tail, naming the entry that was reset; empty when none.
QString lostTailNote(const OpenedConfig& opened);

// The 3856 bytes of a version 1.60 file holding the record as it is.
QByteArray encodeConfigFile(const TConfigRecord& rec);

// Checks and classifies the bytes of a file; fileName only names the file in messages. Throws StorageError for
// anything that is not a configuration file: too short for its layout, larger than 64 KiB, no readable version.
OpenedConfig decodeConfigFile(const QByteArray& fileBytes, const QString& fileName);

// Reads the whole file, then decodeConfigFile. Throws StorageError when it cannot be read or is refused.
OpenedConfig readConfigFile(const QString& path);

// The record of a version 1.60 file. Throws std::invalid_argument for a file that needs conversion.
TConfigRecord configFromImage(const OpenedConfig& opened);

// The record converted from a version 1.30 or older-layout file, built from an all-zero record. Throws
// std::invalid_argument for a version 1.60 file.
TConfigRecord convertConfig(const OpenedConfig& opened);

// configFromImage or convertConfig, whichever the layout needs.
TConfigRecord openedRecord(const OpenedConfig& opened);

// Older-layout conversion of the version block: record bytes 0 to 13 cleared (fileVersion empty), then image
// bytes 11 to 18 into record bytes 11 to 18. Throws std::invalid_argument for an image shorter than 19 bytes.
void ConvertVersionBlock(std::span<const std::uint8_t> oldImage, TConfigRecord& rec);

// Saves the record as a version 1.60 file, atomically and readable by its owner only. On success the record's
// fileVersion is "1.60" (the other ten bytes zero). On failure throws StorageError, and both the record and any
// earlier file of that name are left as they were.
void WriteConfigFile(const QString& path, TConfigRecord& working);

} // namespace relvo
