#pragma once
// Builds configuration files for tests from plain images: records and old-layout images filled with a byte
// pattern, enciphered straight through the codec, so a test can see where every byte lands.

#include "model/config_record.h"
#include "model/text_field.h"
#include "storage/block_cipher.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstring>

namespace relvo::test {

// Packed multi-byte fields are compared through a copy: the test macros bind references.
template <typename T> T copied(T value)
{
    return value;
}

// Byte i of a pattern: varies along the image and never repeats within a few hundred bytes.
inline std::uint8_t patternByte(std::size_t i, std::uint8_t seed)
{
    return static_cast<std::uint8_t>((i * 7 + i / 251 + seed) & 0xff);
}

inline QByteArray patternImage(std::size_t size, const char* versionText, std::uint8_t seed = 3)
{
    QByteArray image(static_cast<qsizetype>(size), '\0');
    for (std::size_t i = 0; i < size; ++i)
        image[static_cast<qsizetype>(i)] = static_cast<char>(patternByte(i, seed));
    std::memset(image.data(), 0, 11);
    std::memcpy(image.data(), versionText, std::strlen(versionText));
    return image;
}

inline TConfigRecord patternRecord(std::uint8_t seed = 3)
{
    const QByteArray image = patternImage(kConfigRecordSize, "1.60", seed);
    TConfigRecord rec = zeroRecord();
    std::memcpy(recordBytes(rec).data(), image.constData(), kConfigRecordSize);
    return rec;
}

inline QByteArray plainOf(const TConfigRecord& rec)
{
    const auto bytes = recordBytes(rec);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The plain image padded with zero bytes to whole blocks and enciphered, as a writer of any version stored it.
inline QByteArray encipheredFile(const QByteArray& plain)
{
    QByteArray file = plain;
    file.append(QByteArray(static_cast<qsizetype>(roundUpToBlock(plain.size())) - plain.size(), '\0'));
    EncryptBuffer({reinterpret_cast<std::uint8_t*>(file.data()), static_cast<std::size_t>(file.size())},
                  static_cast<std::int32_t>(plain.size()));
    return file;
}

// The whole file deciphered block by block, independent of the readers under test.
inline QByteArray decipheredFile(QByteArray file)
{
    DecryptBuffer({reinterpret_cast<std::uint8_t*>(file.data()), static_cast<std::size_t>(file.size())},
                  static_cast<std::int32_t>(file.size()));
    return file;
}

inline QString fixturePath(const char* name)
{
    return QStringLiteral(RELVO_FIXTURES "/") + QString::fromLatin1(name);
}

inline std::string bytesAt(const TConfigRecord& rec, std::size_t offset, std::size_t n)
{
    return std::string(reinterpret_cast<const char*>(recordBytes(rec).data()) + offset, n);
}

inline std::string bytesAt(const QByteArray& image, std::size_t offset, std::size_t n)
{
    return std::string(image.constData() + offset, n);
}

} // namespace relvo::test
