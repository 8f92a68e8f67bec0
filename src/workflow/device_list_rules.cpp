/*
 * Applies the device-list rules on top of DeviceListStore. Each change copies an entry, edits the
 * copy and writes the whole entry back with writeAt or append. An entry is identified by its unit
 * key, or by its address when the key is all zero, and reconcileDeviceList, findEntry and
 * sameEntry all follow that split. After a reply, reconcileDeviceList decides whether the unit is
 * already listed, whether it names an address-only entry, or whether it is appended. The mark
 * helpers and applyRebootAccepted keep newMark and rebootMark in step with clicks, uploads and
 * reboots.
 */
#include "workflow/device_list_rules.h"

#include "components/ipedit/ip_addr_utils.h"
#include "protocol/control_request.h"
#include "storage/field_text.h"
#include "storage/storage_error.h"

#include <algorithm>

namespace relvo {

ListChange reconcileDeviceList(DeviceListStore& list, const TStatusReply& reply, std::size_t replyBytes,
                               const QString& address, bool& fromControlPanel,
                               const std::optional<SavedLogin>& saveLogin)
{
    ListChange change;
    UnitKey key{};
    std::copy(std::begin(reply.unitKey), std::end(reply.unitKey), key.begin());
    // A reply shorter than kStatusKeyEnd stopped before the key's last byte, so the copied key
    // cannot be relied on.
    const bool usableKey = replyBytes >= kStatusKeyEnd && !isZeroKey(key);
    if (usableKey) {
        change.index = list.findByKey(key);
        change.known = change.index >= 0;
        // The early return leaves fromControlPanel untouched; only the not-found paths clear it.
        if (change.known)
            return change;
    }
    // A reply caused by the control panel's own operations never adds or renames an entry; it only
    // clears the marker below.
    if (usableKey && !fromControlPanel) {
        // Passing a zero key makes findEntry look only at key-less entries with exactly this
        // address text, so a keyed entry at the same address is never taken over.
        if (const int byAddress = findEntry(list, EntryRef{UnitKey{}, address}); byAddress >= 0) {
            TDeviceEntry entry = list.at(byAddress);
            setUnitKey(entry, key);
            setText(entry.unitName, textOf(reply.unitName));
            // Saved credentials fill the entry only when both its name and password are empty, so
            // partly filled credentials are not overwritten.
            if (saveLogin && textOf(entry.loginName).empty() && textOf(entry.loginPassword).empty()) {
                setFieldText(entry.loginName, saveLogin->loginName);
                setFieldText(entry.loginPassword, saveLogin->loginPassword);
            }
            try {
                list.writeAt(byAddress, entry);
                change.index = byAddress;
                change.named = true;
            } catch (const StorageError& e) {
                change.error = QString::fromStdString(e.what());
            }
            fromControlPanel = false;
            return change;
        }
        // The new entry starts from a zeroed record, so every field not set here holds zeros.
        TDeviceEntry entry = zeroEntry();
        setUnitKey(entry, key);
        setText(entry.unitName, textOf(reply.unitName));
        setFieldText(entry.addressText, address);
        entry.newMark = 1;
        if (saveLogin) {
            setFieldText(entry.loginName, saveLogin->loginName);
            setFieldText(entry.loginPassword, saveLogin->loginPassword);
        }
        try {
            change.index = list.append(entry);
            change.added = true;
        } catch (const StorageError& e) {
            change.error = QString::fromStdString(e.what());
        }
    }
    // Reached when the key is unusable or the marker was set; in both cases the list is untouched,
    // but the marker is cleared.
    fromControlPanel = false;
    return change;
}

EntryRef entryRefOf(const TDeviceEntry& entry)
{
    return {unitKeyOf(entry), fieldText(entry.addressText)};
}

bool sameEntry(const EntryRef& a, const EntryRef& b)
{
    // If either key is non-zero, only the keys are compared. A keyed entry and a key-less one
    // therefore never match, even at the same address.
    if (!isZeroKey(a.key) || !isZeroKey(b.key))
        return a.key == b.key;
    return a.address == b.address;
}

int findEntry(const DeviceListStore& list, const EntryRef& ref)
{
    if (!isZeroKey(ref.key))
        return list.findByKey(ref.key);
    for (int i = 0; i < list.count(); ++i) {
        const TDeviceEntry& e = list.at(i);
        if (isZeroKey(unitKeyOf(e)) && fieldText(e.addressText) == ref.address)
            return i;
    }
    return -1;
}

int findEntryByAddress(const DeviceListStore& list, const QString& host)
{
    // Matches on address text alone, key or no key, and returns the lowest matching index.
    for (int i = 0; i < list.count(); ++i)
        if (fieldText(list.at(i).addressText) == host)
            return i;
    return -1;
}

void saveLogin(DeviceListStore& list, int index, const QString& loginName, const QString& loginPassword)
{
    TDeviceEntry entry = list.at(index);
    setFieldText(entry.loginName, loginName);
    setFieldText(entry.loginPassword, loginPassword);
    // writeAt can throw StorageError, as reconcileDeviceList expects; here it is not caught and
    // reaches the caller.
    list.writeAt(index, entry);
}

bool followLoginPassword(DeviceListStore& list, int index, const LoginPasswordChange& change)
{
    const TDeviceEntry& entry = list.at(index);
    const QString name = fieldText(entry.loginName);
    // All four conditions must hold. Matching an empty name would let a key-less login take a
    // password it never saved.
    if (fieldText(entry.addressText) != change.host || name.isEmpty() || name != change.userName ||
        fieldText(entry.loginPassword) != change.oldPassword)
        return false;
    saveLogin(list, index, name, change.newPassword);
    return true;
}

bool addsAddressOnly(const QString& userName, const QString& password)
{
    return userName.isEmpty() && password.isEmpty();
}

QString addressEntryProblem(const QString& address)
{
    return isUsableUnitAddress(address.toStdString()) ? QString() : QString::fromLatin1(msg::kInvalidIpAddress);
}

int appendAddressEntry(DeviceListStore& list, const QString& address, const std::optional<SavedLogin>& login)
{
    // The duplicate test is exact text and ignores keys, so a keyed entry already listed at this
    // address also blocks the append.
    if (address.isEmpty() || findEntryByAddress(list, address) >= 0)
        return -1;
    TDeviceEntry entry = zeroEntry();
    setFieldText(entry.addressText, address);
    if (login) {
        setFieldText(entry.loginName, login->loginName);
        setFieldText(entry.loginPassword, login->loginPassword);
    }
    entry.newMark = 1;
    return list.append(entry);
}

void clearNewMark(DeviceListStore& list, int index)
{
    TDeviceEntry entry = list.at(index);
    // An entry whose mark is already clear is not rewritten, so a plain click costs no write.
    if (entry.newMark == 0)
        return;
    entry.newMark = 0;
    list.writeAt(index, entry);
}

void markRebootNeeded(DeviceListStore& list, int index)
{
    TDeviceEntry entry = list.at(index);
    // Written even when the mark was already set.
    entry.rebootMark = 1;
    list.writeAt(index, entry);
}

std::optional<QString> addressAfterRestart(const TConfigRecord& config)
{
    const std::string address = textOf(config.ip.ipAddress);
    // In DHCP mode the restart address is unknown, so nothing is returned even when the page holds
    // a usable address.
    if (config.ip.ipMode == kIpModeDhcp || !isUsableUnitAddress(address))
        return std::nullopt;
    return QString::fromStdString(address);
}

bool applyRebootAccepted(DeviceListStore& list, int index, const std::optional<QString>& newAddress)
{
    TDeviceEntry entry = list.at(index);
    // A given address equal to the current one does not count as a move.
    const bool moved = newAddress && *newAddress != fieldText(entry.addressText);
    // With no mark and no move there is nothing to change, and nothing is written.
    if (entry.rebootMark == 0 && !moved)
        return false;
    entry.rebootMark = 0;
    if (moved)
        setFieldText(entry.addressText, *newAddress);
    list.writeAt(index, entry);
    // The result reports only the move. Clearing the mark alone still writes the entry but returns
    // false.
    return moved;
}

} // namespace relvo
