#pragma once
// The status codes a unit answers with, and every text the protocol layer reports to the administrator. Each text
// is written here once; engines, relvoctl and the window all show these.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace relvo {

// The 16-bit status of a 2-byte reply.
enum UnitStatus : std::uint16_t {
    kStatusAccepted = 0,
    kStatusTypeMismatch = 1,
    kStatusBadCredentials = 2,
    kStatusBadRights = 3,
};

namespace msg {

// Download, status of the first step.
inline constexpr char kInvalidUserOrPassword[] = "Invalid user name or password";
inline constexpr char kInvalidUserRights[] = "Invalid user rights";
inline constexpr char kFirmwareRequired[] = "Relvo must be running Firmware Q101124G.270";
// A unit that stops answering is given up (address, then the sections without a reply).
inline constexpr char kUnitGaveUp[] =
    "No reply from %1 for %2: the unit stopped answering and the download was given up";
// A download that completed without some elements (address, then what is missing).
inline constexpr char kDownloadIncomplete[] = "No reply from %1 for %2: those settings were not downloaded";

// Upload login and reboot request.
inline constexpr char kTypeMismatch[] = "Type Mismatch";
inline constexpr char kUserOrPasswordIncorrect[] = "Username or Password is incorrect";
// The login and the reboot request say "XXXX " before the address, the sections do not.
inline constexpr char kNoResponseLogin[] = "No Response from Strandix XXXX ";
inline constexpr char kNoResponse[] = "No Response from Strandix ";
// A section answered with a status other than 0 (address, section, status and its meaning when it has one).
inline constexpr char kSectionRefused[] = "Strandix %1 refused %2 with status %3";
inline constexpr char kUploadComplete[] = "Upload Complete";
// An upload to a unit that stopped answering (address, the silent sections), and what it did not send.
inline constexpr char kUploadGaveUp[] =
    "No reply from %1 for %2: the unit stopped answering and the upload was given up";
inline constexpr char kSectionNotSent[] = "; %1 was not sent";
inline constexpr char kSectionsNotSent[] = "; %1 were not sent";
inline constexpr char kTimeOut[] = "Time Out ";
inline constexpr char kSectionOk[] = "Ok";
inline constexpr char kSectionFailed[] = "Failed";

// Connection.
inline constexpr char kCouldNotConnect[] = "Could not connect to ";
inline constexpr char kConnectionLost[] = "The connection to %1 was closed by the unit";

// Credentials that do not fit the request's 21-byte fields.
inline constexpr char kUserNameTooLong[] = "The user name has more than 20 characters; a unit accepts at most 20";
inline constexpr char kPasswordTooLong[] = "The password has more than 20 characters; a unit accepts at most 20";

// Second start while one runs.
inline constexpr char kDownloadRunning[] = "A download is already running";
inline constexpr char kUploadRunning[] = "An upload or reboot request is already running";

} // namespace msg

// The message for a status answered to the first download step; empty for a status that ends it silently.
QString downloadStatusMessage(std::uint16_t status);

// The message for a status answered to the upload login or the reboot request; empty when none is shown.
QString setStatusMessage(std::uint16_t status);

// A list in a message: "A", "A and B", "A, B and C".
QString joinedWithAnd(const QStringList& items);

} // namespace relvo
