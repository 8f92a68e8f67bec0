#pragma once
// The rules by which the live side, the upload and the reboot request change the device list. The window and
// relvoctl both apply them through these functions, so the two never disagree about a mark, an address or where
// credentials go.

#include "model/config_record.h"
#include "protocol/status_reply.h"
#include "protocol/upload_engine.h"
#include "storage/device_list.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace relvo {

// Who asked. The control panel's operations (Query, On, Off, Cycle, Reset, auto refresh) set the session-origin
// marker; Login, the Control button, a list click and the Add dialog's Ok clear it.
enum class RequestOrigin {
    Connect,
    ControlPanel,
};

// A user name and password to store in an entry that a reply adds to the device list (the Add dialog's "Save
// User Name and Password").
struct SavedLogin {
    QString loginName;
    QString loginPassword;
};

// What happened to the device list after an accepted reply.
struct ListChange {
    bool known = false; // the reply's key is in the list (index holds its entry)
    bool added = false; // a new entry was appended at index
    bool named = false; // the entry at index, added by its address alone, took the unit's key and name
    int index = -1;
    QString error; // the list file refused the new entry; the reply was applied all the same
};

// The device-list rule after an accepted reply. A reply that did not carry the whole key, or a key of zero bytes
// (no unit has one; hand-made entries do), changes nothing. A key found in the list changes nothing and keeps the
// marker. Otherwise, when the marker is clear: an entry added by this address alone (a zero key) takes the key and
// the unit name, keeping its credentials and marks (saveLogin's credentials when it had none), rather than the
// unit being listed twice; else a zeroed entry with the key, the unit name, the address and newMark 1 (and
// saveLogin's credentials) is appended. In both not-found cases the marker is cleared.
ListChange reconcileDeviceList(DeviceListStore& list, const TStatusReply& reply, std::size_t replyBytes,
                               const QString& address, bool& fromControlPanel,
                               const std::optional<SavedLogin>& saveLogin);

// An entry named so that it can be found again after the list changed under it (an index moves when an entry
// before it is deleted): by its key, or, for an entry added by address alone (a zero key), by its address.
struct EntryRef {
    UnitKey key{};
    QString address;

    bool operator==(const EntryRef&) const = default;
};
EntryRef entryRefOf(const TDeviceEntry& entry);
// True when two references name the same entry: the same key, or, for entries without one, the same address (a
// keyed entry keeps its identity when discovery or a reboot moves it to another address).
bool sameEntry(const EntryRef& a, const EntryRef& b);
// The entry's index now, or -1 when it is gone.
int findEntry(const DeviceListStore& list, const EntryRef& ref);

// The lowest index whose addressText is exactly host, or -1.
int findEntryByAddress(const DeviceListStore& list, const QString& host);

// Stores a user name and password in entry index and writes it (Login with "Save User Name and Password", and
// relvoctl --save-login).
void saveLogin(DeviceListStore& list, int index, const QString& loginName, const QString& loginPassword);

// An upload changed the password of the user it logged in as and the unit now takes the new one: entry index, when
// it is the unit's (its address is change.host) and has saved credentials that are that user's with the old
// password, takes the new password and is written as saveLogin writes. False, changing nothing, otherwise: an entry
// without saved credentials keeps none, and credentials of another user or another password are not the ones the
// upload used.
bool followLoginPassword(DeviceListStore& list, int index, const LoginPasswordChange& change);

// The Add dialog with an empty user name and password lists the address alone, without asking the unit (there is
// nothing to log in with; discovery or a later reply names it).
bool addsAddressOnly(const QString& userName, const QString& password);
// Why an address cannot be listed by itself ("Invalid IP Address", as a query would say); empty when it can.
QString addressEntryProblem(const QString& address);
// Appends an entry holding the address (and login's credentials, when given), marked new, with no key and no name
// yet; -1, appending nothing, when the address is empty or an entry has it already.
int appendAddressEntry(DeviceListStore& list, const QString& address, const std::optional<SavedLogin>& login);

// Clears the entry's new-unit mark and writes it, when it is set (a click on the entry).
void clearNewMark(DeviceListStore& list, int index);

// Sets the entry's reboot-needed mark and writes it: an upload was accepted that the unit applies only after a
// restart.
void markRebootNeeded(DeviceListStore& list, int index);

// The address a unit has after a restart with this configuration: its IP Address page's, unless the page lets the
// unit take one from DHCP or holds no address a unit can be reached at (the entry would point nowhere).
std::optional<QString> addressAfterRestart(const TConfigRecord& config);

// An accepted reboot request: the entry loses its reboot-needed mark and, when newAddress is given, is listed under
// it. Writes the entry when anything changed; true when the address changed.
bool applyRebootAccepted(DeviceListStore& list, int index, const std::optional<QString>& newAddress);

} // namespace relvo
