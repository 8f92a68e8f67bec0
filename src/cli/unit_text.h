#pragma once
// How relvoctl words the end of an engine's run, for every command that downloads or uploads.

#include "protocol/download_engine.h"

#include <QString>

#include <cstdint>

namespace relvo::cli {

// Follows the warning about a download without some elements: relvoctl saves only whole downloads.
inline constexpr char kNothingWritten[] = "; nothing was written";

// The message of an engine's early end; the window shows nothing for some of them, a command always says why.
QString endMessage(const QString& message, std::uint16_t status, bool refused);

// Why a download from host cannot be saved (its early end, or the elements that did not arrive); empty when it
// completed with every element.
QString downloadProblem(const DownloadResult& result, const QString& host);

} // namespace relvo::cli
