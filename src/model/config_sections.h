#pragma once
// The one table of the record's sections: number (the wire selector), names, the setting page and upload box that
// stand for it, place and element geometry. Download, upload, page marks and the JSON view all walk this table; no
// other list of offsets, pages or boxes exists.

#include "model/config_record.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace relvo {

struct SectionInfo {
    int number;             // selector of "G" and "S" requests, 1..14
    std::string_view key;   // field name in TConfigRecord and in the JSON view
    std::string_view title; // caption of the section's box on the upload dialog, and its name in every message
    int page;               // the setting page that edits it (0: Device); -1 for none (the version block)
    int uploadBox;          // its box on the upload dialog (1: CheckBox1); 0 for none
    std::size_t offset;     // byte offset in TConfigRecord
    std::size_t size;       // bytes of the whole section
    std::size_t elementSize;
    int elementCount;
};

inline constexpr std::array<SectionInfo, 14> kSections{{
    {1, "version", "Version", -1, 0, offsetof(TConfigRecord, version), sizeof(TVersionBlock), sizeof(TVersionBlock), 1},
    {2, "device", "Device", 0, 1, offsetof(TConfigRecord, device), sizeof(TDeviceSettings), sizeof(TDeviceSettings), 1},
    {3, "outlets", "Outlets", 1, 2, offsetof(TConfigRecord, outlets), sizeof(TConfigRecord::outlets),
     sizeof(TOutletSettings), kOutletCount},
    {4, "users", "Users", 2, 3, offsetof(TConfigRecord, users), sizeof(TConfigRecord::users), sizeof(TUserRecord),
     kUserSlots},
    {5, "groups", "Groups", 3, 4, offsetof(TConfigRecord, groups), sizeof(TConfigRecord::groups), sizeof(TGroupRecord),
     kGroupSlots},
    {6, "ip", "IP Address", 4, 5, offsetof(TConfigRecord, ip), sizeof(TIPSettings), sizeof(TIPSettings), 1},
    {7, "web", "Web Server", 5, 6, offsetof(TConfigRecord, web), sizeof(TWebSettings), sizeof(TWebSettings), 1},
    {8, "telnet", "Telnet Server", 6, 7, offsetof(TConfigRecord, telnet), sizeof(TTelnetSettings),
     sizeof(TTelnetSettings), 1},
    {9, "snmp", "SNMP Agent", 7, 8, offsetof(TConfigRecord, snmp), sizeof(TSNMPSettings), sizeof(TSNMPSettings), 1},
    {10, "email", "Email", 8, 9, offsetof(TConfigRecord, email), sizeof(TEmailSettings), sizeof(TEmailSettings), 1},
    {11, "time", "Time", 9, 10, offsetof(TConfigRecord, time), sizeof(TTimeSettings), sizeof(TTimeSettings), 1},
    {12, "syslog", "Syslog", 10, 11, offsetof(TConfigRecord, syslog), sizeof(TSyslogSettings), sizeof(TSyslogSettings),
     1},
    {13, "events", "Timed Events", 11, 12, offsetof(TConfigRecord, events), sizeof(TConfigRecord::events),
     sizeof(TTimedEvent), kTimedEvents},
    {14, "autoPing", "Autoping", 12, 13, offsetof(TConfigRecord, autoPing), sizeof(TConfigRecord::autoPing),
     sizeof(TAutoPingEntry), kAutoPingEntries},
}};

// Section numbers that code refers to by name; kSections holds their geometry.
inline constexpr int kVersionSection = 1;
inline constexpr int kDeviceSection = 2;
inline constexpr int kOutletsSection = 3;
inline constexpr int kUsersSection = 4;
inline constexpr int kIpSection = 6;
inline constexpr int kWebSection = 7;
inline constexpr int kTelnetSection = 8;
inline constexpr int kSnmpSection = 9;
inline constexpr int kEmailSection = 10;
inline constexpr int kTimeSection = 11;
inline constexpr int kEventsSection = 13;
inline constexpr int kAutoPingSection = 14;
inline constexpr int kGroupsSection = 5;
inline constexpr int kSyslogSection = 12;
static_assert(kSections[kVersionSection - 1].key == "version" && kSections[kDeviceSection - 1].key == "device" &&
              kSections[kOutletsSection - 1].key == "outlets" && kSections[kUsersSection - 1].key == "users" &&
              kSections[kIpSection - 1].key == "ip" && kSections[kWebSection - 1].key == "web" &&
              kSections[kTelnetSection - 1].key == "telnet" && kSections[kSnmpSection - 1].key == "snmp" &&
              kSections[kEmailSection - 1].key == "email" && kSections[kTimeSection - 1].key == "time" &&
              kSections[kEventsSection - 1].key == "events" && kSections[kAutoPingSection - 1].key == "autoPing" &&
              kSections[kGroupsSection - 1].key == "groups" && kSections[kSyslogSection - 1].key == "syslog");

