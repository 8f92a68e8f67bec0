#include "model/config_sections.h"

#include <algorithm>
#include <cctype>

namespace relvo {

namespace {
bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace

const SectionInfo* sectionByName(std::string_view name)
{
    for (const auto& s : kSections)
        if (sameIgnoringCase(s.key, name) || sameIgnoringCase(s.title, name))
            return &s;
    return nullptr;
}

bool sectionEquals(const TConfigRecord& a, const TConfigRecord& b, const SectionInfo& s)
{
    const auto x = sectionBytes(a, s);
    const auto y = sectionBytes(b, s);
    return std::equal(x.begin(), x.end(), y.begin());
}

} // namespace relvo
