#pragma once
// How relvoctl prints what units and lists say: texts from the network with control bytes made harmless, and unit
// keys as hexadecimal.

#include "model/unit_key.h"

#include <QString>

namespace relvo::cli {

// Names and addresses come from the units themselves: a control byte must not reach the administrator's terminal.
inline QString printable(QString text)
{
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    return text;
}

inline QString keyHex(const UnitKey& key)
{
    return QString::fromStdString(unitKeyHex(key));
}

} // namespace relvo::cli
