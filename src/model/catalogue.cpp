/*
 * Finds catalogue entries by key through direct indexing, or by model name, where an exact match
 * beats one found by ignoring case.
 */
#include "model/catalogue.h"

#include "model/text_field.h"

#include <algorithm>

namespace relvo {

// This check runs at compile time, so an entry out of place fails the build, and catalogueEntry
// can index by key without searching.
static_assert(std::all_of(kCatalogue.begin(), kCatalogue.end(),
                          [](const CatalogueEntry& e) {
                              return kCatalogue[static_cast<std::size_t>(e.key)].key == e.key;
                          }),
              "an entry's key is its position");

const CatalogueEntry* catalogueEntry(int key)
{
    if (key < 0 || key >= static_cast<int>(kCatalogue.size()))
        return nullptr;
    return &kCatalogue[static_cast<std::size_t>(key)];
}

const CatalogueEntry* catalogueEntryByName(std::string_view name)
{
    for (const auto& e : kCatalogue)
        if (e.modelName == name)
            return &e;
    for (const auto& e : kCatalogue)
        if (equalsIgnoringCase(e.modelName, name))
            return &e;
    return nullptr;
}

} // namespace relvo
