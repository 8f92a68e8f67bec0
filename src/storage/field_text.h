#pragma once
// The one bridge between the fixed text arrays of records, entries and replies and QString. Texts are UTF-8 in
// both directions; writing never cuts a character in two (setText), reading stops at the zero byte or the end of
// the array (textOf).

#include "model/text_field.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace relvo {

template <std::size_t N> QString fieldText(const char (&field)[N])
{
    return QString::fromStdString(textOf(field));
}

template <std::size_t N> void setFieldText(char (&field)[N], const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    setText(field, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// A text read from a raw buffer (textAt) or held as std::string, as a QString.
inline QString utf8Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// The bytes of a QByteArray as a span, for the functions that take raw bytes.
inline std::span<const std::uint8_t> byteSpan(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}
inline std::span<std::uint8_t> byteSpan(QByteArray& bytes)
{
    return {reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::size_t>(bytes.size())};
}

} // namespace relvo