constexpr bool sectionsTile()
{
    std::size_t at = sizeof(TConfigRecord::fileVersion);
    for (const auto& s : kSections) {
        if (s.offset != at || s.size != s.elementSize * static_cast<std::size_t>(s.elementCount))
            return false;
        at += s.size;
    }
    return at == kConfigRecordSize;
}
static_assert(sectionsTile(), "the sections follow each other without gaps up to the record's end");

// The section with the given number (1..14), or nothing.
constexpr const SectionInfo* sectionByNumber(int number)
{
    return number >= 1 && number <= static_cast<int>(kSections.size()) ? &kSections[number - 1] : nullptr;
}

// The section's name as the upload dialog's box and every message that names a section give it ("Web Server"); empty
// for a number outside 1..14.
constexpr std::string_view sectionTitle(int number)
{
    const SectionInfo* s = sectionByNumber(number);
    return s ? s->title : std::string_view();
}

// The thirteen setting pages, in index order, and the upload dialog's thirteen boxes. kSections says which section
// each page edits and which box stands for it; these look-ups are the only way between the three numbers.
inline constexpr int kPageCount = 13;
inline constexpr int kUploadBoxes = 13;
// The section setting page `page` edits (page 0: the Device section); 0 for no page.
constexpr int sectionOfPage(int page)
{
    for (const SectionInfo& s : kSections)
        if (s.page >= 0 && s.page == page)
            return s.number;
    return 0;
}
// The setting page that edits section number; -1 for none.
constexpr int pageOfSection(int number)
{
    const SectionInfo* s = sectionByNumber(number);
    return s ? s->page : -1;
}
// The section upload box `box` sends (box 1: the Device section); 0 for no box.
constexpr int sectionOfUploadBox(int box)
{
    for (const SectionInfo& s : kSections)
        if (s.uploadBox > 0 && s.uploadBox == box)
            return s.number;
    return 0;
}
// The upload box of section number; 0 for none.
constexpr int uploadBoxOfSection(int number)
{
    const SectionInfo* s = sectionByNumber(number);
    return s ? s->uploadBox : 0;
}

// Every page and every box stands for exactly one section, and both follow the sections' order.
constexpr bool pagesAndBoxesFollowSections()
{
    int page = 0;
    int box = 1;
    for (const SectionInfo& s : kSections) {
        if (s.page < 0 && s.uploadBox == 0)
            continue;
        if (s.page != page++ || s.uploadBox != box++)
            return false;
    }
    return page == kPageCount && box == kUploadBoxes + 1;
}
static_assert(pagesAndBoxesFollowSections());

// Case-insensitive look-up by key ("device") or upload-box title ("Web Server").
const SectionInfo* sectionByName(std::string_view name);

// The bytes of one section, or of element i of it.
inline std::span<std::uint8_t> sectionBytes(TConfigRecord& r, const SectionInfo& s)
{
    return recordBytes(r).subspan(s.offset, s.size);
}
inline std::span<const std::uint8_t> sectionBytes(const TConfigRecord& r, const SectionInfo& s)
{
    return recordBytes(r).subspan(s.offset, s.size);
}
inline std::span<std::uint8_t> elementBytes(TConfigRecord& r, const SectionInfo& s, int i)
{
    return sectionBytes(r, s).subspan(s.elementSize * static_cast<std::size_t>(i), s.elementSize);
}

// True when the section holds the same bytes in both records.
bool sectionEquals(const TConfigRecord& a, const TConfigRecord& b, const SectionInfo& s);

// A text array inside one element of a section: its offset from the element's start and its size.
struct TextFieldPlace {
    std::size_t offset;
    std::size_t size;
};
// The text arrays of one element of the section with this number (empty for sections without texts).
std::span<const TextFieldPlace> textFieldsOf(int section);
// True when the section says the same in both records: the same bytes, except that a text array counts as its text
// up to its terminator (the bytes after it carry no meaning, and a file or a unit may hold anything there). This is
// the page-mark test: typing a page's old text back leaves the page as it was.
bool sectionSame(const TConfigRecord& a, const TConfigRecord& b, const SectionInfo& s);

} // namespace relvo
