#pragma once
// The catalogue of Relvo models that File > New offers: the identity a new configuration takes from its model
// (name, rated current, measured inlets, modem), keyed by the number of the "New" submenu item.

#include <array>
#include <cstdint>
#include <string_view>

namespace relvo {

struct CatalogueEntry {
    int key;
    std::string_view modelName; // becomes deviceName
    float currentRating;        // amperes; also the new high current alarms
    std::uint8_t inletCount;
    std::uint8_t hasModem;
};

// Entry 12 really is spelled with a lower-case "t": units report it so.
inline constexpr std::array<CatalogueEntry, 16> kCatalogue{{
    {0, "KM-PR15", 15.0f, 1, 0},
    {1, "KM-PR15-M", 15.0f, 1, 1},
    {2, "KM-PR20", 20.0f, 1, 0},
    {3, "KM-PR20-M", 20.0f, 1, 1},
    {4, "zBX-R20", 20.0f, 1, 0},
    {5, "zBX-R20-M", 20.0f, 1, 1},
    {6, "zBX-2R20", 20.0f, 2, 0},
    {7, "zBX-2R20-M", 20.0f, 2, 1},
    {8, "zBX-T10", 15.0f, 1, 0},
    {9, "zBX-T10-M", 15.0f, 1, 1},
    {10, "zBX-2T10", 15.0f, 2, 0},
    {11, "zBX-2T10-M", 15.0f, 2, 1},
    {12, "zBX-t20", 20.0f, 1, 0},
    {13, "zBX-T20-M", 20.0f, 1, 1},
    {14, "zBX-2T20", 20.0f, 2, 0},
    {15, "zBX-2T20-M", 20.0f, 2, 1},
}};

// Only the first four models have an item in the window's File > New submenu.
inline constexpr int kMenuCatalogueEntries = 4;

// The entry with the given key (0..15), or nullptr.
const CatalogueEntry* catalogueEntry(int key);

// The entry whose model name is exactly the given name; failing that, the one that matches ignoring case.
const CatalogueEntry* catalogueEntryByName(std::string_view name);

} // namespace relvo
