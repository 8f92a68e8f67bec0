/*
 * Chooses, opens and searches the device list for the commands. takeListFile picks the file,
 * openDeviceList or openListIfPresent loads it, and resolveUnit turns a command-line word into an
 * address and an entry index. A word is read as an address first, then as a key, then as an exact
 * name, and last as a name ignoring case. Entries that share an address count as one unit
 * throughout. runGuarded wraps command bodies so that exceptions become one stderr line.
 */
#include "cli/list_support.h"

#include "cli/cli_text.h"
#include "components/ipedit/ip_addr_utils.h"
#include "protocol/control_request.h"
#include "protocol/unit_messages.h"
#include "storage/field_text.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <exception>

namespace relvo::cli {

namespace {

// The entries of list that match, one per address (the first entry of each address).
std::vector<int> oneEntryPerAddress(const DeviceListStore& list, const std::function<bool(const TDeviceEntry&)>& match)
{
    std::vector<int> found;
    QStringList addresses;
    for (int i = 0; i < list.count(); ++i) {
        const TDeviceEntry& e = list.at(i);
        // Addresses are compared after canonicalHost, and for each address only the lowest
        // matching index is kept.
        const QString address = canonicalHost(fieldText(e.addressText));
        if (match(e) && !addresses.contains(address)) {
            addresses.append(address);
            found.push_back(i);
        }
    }
    return found;
}

// A key written as 12 hexadecimal digits, bytes perhaps separated by ':' or '-'.
std::optional<UnitKey> keyOfText(QString text)
{
    // The separators are removed before the check, so "00:1A-2B3C4D5E" passes as twelve digits.
    // Each pair of digits, in order, then fills one byte: "001A..." gives key[0] 0x00 and key[1]
    // 0x1A.
    text.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{12}$"));
    if (!hex.match(text).hasMatch())
        return std::nullopt;
    UnitKey key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(text.mid(static_cast<qsizetype>(i * 2), 2).toUInt(nullptr, 16));
    return key;
}

// Digits and dots only: a text meant as an address, which is refused as one rather than looked up as a name.
bool looksLikeAddress(const QString& text)
{
    static const QRegularExpression dotted(QStringLiteral("^[0-9.]+$"));
    return dotted.match(text).hasMatch();
}

} // namespace

std::optional<QString> takeListFile(QStringList& args, CliIo& io, const char* command)
{
    std::optional<QString> file;
    if (!takeOptionValue(args, {"--list"}, file, io, command))
        return std::nullopt;
    // "--list" with an empty value is refused outright instead of falling back to the default
    // file.
    if (file && file->isEmpty()) {
        optionError(io, command, QStringLiteral("the device list file name is empty"));
        return std::nullopt;
    }
    if (file)
        return file;
    if (!io.listFile.isEmpty())
        return io.listFile;
    return defaultDeviceListPath();
}

std::unique_ptr<DeviceListStore> openDeviceList(const QString& path, CliIo& io, const char* command)
{
    // A file given as the list by mistake (a configuration file, a text) is named as such and left untouched.
    if (const QString problem = deviceListFileProblem(path); !problem.isEmpty()) {
        // The file's problem is reported before a DeviceListStore is made, so a wrong file is
        // never loaded or written.
        fail(io, QStringLiteral("%1: %2").arg(QLatin1String(command), problem));
        return nullptr;
    }
    auto list = std::make_unique<DeviceListStore>(path);
    try {
        if (list->LoadDeviceList()) {
            // Said here, where every command opens its list once, so a damaged list is reported once per run.
            if (!list->damageNote().isEmpty())
                note(io, QStringLiteral("%1: %2").arg(QLatin1String(command), list->damageNote()));
            return list;
        }
        // Both a false LoadDeviceList and a thrown exception give the same kind of line; only the
        // reason in parentheses differs.
        fail(io, QStringLiteral("%1: %2 (%3)")
                     .arg(QLatin1String(command), QLatin1String(kDeviceListOpenFailedText), list->lastError()));
    } catch (const std::exception& e) {
        fail(io, QStringLiteral("%1: %2 (%3)")
                     .arg(QLatin1String(command), QLatin1String(kDeviceListOpenFailedText),
                          QString::fromStdString(e.what())));
    }
    return nullptr;
}

bool openListIfPresent(const QString& path, std::unique_ptr<DeviceListStore>& list, CliIo& io, const char* command)
{
    // list is reset first, so the caller never keeps a list from an earlier call when this one
    // finds no file.
    list.reset();
    if (!QFileInfo::exists(path))
        return true;
    list = openDeviceList(path, io, command);
    return list != nullptr;
}

namespace {

// The units of the list that text names by key or name (one entry per address), and how they were found.
std::vector<int> namedUnits(const QString& text, const DeviceListStore& list, QString& how)
{
    std::vector<int> found;
    // A text that is a valid key but matches no entry's key falls through to the name searches.
    if (const std::optional<UnitKey> key = keyOfText(text)) {
        found = oneEntryPerAddress(list, [&](const TDeviceEntry& e) { return unitKeyOf(e) == *key; });
        how = QStringLiteral("have the key");
    }
    if (found.empty()) {
        found = oneEntryPerAddress(list, [&](const TDeviceEntry& e) { return fieldText(e.unitName) == text; });
        how = QStringLiteral("are named");
    }
    // how stays "are named" for this case-insensitive search, so an ambiguity message reads the
    // same for both name searches.
    if (found.empty())
        found = oneEntryPerAddress(
            list, [&](const TDeviceEntry& e) { return fieldText(e.unitName).compare(text, Qt::CaseInsensitive) == 0; });
    return found;
}

} // namespace

bool namesListedUnit(const QString& text, const DeviceListStore* list)
{
    QString how;
    return list && !text.isEmpty() && !namedUnits(text, *list, how).empty();
}

std::optional<UnitRef> resolveUnit(const QString& text, const DeviceListStore* list, CliIo& io, const char* command)
{
    // The address test comes first, so a unit whose name is a usable address can only be reached
    // by that address.
    if (isUsableUnitAddress(text.toStdString()))
        return UnitRef{text, list ? findEntryByAddress(*list, text) : -1};
    QString how;
    const std::vector<int> found = list && !text.isEmpty() ? namedUnits(text, *list, how) : std::vector<int>{};
    if (found.size() == 1)
        return UnitRef{fieldText(list->at(found.front()).addressText), found.front()};
    if (found.empty()) {
        // A text that looks like an address, or any text when there is no list, gets the
        // invalid-address message. Only a list that was actually searched is named in the failure
        // line.
        if (looksLikeAddress(text) || !list)
            unitFail(io, command, text, QString::fromLatin1(msg::kInvalidIpAddress));
        else
            unitFail(io, command, text,
                     QStringLiteral("no IP address, and no unit of the device list %1 has this name or key")
                         .arg(list->path()));
        return std::nullopt;
    }
    // When the text is ambiguous, every matching unit is listed as its name and address, so the
    // user can pick an address.
    QStringList units;
    for (const int i : found)
        units.append(
            QStringLiteral("\"%1\" at %2")
                .arg(printable(fieldText(list->at(i).unitName)), printable(fieldText(list->at(i).addressText))));
    unitFail(io, command, text,
             QStringLiteral("%1 units %2 %3: %4; give the address")
                 .arg(found.size())
                 .arg(how, printable(text), units.join(QStringLiteral(", "))));
    return std::nullopt;
}

int runGuarded(CliIo& io, const char* command, const std::function<int()>& body, int failStatus)
{
    // Only std::exception is caught; the body's own return value, such as an early kExitFailed,
    // passes through unchanged.
    try {
        return body();
    } catch (const std::exception& e) {
        return fail(io, QStringLiteral("%1: %2").arg(QLatin1String(command), QString::fromStdString(e.what())),
                    failStatus);
    }
}

} // namespace relvo::cli
