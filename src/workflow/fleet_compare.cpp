/*
 * Compares and merges configuration records section by section, using kSections for each section's
 * number and key. settingDifferences builds JSON views only of the sections whose bytes differ,
 * lets viewDifferences compare them, then drops the clock fields and every path outside the chosen
 * sections. sectionOfPath maps each remaining path back to its section, and sectionsOf collects
 * those numbers. withTemplateSections copies the chosen sections' bytes from a template, then puts
 * back the unit's own name, address and clock and adjusts the version block's counts.
 */
#include "workflow/fleet_compare.h"

#include "model/config_sections.h"
#include "protocol/upload_engine.h"
#include "workflow/device_list_rules.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace relvo {

namespace {

// These paths are removed from every settingDifferences result, even when their section was
// chosen.
constexpr std::array<std::string_view, 5> kSelfChanging = {"time.hour", "time.minute", "time.day", "time.month",
                                                           "time.year"};

// The counts of the version block travel with the sections whose slots they count.
constexpr std::string_view kUserCountPath = "version.userCount";
constexpr std::string_view kGroupCountPath = "version.groupCount";

// Compares without building a QString from the name.
bool samePath(QStringView path, std::string_view name)
{
    return path == QLatin1String(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

std::span<const std::string_view> selfChangingPaths()
{
    return kSelfChanging;
}

bool changesByItself(QStringView path)
{
    return std::ranges::any_of(kSelfChanging, [&](std::string_view p) { return samePath(path, p); });
}

// The user and group counts are checked first, because their key prefix alone ("version") would
// give the version section.
int sectionOfPath(QStringView path)
{
    if (samePath(path, kUserCountPath))
        return kUsersSection;
    if (samePath(path, kGroupCountPath))
        return kGroupsSection;
    // The key is the text before the first '.' or '[': "users[3].name" gives "users", and
    // "time.hour" gives "time".
    qsizetype end = 0;
    while (end < path.size() && path[end] != u'.' && path[end] != u'[')
        ++end;
    const QString key = path.first(end).toString();
    for (const SectionInfo& s : kSections)
        if (key == QLatin1String(s.key.data(), static_cast<qsizetype>(s.key.size())))
            return s.number;
    // 0 when the prefix matches no section's key.
    return 0;
}

std::vector<ConfigDifference> settingDifferences(const TConfigRecord& before, const TConfigRecord& after)
{
    std::vector<int> all;
    for (const SectionInfo& s : kSections)
        all.push_back(s.number);
    return settingDifferences(before, after, all);
}

std::vector<ConfigDifference> settingDifferences(const TConfigRecord& before, const TConfigRecord& after,
                                                 std::span<const int> sections)
{
    // Each call scans the span linearly.
    const auto chosen = [&](int n) { return std::ranges::find(sections, n) != sections.end(); };
    // The view of a section is made only when its bytes say something else: thousands of units are compared, and
    // most hold what they are compared with. The counts of the version block go with Users and Groups.
    const bool counts =
        before.version.userCount != after.version.userCount || before.version.groupCount != after.version.groupCount;
    QJsonObject a;
    QJsonObject b;
    for (const SectionInfo& s : kSections) {
        // The version block is put into both views when the counts differ and Users or Groups is
        // chosen, even when the version section itself is not chosen. Its other fields are then
        // removed by the filter below, because they map to the version section.
        const bool carriesCounts =
            s.number == kVersionSection && counts && (chosen(kUsersSection) || chosen(kGroupsSection));
        // sectionSame is checked only for chosen sections, so a record that matches its template
        // never has a JSON view built.
        if ((chosen(s.number) && !sectionSame(before, after, s)) || carriesCounts) {
            const QString key = QLatin1String(s.key.data(), static_cast<qsizetype>(s.key.size()));
            a.insert(key, sectionJson(before, s.number));
            b.insert(key, sectionJson(after, s.number));
        }
    }
    // No chosen section differs, so viewDifferences is not called at all.
    if (a.isEmpty())
        return {};
    std::vector<ConfigDifference> out = viewDifferences(a, b);
    // This filter also removes the differences of unchosen sections that entered the views only
    // through carriesCounts.
    std::erase_if(out,
                  [&](const ConfigDifference& d) { return changesByItself(d.path) || !chosen(sectionOfPath(d.path)); });
    return out;
}

std::vector<int> sectionsOf(const std::vector<ConfigDifference>& differences)
{
    std::vector<int> sections;
    for (const ConfigDifference& d : differences)
        if (const int n = sectionOfPath(d.path); n != 0 && std::ranges::find(sections, n) == sections.end())
            sections.push_back(n);
    // Sorted by section number, whatever order the differences came in.
    std::ranges::sort(sections);
    return sections;
}

TConfigRecord withTemplateSections(const TConfigRecord& unit, const TConfigRecord& tmpl, std::span<const int> sections)
{
    TConfigRecord merged = unit;
    for (const SectionInfo& s : kSections) {
        // The version section is never copied as a whole; only its counts change, through the
        // Users and Groups cases below.
        if (s.number == kVersionSection || std::ranges::find(sections, s.number) == sections.end())
            continue;
        const auto from = sectionBytes(tmpl, s);
        // Overwrites the unit's bytes with the template's for the whole section; the cases below
        // then restore the fields that belong to the unit.
        std::ranges::copy(from, sectionBytes(merged, s).begin());
        switch (s.number) {
        case kDeviceSection:
            std::memcpy(merged.device.deviceName, unit.device.deviceName, sizeof merged.device.deviceName);
            break;
        case kUsersSection: {
            merged.version.userCount = tmpl.version.userCount;
            // What an upload sends: slots 0..userCount (the first free one too), each with its index byte.
            const int sent = std::min<int>(tmpl.version.userCount, kUserSlots - 1) + 1;
            // With userCount 3, sent is 4: slots 0 to 3 keep the template's users and slots 4
            // onward are zeroed. With a count of kUserSlots - 1 or more, sent is kUserSlots and no
            // slot is zeroed.
            for (int i = sent; i < kUserSlots; ++i)
                merged.users[i] = zeroed<TUserRecord>();
            setUserIndexBytes(merged, sent);
            break;
        }
        case kGroupsSection:
            // Unlike users, group slots are not cleared here; only the count is copied.
            merged.version.groupCount = tmpl.version.groupCount;
            break;
        case kIpSection:
            std::memcpy(merged.ip.ipAddress, unit.ip.ipAddress, sizeof merged.ip.ipAddress);
            break;
        case kTimeSection:
            merged.time.hour = unit.time.hour;
            merged.time.minute = unit.time.minute;
            merged.time.day = unit.time.day;
            merged.time.month = unit.time.month;
            merged.time.year = unit.time.year;
            break;
        default:
            break;
        }
    }
    return merged;
}

bool movesUnitAway(const TConfigRecord& config, const QString& host)
{
    const std::optional<QString> after = addressAfterRestart(config);
    // A config with no address after its restart (nullopt) never counts as moving the unit away.
    return after && *after != host;
}

} // namespace relvo
