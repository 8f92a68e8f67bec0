/*
 * Compares the sections of two records and finds a section by name. sectionEquals compares raw
 * bytes, while sectionSame walks a section element by element and hands each pair to elementSame.
 * elementSame compares bytes outside text arrays exactly and each text array only up to its
 * terminator. The text places come from per-section tables chosen by textFieldsOf; a section
 * without a table compares as plain bytes.
 */
#include "model/config_sections.h"

#include "model/text_field.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace relvo {

// The loop walks kSections in number order and tests each entry's key before its title, so the
// first section matching either one wins.
const SectionInfo* sectionByName(std::string_view name)
{
    for (const auto& s : kSections)
        if (equalsIgnoringCase(s.key, name) || equalsIgnoringCase(s.title, name))
            return &s;
    return nullptr;
}

bool sectionEquals(const TConfigRecord& a, const TConfigRecord& b, const SectionInfo& s)
{
    // Both spans have s.size bytes, so the three-iterator std::equal never reads past the end of
    // y.
    const auto x = sectionBytes(a, s);
    const auto y = sectionBytes(b, s);
    return std::equal(x.begin(), x.end(), y.begin());
}

namespace {

// sizeof on a non-static member through the class name is allowed here because the operand is not
// evaluated, so no object is needed.
#define RELVO_TEXT(Type, member)                                                                                       \
    TextFieldPlace                                                                                                     \
    {                                                                                                                  \
        offsetof(Type, member), sizeof(Type::member)                                                                   \
    }

// Each table lists its places in ascending offset order, because elementSame compares forward from
// the end of the previous text.
constexpr TextFieldPlace kDeviceTexts[] = {RELVO_TEXT(TDeviceSettings, deviceName)};
constexpr TextFieldPlace kOutletTexts[] = {RELVO_TEXT(TOutletSettings, name),
                                           RELVO_TEXT(TOutletSettings, autoPingAddress)};
constexpr TextFieldPlace kUserTexts[] = {RELVO_TEXT(TUserRecord, name), RELVO_TEXT(TUserRecord, password),
                                         RELVO_TEXT(TUserRecord, email), RELVO_TEXT(TUserRecord, pin)};
constexpr TextFieldPlace kGroupTexts[] = {RELVO_TEXT(TGroupRecord, name)};
constexpr TextFieldPlace kIpTexts[] = {RELVO_TEXT(TIPSettings, ipAddress), RELVO_TEXT(TIPSettings, subnetMask),
                                       RELVO_TEXT(TIPSettings, gateway)};
// Each manager's address is placed by hand from the array's offset. Managers start at 66 and are
// 17 bytes apart, giving addresses at 66, 83, 100 and 117.
constexpr TextFieldPlace kSnmpTexts[] = {
    RELVO_TEXT(TSNMPSettings, readCommunity),
    RELVO_TEXT(TSNMPSettings, writeCommunity),
    {offsetof(TSNMPSettings, managers) + 0 * sizeof(TSNMPManager), sizeof(TSNMPManager::address)},
    {offsetof(TSNMPSettings, managers) + 1 * sizeof(TSNMPManager), sizeof(TSNMPManager::address)},
    {offsetof(TSNMPSettings, managers) + 2 * sizeof(TSNMPManager), sizeof(TSNMPManager::address)},
    {offsetof(TSNMPSettings, managers) + 3 * sizeof(TSNMPManager), sizeof(TSNMPManager::address)},
};
// This guards the hand-made entries above, which assume that the address opens each manager and
// that exactly four managers exist.
static_assert(offsetof(TSNMPManager, address) == 0 && kSnmpManagers == 4);
constexpr TextFieldPlace kEmailTexts[] = {RELVO_TEXT(TEmailSettings, serverAddress),
                                          RELVO_TEXT(TEmailSettings, userName), RELVO_TEXT(TEmailSettings, password),
                                          RELVO_TEXT(TEmailSettings, emailAddress)};
constexpr TextFieldPlace kTimeTexts[] = {RELVO_TEXT(TTimeSettings, timeServer)};
constexpr TextFieldPlace kSyslogTexts[] = {RELVO_TEXT(TSyslogSettings, syslogServer)};
constexpr TextFieldPlace kEventTexts[] = {RELVO_TEXT(TTimedEvent, name)};
constexpr TextFieldPlace kAutoPingTexts[] = {RELVO_TEXT(TAutoPingEntry, address)};

#undef RELVO_TEXT

// Whether the element's bytes say the same: outside the text arrays byte for byte, inside each up to its terminator.
bool elementSame(std::span<const std::uint8_t> x, std::span<const std::uint8_t> y,
                 std::span<const TextFieldPlace> texts)
{
    std::size_t at = 0;
    for (const TextFieldPlace& t : texts) {
        // Bytes from the end of the previous text up to the start of this text must match exactly.
        if (!std::equal(x.begin() + static_cast<std::ptrdiff_t>(at), x.begin() + static_cast<std::ptrdiff_t>(t.offset),
                        y.begin() + static_cast<std::ptrdiff_t>(at)))
            return false;
        const auto* p = reinterpret_cast<const char*>(x.data() + t.offset);
        const auto* q = reinterpret_cast<const char*>(y.data() + t.offset);
        // strnlen stops at the array's size, so an unterminated array counts in full, and "ab\0xy"
        // and "ab\0zz" compare equal.
        const std::string_view textX(p, strnlen(p, t.size));
        const std::string_view textY(q, strnlen(q, t.size));
        if (textX != textY)
            return false;
        at = t.offset + t.size;
    }
    // The bytes after the last text are compared last; with no texts, this compares the whole
    // element.
    return std::equal(x.begin() + static_cast<std::ptrdiff_t>(at), x.end(),
                      y.begin() + static_cast<std::ptrdiff_t>(at));
}

} // namespace

// Version, web and telnet (1, 7 and 8) have no case here and fall through to the empty span.
std::span<const TextFieldPlace> textFieldsOf(int section)
{
    switch (section) {
    case kDeviceSection:
        return kDeviceTexts;
    case kOutletsSection:
        return kOutletTexts;
    case kUsersSection:
        return kUserTexts;
    case kGroupsSection:
        return kGroupTexts;
    case kIpSection:
        return kIpTexts;
    case kSnmpSection:
        return kSnmpTexts;
    case kEmailSection:
        return kEmailTexts;
    case kTimeSection:
        return kTimeTexts;
    case kSyslogSection:
        return kSyslogTexts;
    case kEventsSection:
        return kEventTexts;
    case kAutoPingSection:
        return kAutoPingTexts;
    default:
        return {};
    }
}

bool sectionSame(const TConfigRecord& a, const TConfigRecord& b, const SectionInfo& s)
{
    const std::span<const TextFieldPlace> texts = textFieldsOf(s.number);
    const auto x = sectionBytes(a, s);
    const auto y = sectionBytes(b, s);
    for (int i = 0; i < s.elementCount; ++i) {
        // Element i starts i element sizes into the section; for example, user slot 3 starts at 3
        // × 123 = 369.
        const std::size_t at = s.elementSize * static_cast<std::size_t>(i);
        if (!elementSame(x.subspan(at, s.elementSize), y.subspan(at, s.elementSize), texts))
            return false;
    }
    return true;
}

} // namespace relvo
