#pragma once
// The numbers a unit's TCP protocol fixes: its port, the time each exchange may take, the pacing of user records,
// and the sizes of a request and of the plain replies. Every wait of the protocol layer takes its limit from here.

#include <cstddef>
#include <cstdint>

namespace relvo {

// Every unit answers on this TCP port of its own address.
inline constexpr std::uint16_t kUnitPort = 13131;

// Reply limits: every download element and the first three upload selectors (login, Device, Outlets) get the
// short limit; the other upload sections and the reboot request the long one.
inline constexpr int kShortReplyMs = 1000;
inline constexpr int kLongReplyMs = 2000;

// After each reply to a user record the sender waits more than this before sending the next user: the unit
// needs the time to store the record.
inline constexpr int kUserPacingMs = 100;

// How long opening a connection may take. A unit on the local network answers in milliseconds; one that is
// switched off or unplugged never does, and the administrator must hear about it rather than wait for ever.
inline constexpr int kConnectWaitMs = 3000;

// A section reply is 16 bytes or more, a status reply exactly 2. When exactly 2 bytes have come and a section is
// expected, this much quiet decides that they are a status and not the first piece of a split section reply.
inline constexpr int kStatusSettleMs = 150;

// Plain bytes of a status reply to "G" and "S".
inline constexpr std::size_t kStatusReplySize = 2;

// The command letters of a request block.
inline constexpr std::uint8_t kCommandGet = 'G';
inline constexpr std::uint8_t kCommandSet = 'S';
inline constexpr std::uint8_t kCommandControl = 'C';

// "S" selectors past the fourteen sections: unit actions.
inline constexpr int kRebootSelector = 15;
inline constexpr int kEnergyResetSelector = 16;

// Limits of the user name and password fields: 20 characters and a terminating zero byte.
inline constexpr std::size_t kCredentialFieldSize = 21;
inline constexpr std::size_t kMaxCredentialLength = kCredentialFieldSize - 1;

} // namespace relvo
