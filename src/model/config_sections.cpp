#include "model/config_sections.h"

#include "model/text_field.h"

#include <algorithm>

namespace relvo {

const SectionInfo* sectionByName(std::string_view name)
{
    for (const auto& s : kSections)
        if (equalsIgnoringCase(s.key, name) || equalsIgnoringCase(s.title, name))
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
