#pragma once
// How relvoctl opens a configuration file: read whole and checked, an older layout converted as the window converts
// it, and a note on stderr saying so.

#include "cli/cli_io.h"
#include "model/config_record.h"
#include "storage/config_file.h"

#include <QString>

namespace relvo::cli {

// A file name in double quotes, as relvoctl's lines name files.
QString quoted(const QString& file);

// Tells on stderr what happened to a file on its way in: the layout it was converted from, and a lost tail.
void noteOpening(CliIo& io, const QString& file, const OpenedConfig& opened);

// The record of the configuration file, converted when its layout is older, with noteOpening's notes. Throws
// StorageError naming the file when it is no configuration file or cannot be read.
TConfigRecord openConfigRecord(CliIo& io, const QString& file);

} // namespace relvo::cli
