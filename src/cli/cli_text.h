#pragma once
// How relvoctl prints what units, lists and files say: texts with control bytes made harmless, values as one line of
// JSON, and unit keys as hexadecimal.

#include "model/unit_key.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

namespace relvo::cli {

// Names and addresses come from the units themselves: a control byte must not reach the administrator's terminal.
inline QString printable(QString text)
{
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control) // C0, DEL and C1 (a C1 CSI starts a terminal's escape too)
            c = QLatin1Char('?');
    return text;
}

// A value as one line of JSON: strings quoted and escaped, so a control byte from a unit never reaches a terminal.
inline QString compactJson(const QJsonValue& value)
{
    const QByteArray bytes = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(bytes.mid(1, bytes.size() - 2));
}

inline QString keyHex(const UnitKey& key)
{
    return QString::fromStdString(unitKeyHex(key));
}

} // namespace relvo::cli
