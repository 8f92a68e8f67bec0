#pragma once
// The reboot request carries a version block, which the unit checks against its own ("Type Mismatch" otherwise):
// the loaded configuration's, or, when none is at hand, the one the unit reports when asked first. The window and
// relvoctl reboot both read it the same way and word a failed read the same way.

#include "protocol/download_engine.h"
#include "protocol/upload_engine.h"

#include <QString>

#include <optional>

namespace relvo {

// How a reboot request ends when reading the unit's version block first did not give one: the refusal of the read
// in the words of the reboot request ("Username or Password is incorrect", "Type Mismatch"), its own message
// (unreachable, bad firmware), "No Response from Strandix XXXX " and the host for no reply, or Cancelled. Nothing
// when the read gave a version block to send.
std::optional<RebootResult> versionReadFailure(const DownloadResult& read, const QString& host);

} // namespace relvo
