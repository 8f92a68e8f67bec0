#pragma once
// The requests of the control session (query, On, Off, Cycle, energy reset), the checks made before one is sent,
// and the numbers and texts of the session: the reply bound, the refresh interval, the status bar stages and the
// messages the administrator sees.

#include "model/config_record.h"
#include "protocol/request_block.h"
#include "protocol/unit_link.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace relvo {

// "C" sub-commands.
inline constexpr int kQuerySelector = 1;
inline constexpr int kOnSelector = 2;
inline constexpr int kOffSelector = 3;
inline constexpr int kCycleSelector = 4;

// Plain lengths: the query and the energy reset are the bare head, On, Off and Cycle add delay and cycle time.
inline constexpr std::size_t kQueryLength = requestLength(0);
inline constexpr std::size_t kSwitchLength = requestLength(2);
static_assert(kQueryLength == 45 && kSwitchLength == 47);

// The "Delay Time:" and "Cycle Time:" fields hold two digits.
inline constexpr int kMaxSeconds = 99;

// How long a control exchange waits for the status reply. A unit answers a control request at once; one that
// accepts the connection and stays silent must not keep the administrator waiting for ever.
inline constexpr int kControlReplyMs = 5000;
// Once some reply bytes are in, this much silence ends the gathering: the rest is not coming.
inline constexpr int kReplyQuietMs = 300;
// The auto-refresh interval until an On or Cycle sets it, and the shortest it ever gets: a delay of 0 would
// otherwise query a cycling unit back to back.
inline constexpr int kInitialRefreshMs = 1000;

enum class SwitchAction : std::uint8_t {
    On = kOnSelector,
    Off = kOffSelector,
    Cycle = kCycleSelector,
};

namespace msg {

// Checks before a control request is sent.
inline constexpr char kInvalidIpAddress[] = "Invalid IP Address";
inline constexpr char kEnterUserAndPassword[] = "You must enter a user name and password";
inline constexpr char kCycleValueRange[] = "Value must be between 1 and 99";
inline constexpr char kDelayTimeRequired[] = "A delay time (0-99) must be entered!";
// The reply's byte 0 refused the credentials.
inline constexpr char kInvalidUserNameOrPassword[] = "Invalid User Name or Password";
// The reply wait ended without a byte; followed by the address.
inline constexpr char kNoResponseFrom[] = "No response from ";
inline constexpr char kControlRunning[] = "A control request is already running";

// The status bar's stages of one exchange ("Sening" as the window has always shown it).
inline constexpr char kStageConnecting[] = "Connecting";
inline constexpr char kStageConnected[] = "Connected";
inline constexpr char kStageSending[] = "Sening Data";
inline constexpr char kStageWaiting[] = "Waiting for response";

} // namespace msg

// One request and how many of its bytes are plain request (the rest of the block is padding).
struct ControlRequest {
    TRequestBlock block;
    std::size_t plainLength;
};

// Bit i for outlet i + 1 (1..8); numbers outside 1..8 are ignored. Outlets 1 and 8 give 129.
std::uint8_t outletMask(std::span<const int> outlets);
// Bit i for each ticked box i.
std::uint8_t outletMask(const std::array<bool, kOutletCount>& ticked);

ControlRequest queryRequest(const UnitTarget& target);
// Outlet mask at byte 44, delay at 45, cycle time at 46.
ControlRequest switchRequest(const UnitTarget& target, SwitchAction action, std::uint8_t mask, std::uint8_t delay,
                             std::uint8_t cycle);
ControlRequest energyResetRequest(const UnitTarget& target);

// Why a control request cannot go to this target, empty when it can: "Invalid IP Address" when the system's
// dotted-address parser refuses the host (255.255.255.255 included), "You must enter a user name and password"
// when either is empty, and the length messages of credentialsProblem.
QString targetProblem(const UnitTarget& target);
// The address a valid host text stands for, as a.b.c.d ("10.1" is 10.0.0.1, as the system's parser reads it);
// the host unchanged when it is not valid.
QString canonicalHost(const QString& host);

// The value of a seconds field: one or two digits 0-9 and nothing else (no sign, no blanks); nothing otherwise.
std::optional<int> secondsFieldValue(const QString& text);
// The problem with a delay (0..99) or a cycle time (1..99), empty when there is none.
QString delayProblem(int seconds);
QString cycleProblem(int seconds);
// The same for the fields' texts: an empty or non-numeric field is refused with the field's message instead of a
// conversion error.
QString delayFieldProblem(const QString& text);
QString cycleFieldProblem(const QString& text);

// The auto-refresh interval after an On or Cycle with this delay: delay x 1000 ms, at least kInitialRefreshMs.
int refreshIntervalFor(int delaySeconds);

} // namespace relvo
