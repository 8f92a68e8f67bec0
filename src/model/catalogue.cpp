#include "model/catalogue.h"

#include <algorithm>
#include <cctype>

namespace relvo {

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
    const auto sameIgnoringCase = [name](std::string_view model) {
        return model.size() == name.size() && std::equal(model.begin(), model.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (const auto& e : kCatalogue)
        if (sameIgnoringCase(e.modelName))
            return &e;
    return nullptr;
}

} // namespace relvo
