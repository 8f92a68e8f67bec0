// Commands on configuration files: new, show, convert.
#include "cli/commands.h"

namespace relvo::cli {

int cmdNew(const QStringList&, CliIo& io)
{
    return fail(io, QStringLiteral("new: not available in this build"));
}

int cmdShow(const QStringList&, CliIo& io)
{
    return fail(io, QStringLiteral("show: not available in this build"));
}

int cmdConvert(const QStringList&, CliIo& io)
{
    return fail(io, QStringLiteral("convert: not available in this build"));
}

} // namespace relvo::cli
