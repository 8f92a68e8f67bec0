/*
 * Turns configuration file bytes into a TConfigRecord and back. decodeConfigFile, called directly
 * or through readConfigFile, deciphers the whole file, picks a layout from its version text,
 * checks the length that layout needs and flags a tail cut inside the last cipher block. The
 * OpenedConfig it returns goes to openedRecord, which copies a current image (configFromImage) or
 * rebuilds the record from an older one (convertConfig through convert130 or convertOlder),
 * filling what the old image lacks with factory values. WriteConfigFile goes the other way,
 * stamping the current version and replacing the file atomically.
 */
#include "storage/config_file.h"

#include "storage/atomic_file.h"
#include "storage/field_text.h"

#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "storage/block_cipher.h"
#include "storage/storage_error.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace relvo {

namespace {

// The version text fills the whole fileVersion field, so textAt reads at most this many bytes.
constexpr std::size_t kVersionTextSize = sizeof(TConfigRecord::fileVersion);
// Bytes 0 to 13 of the record hold the version text and the first three bytes of the version block.
constexpr std::size_t kOldVersionClear = 14;
// Together with kOldVersionBytes this takes image bytes 11 to 18 (11 + 8 = 19), so the first
// section of kOlderLayout starts at 19.
constexpr std::size_t kOldVersionFrom = 11;
constexpr std::size_t kOldVersionBytes = 8;

// Where the sections of an older-layout image land in the record.
struct OldSection {
    // Offset of the section in the deciphered old image.
    std::size_t imageOffset;
    // Where the section lands in TConfigRecord.
    std::size_t recordOffset;
    // Bytes copied; the same count on both sides.
    std::size_t length;
};
// Sections in image order, each starting where the previous one ends, for example 19 + 47 = 66 for
// the outlets. The email entry stops at retryDelay, so retryDelay and the fields after it are set
// by convertOlder rather than copied.
constexpr OldSection kOlderLayout[] = {
    {19, offsetof(TConfigRecord, device), 47},
    {66, offsetof(TConfigRecord, outlets), sizeof(TConfigRecord::outlets)},
    {394, offsetof(TConfigRecord, users), sizeof(TConfigRecord::users)},
    {2362, offsetof(TConfigRecord, groups), sizeof(TConfigRecord::groups)},
    {2538, offsetof(TConfigRecord, ip), sizeof(TIPSettings)},
    {2587, offsetof(TConfigRecord, web), sizeof(TWebSettings)},
    {2591, offsetof(TConfigRecord, telnet), sizeof(TTelnetSettings)},
    {2594, offsetof(TConfigRecord, snmp), sizeof(TSNMPSettings)},
    {2728, offsetof(TConfigRecord, email), offsetof(TEmailSettings, retryDelay)},
    {2939, offsetof(TConfigRecord, time), sizeof(TTimeSettings)},
    {2968, offsetof(TConfigRecord, syslog), sizeof(TSyslogSettings)},
    {2985, offsetof(TConfigRecord, events), sizeof(TConfigRecord::events)},
};
// Offsets of the outlet and event tables in the old image; the static_assert below ties them to
// entries 1 and 11 of kOlderLayout.
constexpr std::size_t kOldOutletTable = 66;
constexpr std::size_t kOldEventTable = 2985;

// Walks the table from byte 19 and fails on any gap or overlap; the last section must end at
// kOldImageSize (3481). Because of this the events take the final 3481 - 2985 = 496 bytes of the
// image.
constexpr bool olderLayoutTiles()
{
    std::size_t at = kOldVersionFrom + kOldVersionBytes;
    for (const auto& s : kOlderLayout) {
        if (s.imageOffset != at)
            return false;
        at += s.length;
    }
    return at == kOldImageSize;
}
static_assert(olderLayoutTiles(), "the older layout's sections follow each other up to the image's end");
static_assert(kOlderLayout[1].imageOffset == kOldOutletTable && kOlderLayout[11].imageOffset == kOldEventTable);

// A file cut inside its last block loses the bytes from that block's start on. These are the only entries such a
// loss can touch, given the smallest sizes a file is accepted with.
constexpr std::size_t kCurrentLostFrom = kConfigRecordSize / kCipherBlock * kCipherBlock;
// 3481 / 16 * 16 = 3472: the start of the block that a cut can spoil in an old image, 9 bytes
// before its end.
constexpr std::size_t kOldLostFrom = kOldImageSize / kCipherBlock * kCipherBlock;
// The last AutoPing rule and the last timed event are the only entries a lost tail can reach; the
// assertions below check that.
constexpr int kLastRule = kAutoPingEntries - 1;
constexpr int kLastEvent = kTimedEvents - 1;
// Bytes lost in a current file begin no earlier than the last AutoPing rule, so configFromImage
// only has to reset that rule.
static_assert(kCurrentLostFrom >= offsetof(TConfigRecord, autoPing) + kLastRule * sizeof(TAutoPingEntry));
// Both in the old image and, since convert130 copies it unchanged, in the record, byte 3472 lies
// inside the last timed event.
static_assert(kOldLostFrom >= kOldEventTable + kLastEvent * sizeof(TTimedEvent));
static_assert(kOldLostFrom >= offsetof(TConfigRecord, events) + kLastEvent * sizeof(TTimedEvent));

// Wraps the name in double quotes for messages; quotes inside the name are not escaped.
std::string quoted(const QString& fileName)
{
    return "\"" + fileName.toStdString() + "\"";
}

// The version text must be plain ASCII: anything else is a file of another kind, or of another key.
bool readableVersion(const std::string& text)
{
    // Only printable ASCII, 0x20 to 0x7E, passes. A wrong key or another kind of file deciphers to
    // bytes that are very unlikely to pass.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// Record bytes [at, at + n) from image bytes [from, from + n); the caller has checked the image's length.
void copyImage(TConfigRecord& rec, std::size_t at, const QByteArray& image, std::size_t from, std::size_t n)
{
    // No bounds check: decodeConfigFile has already ensured the image is at least as long as its
    // layout needs.
    std::memcpy(recordBytes(rec).data() + at, image.constData() + from, n);
}

// Reads the AutoPing fields of one old outlet entry at their TOutletSettings offsets. A rule with
// action 0 gets kNoTarget; for example, outlet 3 with a nonzero action gets applyTo 3.
TAutoPingEntry ruleFromOldOutlet(const std::uint8_t* old, int outlet)
{
    TAutoPingEntry rule;
    // Cleared first so every byte not set below is zero.
    zeroFill(rule);
    std::memcpy(rule.address, old + offsetof(TOutletSettings, autoPingAddress), sizeof rule.address);
    rule.action = old[offsetof(TOutletSettings, autoPingAction)];
    rule.frequency = old[offsetof(TOutletSettings, autoPingFrequency)];
    rule.failCount = old[offsetof(TOutletSettings, autoPingCount)];
    rule.applyTo = rule.action != 0 ? static_cast<std::int16_t>(outlet) : kNoTarget;
    return rule;
}

// Version 1.30 shares the record's offsets, so its 3481 bytes copy straight across; the rest of
// the record stays zero from zeroRecord. Unlike convertOlder, every AutoPing rule here is a
// default and no outlet's AutoPing fields are carried over.
void convert130(const OpenedConfig& opened, TConfigRecord& rec)
{
    copyImage(rec, 0, opened.image, 0, kOldImageSize);
    // The last timed event starts inside the image and ends beyond it: half an event is no event.
    zeroFill(rec.events[kLastEvent]);
    for (int n = 0; n < kAutoPingEntries; ++n)
        rec.autoPing[n] = defaultAutoPingRule(n, kConvertedAutoPingFrequency);
    rec.email.retryDelay = kFactoryRetryDelay;
    rec.email.emailEnabled = 0;
}

// Runs the version block first, then copies each section to its record offset, then overwrites the
// voltage alarms and the email fields with factory values. The first kOutletCount rules are built
// from the old outlet entries and the remaining rules are defaults.
void convertOlder(const OpenedConfig& opened, TConfigRecord& rec)
{
    ConvertVersionBlock(byteSpan(opened.image), rec);
    for (const auto& s : kOlderLayout)
        copyImage(rec, s.recordOffset, opened.image, s.imageOffset, s.length);
    rec.device.voltageHighAlarm = kFactoryVoltageHighAlarm;
    rec.device.voltageLowAlarm = kFactoryVoltageLowAlarm;
    rec.email.retryDelay = kFactoryRetryDelay;
    rec.email.emailEnabled = 0;
    // The outlet table inside the deciphered image, one TOutletSettings-sized entry per outlet.
    const auto* oldOutlets = reinterpret_cast<const std::uint8_t*>(opened.image.constData()) + kOldOutletTable;
    for (int i = 0; i < kOutletCount; ++i)
        rec.autoPing[i] = ruleFromOldOutlet(oldOutlets + i * sizeof(TOutletSettings), i);
    for (int n = kOutletCount; n < kAutoPingEntries; ++n)
        rec.autoPing[n] = defaultAutoPingRule(n, kConvertedAutoPingFrequency);
    // The events section copies whole here, so the last event is cleared only when the file was
    // cut, unlike convert130, which always clears it.
    if (opened.tailLost)
        zeroFill(rec.events[kLastEvent]);
}

} // namespace

QString layoutName(ConfigLayout layout)
{
    switch (layout) {
    case ConfigLayout::Current:
        return QString::fromLatin1(kCurrentFileVersion);
    case ConfigLayout::Version130:
        return QString::fromLatin1(kVersion130);
    case ConfigLayout::Older:
        break;
    }
    return QStringLiteral("the older layout");
}

// kAutoPingEntries and kTimedEvents name the last entry counting from 1. The size shown is the
// file's own, because decipherBlock returns as many bytes as it is given.
QString lostTailNote(const OpenedConfig& opened)
{
    if (!opened.tailLost)
        return {};
    const QString head =
        QStringLiteral("The file ends inside its last cipher block (%1 bytes); ").arg(opened.image.size());
    if (opened.layout == ConfigLayout::Current)
        return head + QStringLiteral("AutoPing rule %1 was reset to its factory setting.").arg(kAutoPingEntries);
    return head + QStringLiteral("timed event %1 was cleared.").arg(kTimedEvents);
}

// The record, zero-padded to whole blocks and enciphered.
QByteArray encodeConfigFile(const TConfigRecord& rec)
{
    return encipherBlock(recordBytes(rec));
}

OpenedConfig decodeConfigFile(const QByteArray& fileBytes, const QString& fileName)
{
    const auto n = static_cast<std::int64_t>(fileBytes.size());
    // Checked first, so oversized input is refused before any deciphering.
    if (n > kMaxConfigFileSize)
        throw StorageError(quoted(fileName) + " is not a configuration file: it holds more than " +
                           std::to_string(kMaxConfigFileSize) + " bytes");
    // No layout needs fewer than 3481 bytes, so shorter input is refused before it is deciphered.
    if (n < static_cast<std::int64_t>(kOldImageSize))
        throw StorageError(quoted(fileName) + " is too short for a configuration file: it holds " + std::to_string(n) +
                           " bytes, at least " + std::to_string(kOldImageSize) + " are needed");

    OpenedConfig opened;
    // The deciphered image is exactly as long as the file; a cut last block is completed with
    // zeros before it is deciphered.
    opened.image = decipherBlock(fileBytes);
    opened.versionText = textAt(reinterpret_cast<const unsigned char*>(opened.image.constData()), kVersionTextSize);
    if (!readableVersion(opened.versionText))
        throw StorageError(quoted(fileName) + " is not a Relvo configuration file: it has no readable version text");
    if (opened.versionText == kCurrentFileVersion)
        opened.layout = ConfigLayout::Current;
    else if (opened.versionText == kVersion130)
        opened.layout = ConfigLayout::Version130;
    else
        opened.layout = ConfigLayout::Older;

    // A current file must hold the whole record. The other layouts need only the 3481-byte image,
    // and any bytes beyond it are ignored.
    const std::size_t needed = opened.layout == ConfigLayout::Current ? kConfigRecordSize : kOldImageSize;
    if (static_cast<std::size_t>(n) < needed)
        throw StorageError(quoted(fileName) + " is too short for a version " + opened.versionText +
                           " configuration file: it holds " + std::to_string(n) + " bytes, at least " +
                           std::to_string(needed) + " are needed");
    // The bytes that lie in whole blocks. A 3856-byte file keeps them all, while a 3850-byte one
    // keeps 3840, which is under a 3850-byte record, so tailLost is set. An old file of 3481 bytes
    // keeps 3472 and is also flagged.
    const std::size_t intact = static_cast<std::size_t>(n) / kCipherBlock * kCipherBlock;
    opened.tailLost = intact < needed;
    return opened;
}

OpenedConfig readConfigFile(const QString& path)
{
    const QFileInfo info(path);
    // Checked before opening, so a folder or a special file gets a clear message instead of a
    // failed or endless read.
    if (info.isDir())
        throw StorageError("Could not open the configuration file " + quoted(path) + ": it is a folder");
    // A pipe or a device could keep the read waiting for ever, or never end.
    if (info.exists() && !info.isFile())
        throw StorageError("Could not open the configuration file " + quoted(path) + ": it is not a regular file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StorageError("Could not open the configuration file " + quoted(path) + ": " +
                           file.errorString().toStdString());
    // One byte more than the limit is enough to tell that a file is too large, whatever its size claims.
    const QByteArray bytes = file.read(kMaxConfigFileSize + 1);
    // A read error is reported as such, rather than being passed on as a short file.
    if (file.error() != QFileDevice::NoError)
        throw StorageError("Could not read the configuration file " + quoted(path) + ": " +
                           file.errorString().toStdString());
    // An oversized file arrives here holding limit + 1 bytes and is refused by decodeConfigFile.
    return decodeConfigFile(bytes, path);
}

// Copies exactly the record's bytes, ignoring the block padding after them, and resets the last
// AutoPing rule when the tail was lost.
TConfigRecord configFromImage(const OpenedConfig& opened)
{
    if (opened.needsConversion() || static_cast<std::size_t>(opened.image.size()) < kConfigRecordSize)
        throw std::invalid_argument("configFromImage: the image is not a whole version 1.60 record");
    TConfigRecord rec = zeroRecord();
    copyImage(rec, 0, opened.image, 0, kConfigRecordSize);
    if (opened.tailLost)
        rec.autoPing[kLastRule] = defaultAutoPingRule(kLastRule);
    return rec;
}

// Both conversions start from an all-zero record, so any field they do not set is zero.
TConfigRecord convertConfig(const OpenedConfig& opened)
{
    if (!opened.needsConversion() || static_cast<std::size_t>(opened.image.size()) < kOldImageSize)
        throw std::invalid_argument("convertConfig: the image is not a whole version 1.30 or older-layout image");
    TConfigRecord rec = zeroRecord();
    if (opened.layout == ConfigLayout::Version130)
        convert130(opened, rec);
    else
        convertOlder(opened, rec);
    return rec;
}

TConfigRecord openedRecord(const OpenedConfig& opened)
{
    return opened.needsConversion() ? convertConfig(opened) : configFromImage(opened);
}

// Clearing bytes 0 to 13 and then copying 11 to 18 leaves bytes 0 to 10 zero and the version
// block's bytes taken from the image. Record bytes from 19 on are left alone.
void ConvertVersionBlock(std::span<const std::uint8_t> oldImage, TConfigRecord& rec)
{
    if (oldImage.size() < kOldVersionFrom + kOldVersionBytes)
        throw std::invalid_argument("ConvertVersionBlock: the image holds no whole version block");
    const auto bytes = recordBytes(rec);
    std::fill_n(bytes.begin(), kOldVersionClear, std::uint8_t{0});
    std::copy_n(oldImage.begin() + kOldVersionFrom, kOldVersionBytes, bytes.begin() + kOldVersionFrom);
}

void WriteConfigFile(const QString& path, TConfigRecord& working)
{
    // Works on a copy, so working stays untouched if the write throws.
    TConfigRecord saved = working;
    // Zeroed before setText, so bytes after the version text are zero.
    zeroFill(saved.fileVersion);
    setText(saved.fileVersion, kCurrentFileVersion);
    const QByteArray stored = encodeConfigFile(saved);

    // The file holds passwords and communities: owner only, whatever the umask or an earlier file allowed.
    writeFileAtomically(path, stored, "Could not save the configuration file", FileAccess::OwnerOnly);
    // Reached only after writeFileAtomically returned, so the record takes the new version only
    // once it is saved.
    working = saved;
}

} // namespace relvo
