/*
 * Reads and writes custom recipes directly in the device's byte block, where each recipe has a
 * zero-ended Windows-1251 name and a fixed number of step slots. Steps go through GetRecipeStep
 * and SetRecipeStep, which check both indexes before touching the block, and a step with CodeEnd
 * closes a recipe early. Names are converted to and from UTF-8 at this boundary.
 */
#include "recipes/recipe_records.h"

#include "recipes/cp1251.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

namespace pultara {

namespace {

void CheckRecipe(int recipe)
{
    if (recipe < 0 || recipe >= CustomRecipeCount)
        throw std::out_of_range("custom recipe index");
}

void CheckSlot(int slot)
{
    if (slot < 0 || slot >= RecipeStepSlots)
        throw std::out_of_range("recipe step slot");
}

// The step lists refer to arrays that live only as long as the object initialized with them, so
// the table of these is static.
struct DefaultRecipe {
    const char *name;
    std::initializer_list<RecipeStep> steps;
};

} // namespace

RecipeStep GetRecipeStep(const RecipeBytes &block, int recipe, int slot)
{
    CheckRecipe(recipe);
    CheckSlot(slot);
    const std::uint8_t *p = block.data() + RecipeStepOffset(recipe, slot);
    RecipeStep step;
    step.StepCode = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    step.StepParam = static_cast<std::uint16_t>(p[2] | (p[3] << 8));
    // Low byte first, so 00 1E 00 00 reads as 7680. Each byte is made unsigned 32-bit before
    // shifting, as the top one could otherwise reach the sign bit of an int.
    step.StepValue = std::uint32_t(p[4]) | (std::uint32_t(p[5]) << 8) | (std::uint32_t(p[6]) << 16) |
                     (std::uint32_t(p[7]) << 24);
    return step;
}

void SetRecipeStep(RecipeBytes &block, int recipe, int slot, const RecipeStep &step)
{
    CheckRecipe(recipe);
    CheckSlot(slot);
    std::uint8_t *p = block.data() + RecipeStepOffset(recipe, slot);
    p[0] = static_cast<std::uint8_t>(step.StepCode);
    p[1] = static_cast<std::uint8_t>(step.StepCode >> 8);
    p[2] = static_cast<std::uint8_t>(step.StepParam);
    p[3] = static_cast<std::uint8_t>(step.StepParam >> 8);
    for (int i = 0; i < 4; ++i)
        p[4 + i] = static_cast<std::uint8_t>(step.StepValue >> (8 * i));
}

// The slot of the first end step equals the number of steps before it: 12 for the default FAST
// recipe. Without an end step all slots count.
int RecipeStepCount(const RecipeBytes &block, int recipe)
{
    for (int slot = 0; slot < RecipeStepSlots; ++slot)
        if (GetRecipeStep(block, recipe, slot).StepCode == CodeEnd)
            return slot;
    return RecipeStepSlots;
}

std::string RecipeNameBytes(const RecipeBytes &block, int recipe)
{
    CheckRecipe(recipe);
    const auto *begin = block.data() + RecipeRecordOffset(recipe);
    // With no zero in the field, find returns its end and the name takes the full field, never
    // reading on into the steps.
    const auto *end = std::find(begin, begin + RecipeNameSize, std::uint8_t(0));
    return std::string(begin, end);
}

std::string RecipeNameText(const RecipeBytes &block, int recipe)
{
    const std::string bytes = RecipeNameBytes(block, recipe);
    return Cp1251ToUtf8(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
}

void RenameRecipe(RecipeBytes &block, int recipe, std::string_view utf8Name)
{
    CheckRecipe(recipe);
    std::vector<std::uint8_t> bytes = Utf8ToCp1251(utf8Name);
    // Cut after the conversion, when each character is one byte, so none is split: 20 Cyrillic
    // letters keep their first 15. The min keeps a shorter name from growing.
    bytes.resize(std::min<std::size_t>(bytes.size(), RecipeNameSize - 1));
    std::uint8_t *name = block.data() + RecipeRecordOffset(recipe);
    for (std::size_t i = 0; i < RecipeNameSize - 1; ++i)
        name[i] = i < bytes.size() ? bytes[i] : 0;
    // A name that fills the 15 bytes must not run on into the old 16th one.
    if (bytes.size() == RecipeNameSize - 1)
        name[RecipeNameSize - 1] = 0;
}

std::string RecipeNameFromFileName(std::string_view fileName)
{
    const std::vector<std::uint8_t> bytes = Utf8ToCp1251(fileName);
    // The first dot ends the name, so "My.Recipe.csv" gives "My"; a name without a dot, or
    // starting with one, gives an empty text.
    const auto dot = std::find(bytes.begin(), bytes.end(), std::uint8_t('.'));
    if (dot == bytes.end())
        return std::string();
    return Cp1251ToUtf8(bytes.data(), std::size_t(dot - bytes.begin()));
}

void LoadDefaultCustomRecipes(RecipeBytes &block)
{
    static const DefaultRecipe Defaults[CustomRecipeCount] = {
        {"MORNING",
         {{50, 50, 0}, {60, 40, 0}, {90, 30, 0}, {94, 20, 7680}, {CodeCremaOn, 0, 7}, {0, 70, 384},
          {CodePause, 0, 128}, {0, 100, 50}, {CodePause, 0, 128}, {0, 100, 50}, {CodePause, 0, 128},
          {0, 100, 50}, {CodeSignal, 4, 4}, {CodeEnd, 0, 0}}},
        {"FAST",
         {{60, 100, 0}, {85, 70, 0}, {94, 30, 0}, {CodeCremaOn, 0, 6}, {0, 70, 384}, {CodePause, 0, 128},
          {0, 100, 50}, {CodePause, 0, 128}, {0, 100, 50}, {CodePause, 0, 128}, {0, 100, 50},
          {CodeSignal, 4, 4}, {CodeEnd, 0, 0}}},
        {"GREEK",
         {{88, 40, 0}, {94, 30, 0}, {94, 20, 57600}, {CodeCremaOn, 0, 6}, {0, 70, 384}, {CodePause, 0, 128},
          {0, 100, 50}, {CodePause, 0, 128}, {0, 100, 50}, {CodePause, 0, 128}, {0, 100, 50},
          {CodeSignal, 4, 4}, {CodeEnd, 0, 0}}},
        {"COCOA",
         {{70, 100, 0}, {93, 30, 0}, {96, 20, 3840}, {0, 70, 384}, {CodeSignal, 4, 4}, {CodeEnd, 0, 0}}},
    };
    // Writes only the name with its zero and the listed steps. COCOA fills slots 0 to 5, and the
    // block's bytes after its end step stay as they were, which RecipeStepCount does not reach.
    for (int k = 0; k < CustomRecipeCount; ++k) {
        const std::string_view name = Defaults[k].name;
        std::uint8_t *p = block.data() + RecipeRecordOffset(k);
        std::copy(name.begin(), name.end(), p);
        p[name.size()] = 0;
        int slot = 0;
        for (const RecipeStep &step : Defaults[k].steps)
            SetRecipeStep(block, k, slot++, step);
    }
}

} // namespace pultara
