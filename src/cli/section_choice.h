#pragma once
// The sections a command sends, as --sections names them (upload, apply).

#include "cli/cli_io.h"

#include <QString>

#include <optional>
#include <vector>

namespace relvo::cli {

// The sections named by --sections: "all" (also when list is absent), or a comma-separated list of upload-box titles
// or record keys ("Time,syslog"), as section numbers. Nothing, after one usage line naming command, for a word that
// names no section one can send, or a list that names none.
std::optional<std::vector<int>> chosenSections(const std::optional<QString>& list, CliIo& io, const char* command);

// The titles of sections, as the upload boxes name them, joined with ", ".
QString sectionTitles(const std::vector<int>& sections);

} // namespace relvo::cli
