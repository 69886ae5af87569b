// The four custom recipes as the appliance keeps them: a 960-byte image of
// four 240-byte records (16-byte Windows-1251 name, 28 steps of 8 bytes),
// little-endian, and the four recipes the program starts with.
#pragma once

#include "protocol/device_records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pultara {

// Step codes above 100 (a heating step carries its target 0..100 instead).
constexpr std::uint16_t CodeEnd = 0x6E;
constexpr std::uint16_t CodeSignal = 0x70;
constexpr std::uint16_t CodeCremaOn = 0x71;
constexpr std::uint16_t CodeCremaOff = 0x72;
constexpr std::uint16_t CodePause = 0x75;

constexpr int CustomRecipeCount = 4;
constexpr std::size_t CustomRecipeRecordSize = 240;
constexpr std::size_t RecipeNameSize = 16;
constexpr std::size_t RecipeStepSize = 8;
constexpr int RecipeStepSlots = 28;
// The program's editors keep at most this many steps, then the end step.
constexpr int MaxEditorSteps = 27;
// The longest step duration the step editor allows: 360000 s in ticks.
constexpr std::uint32_t MaxEditorStepDuration = 23040000;

static_assert(CustomRecipeRecordSize * CustomRecipeCount == RecipeBlockSize);
static_assert(RecipeNameSize + RecipeStepSize * RecipeStepSlots == CustomRecipeRecordSize);

struct RecipeStep {
    std::uint16_t StepCode = 0;
    std::uint16_t StepParam = 0;
    std::uint32_t StepValue = 0;
    bool operator==(const RecipeStep &o) const
    {
        return StepCode == o.StepCode && StepParam == o.StepParam && StepValue == o.StepValue;
    }
};

// Byte offsets in RecipeBlock.
constexpr std::size_t RecipeRecordOffset(int recipe) { return CustomRecipeRecordSize * std::size_t(recipe); }
constexpr std::size_t RecipeStepOffset(int recipe, int slot)
{
    return RecipeRecordOffset(recipe) + RecipeNameSize + RecipeStepSize * std::size_t(slot);
}

// Step `slot` (0..27) of record `recipe` (0..3); out-of-range indexes throw
// std::out_of_range.
RecipeStep GetRecipeStep(const RecipeBytes &block, int recipe, int slot);
void SetRecipeStep(RecipeBytes &block, int recipe, int slot, const RecipeStep &step);

// Number of steps before the end step (28 when no slot holds one).
int RecipeStepCount(const RecipeBytes &block, int recipe);

// The name's bytes up to the first 0 byte (all 16 when there is none).
std::string RecipeNameBytes(const RecipeBytes &block, int recipe);
// The same as UTF-8 text (Windows-1251 converted by table).
std::string RecipeNameText(const RecipeBytes &block, int recipe);

// Writes a name as the rename after a file save or load does: at most 15
// Windows-1251 bytes (characters without one become '?'), zero-filled up to
// byte 14. Byte 15 is cleared when the name fills all 15 bytes (so no letter
// of an older 16-byte name shows after it), otherwise left as it was.
void RenameRecipe(RecipeBytes &block, int recipe, std::string_view utf8Name);

// The name a recipe takes from a file's name (without its folder, UTF-8):
// the name in Windows-1251 (characters without a byte become '?'), then only
// what stands before its first '.' (empty when it has none or begins with
// one); as UTF-8 again: "two.dots.csv" -> "two", "茶.csv" -> "?".
std::string RecipeNameFromFileName(std::string_view fileName);

// Writes the four default recipes ("MORNING", "FAST", "GREEK", "COCOA"):
// each name with its terminating 0 byte and the steps up to and including the
// end step, nothing else.
void LoadDefaultCustomRecipes(RecipeBytes &block);

} // namespace pultara
