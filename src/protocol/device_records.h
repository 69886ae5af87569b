// The appliance's two records as the program keeps them: the traditional
// settings (28 bytes) and the image of the four custom recipes (960 bytes),
// together with the flags that say whether the user changed them since the
// appliance last confirmed them. The exchange engine fills and sends these
// bytes; the recipe editors read and write their fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pultara {

constexpr std::size_t SettingsBlockSize = 28;
constexpr std::size_t RecipeBlockSize = 960;

using SettingsBytes = std::array<std::uint8_t, SettingsBlockSize>;
using RecipeBytes = std::array<std::uint8_t, RecipeBlockSize>;

struct DeviceRecords {
    SettingsBytes SettingsBlock{};
    RecipeBytes RecipeBlock{};
    bool TraditionalModified = false;
    bool CustomModified = false;
};

} // namespace pultara
