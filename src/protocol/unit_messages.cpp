/*
 * Maps the 16-bit status of a 2-byte reply to the administrator's text, with separate tables for
 * the first download step and for the upload login or reboot request, and joins lists of names for
 * messages.
 */
#include "protocol/unit_messages.h"

namespace relvo {

QString downloadStatusMessage(std::uint16_t status)
{
    // Status 0, type mismatch (1) and any unknown code give no text for a download.
    switch (status) {
    case kStatusBadCredentials:
        return QString::fromLatin1(msg::kInvalidUserOrPassword);
    case kStatusBadRights:
        return QString::fromLatin1(msg::kInvalidUserRights);
    default:
        return {};
    }
}

QString setStatusMessage(std::uint16_t status)
{
    switch (status) {
    case kStatusTypeMismatch:
        return QString::fromLatin1(msg::kTypeMismatch);
    case kStatusBadCredentials:
        return QString::fromLatin1(msg::kUserOrPasswordIncorrect);
    case kStatusBadRights:
        return QString::fromLatin1(msg::kInvalidUserRights);
    default:
        return {};
    }
}

QString joinedWithAnd(const QStringList& items)
{
    // An empty list gives an empty string through value(0). For "A", "B", "C" the result is "A, B"
    // + " and " + "C".
    if (items.size() <= 1)
        return items.value(0);
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

} // namespace relvo
