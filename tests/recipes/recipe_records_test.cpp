/*
 * Pins down the raw layout of the custom recipe block and the Windows-1251 conversion of text. The
 * block holds four records of 240 bytes, each a 16-byte name followed by 28 steps of 8 bytes. The
 * tests write through the record functions and compare single bytes, or plant bytes and read them
 * back decoded, so matching mistakes in a reader and a writer cannot cancel out. Each test builds
 * its own data, so their order does not matter.
 */
#include "recipes/cp1251.h"
#include "recipes/recipe_records.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace pultara {
namespace {

// Two hex digits make one byte, and record k starts at byte 240 * k: digits 2 and 3 of records[1]
// land in block[241]. A string may stop early because the block starts zeroed, but one over 480
// digits would run into the next record.
RecipeBytes FromHex(const std::string (&records)[4])
{
    RecipeBytes block{};
    for (int k = 0; k < 4; ++k)
        for (std::size_t i = 0; i + 1 < records[k].size(); i += 2)
            block[240 * k + i / 2] = static_cast<std::uint8_t>(std::stoi(records[k].substr(i, 2), nullptr, 16));
    return block;
}

TEST(CustomRecipes, DefaultBlockByteForByte)
{
    // Each record's bytes up to the end step; everything after is zero.
    const std::string records[4] = {
        "4d4f524e494e4700000000000000000032003200000000003c002800000000005a001e00000000005e001400001e0000"
        "710000000700000000004600800100007500000080000000000064003200000075000000800000000000640032000000"
        "7500000080000000000064003200000070000400040000006e00000000000000",
        "464153540000000000000000000000003c0064000000000055004600000000005e001e00000000007100000006000000"
        "000046008001000075000000800000000000640032000000750000008000000000006400320000007500000080000000"
        "000064003200000070000400040000006e00000000000000",
        "475245454b000000000000000000000058002800000000005e001e00000000005e00140000e100007100000006000000"
        "000046008001000075000000800000000000640032000000750000008000000000006400320000007500000080000000"
        "000064003200000070000400040000006e00000000000000",
        "434f434f41000000000000000000000046006400000000005d001e000000000060001400000f00000000460080010000"
        "70000400040000006e00000000000000",
    };
    RecipeBytes block{};
    LoadDefaultCustomRecipes(block);
    EXPECT_EQ(block, FromHex(records));

    EXPECT_EQ(RecipeNameText(block, 0), "MORNING");
    // The end step (code 0x6E) is not counted: here it sits in slot 13, after steps 0 to 12.
    EXPECT_EQ(RecipeStepCount(block, 0), 13);
    EXPECT_EQ(RecipeStepCount(block, 1), 12);
    EXPECT_EQ(RecipeStepCount(block, 2), 12);
    EXPECT_EQ(RecipeStepCount(block, 3), 5);
    // The bytes 5e00 1400 00e10000 read low byte first: 0x5E = 94, 0x14 = 20, 0xE100 = 57600.
    EXPECT_EQ(GetRecipeStep(block, 2, 2), (RecipeStep{94, 20, 57600}));
}

TEST(CustomRecipes, LoaderWritesNothingBeyondNamesAndSteps)
{
    RecipeBytes block;
    // A nonzero fill exposes stray writes of zero, which a zeroed block would hide.
    block.fill(0xAB);
    LoadDefaultCustomRecipes(block);
    EXPECT_EQ(block[7], 0);     // "MORNING" terminator
    EXPECT_EQ(block[8], 0xAB);  // the rest of the name untouched
    // Slot 13 holds the end step, so slot 14 is the first one the loader must leave alone.
    EXPECT_EQ(block[RecipeStepOffset(0, 14)], 0xAB);
    EXPECT_EQ(block[RecipeStepOffset(3, 5)], 0x6E);
    EXPECT_EQ(block[RecipeStepOffset(3, 6)], 0xAB);
}

TEST(CustomRecipes, StepsAreLittleEndianAndIndexesChecked)
{
    RecipeBytes block{};
    SetRecipeStep(block, 1, 27, {0x1234, 0xABCD, 0x89ABCDEF});
    // The last slot starts at 472 and ends at 480, exactly where recipe 2 begins.
    const std::size_t at = 240 + 16 + 27 * 8;
    EXPECT_EQ(block[at], 0x34);
    EXPECT_EQ(block[at + 3], 0xAB);
    EXPECT_EQ(block[at + 4], 0xEF);
    EXPECT_EQ(block[at + 7], 0x89);
    EXPECT_EQ(at + 8, 480u);
    // Code 0 does not end a recipe, so without an end step the count runs through all 28 slots.
    EXPECT_EQ(RecipeStepCount(block, 1), 28);
    EXPECT_THROW(GetRecipeStep(block, 0, 28), std::out_of_range);
    EXPECT_THROW(GetRecipeStep(block, 4, 0), std::out_of_range);
    EXPECT_THROW(SetRecipeStep(block, -1, 0, {}), std::out_of_range);
}

TEST(CustomRecipes, NamesAreWindows1251UpToTheFirstZero)
{
    RecipeBytes block{};
    // "Кофе" in Windows-1251, then a 0 byte and garbage.
    const std::uint8_t name[16] = {0xCA, 0xEE, 0xF4, 0xE5, 0, 'X', 'Y'};
    std::copy(name, name + 16, block.begin() + 240);
    EXPECT_EQ(RecipeNameText(block, 1), "\xD0\x9A\xD0\xBE\xD1\x84\xD0\xB5");
    // Sixteen bytes without a terminator are shown whole.
    for (int i = 0; i < 16; ++i)
        block[480 + i] = static_cast<std::uint8_t>('A' + i);
    EXPECT_EQ(RecipeNameText(block, 2), "ABCDEFGHIJKLMNOP");
}

TEST(CustomRecipes, RenameWritesFifteenBytesAndNoStrayLetterOfTheOldName)
{
    RecipeBytes block{};
    for (int i = 0; i < 16; ++i)
        block[i] = static_cast<std::uint8_t>('A' + i); // a 16-byte name without NUL
    // The three Cyrillic letters take six UTF-8 bytes but three here, leaving room for twelve more
    // characters. Byte 15 must become zero, or the old 'P' would show as a sixteenth letter.
    RenameRecipe(block, 0, "\xD0\xA7\xD0\xB0\xD0\xB9 tea with a long name"); // "Чай tea..."
    EXPECT_EQ(block[0], 0xD7);
    EXPECT_EQ(block[13], 'a');
    EXPECT_EQ(block[15], 0);
    EXPECT_EQ(RecipeNameText(block, 0), "\xD0\xA7\xD0\xB0\xD0\xB9 tea with a ");
    // A shorter name ends in its own zero bytes; byte 15 is not written.
    block[15] = 'Z';
    RenameRecipe(block, 0, "ab");
    EXPECT_EQ(RecipeNameText(block, 0), "ab");
    // This byte held a space from the longer name, so the zero shows that padding reaches byte 14.
    EXPECT_EQ(block[14], 0);
    EXPECT_EQ(block[15], 'Z');
}

TEST(CustomRecipes, NameFromFileName)
{
    // The name ends at the first dot, not the last, and a file name without a dot gives an empty
    // name.
    const std::pair<const char *, const char *> cases[] = {
        {"MORNING.csv", "MORNING"},
        {"two.dots.csv", "two"},
        {".csv", ""},
        {"no extension", ""},
        {"\xD0\xA7\xD0\xB0\xD0\xB9.csv", "\xD0\xA7\xD0\xB0\xD0\xB9"}, // "Чай"
        {"\xE8\x8C\xB6 tea.csv", "? tea"},                                // a character Windows-1251 lacks
    };
    for (const auto &[fileName, name] : cases)
        EXPECT_EQ(RecipeNameFromFileName(fileName), name) << fileName;
}

TEST(Cp1251, EveryByteSurvivesARoundTrip)
{
    for (int b = 0; b < 256; ++b) {
        const std::uint8_t byte = static_cast<std::uint8_t>(b);
        const std::string utf8 = Cp1251ToUtf8(&byte, 1);
        // Starts false so that the check passes only if the conversion sets it.
        bool lossless = false;
        const auto back = Utf8ToCp1251(utf8, '?', &lossless);
        // A replaced character would also come back as a byte, so the flag tells a real '?' (0x3F)
        // from a substitute.
        ASSERT_TRUE(lossless) << b;
        ASSERT_EQ(back, std::vector<std::uint8_t>{byte}) << b;
    }
    // 0xC0 to 0xFF map in one run to U+0410 to U+044F; the codes checked after them lie outside
    // that run.
    EXPECT_EQ(Cp1251ToUnicode(0xC0), U'\u0410');
    EXPECT_EQ(Cp1251ToUnicode(0xFF), U'\u044F');
    EXPECT_EQ(Cp1251ToUnicode(0xA8), U'\u0401');
    EXPECT_EQ(Cp1251ToUnicode(0xB9), U'\u2116');
    EXPECT_EQ(Cp1251ToUnicode(0x88), U'\u20AC');
}

TEST(Cp1251, UnmappableAndMalformedTextIsReplaced)
{
    bool lossless = true;
    // "a", CJK U+4E2D, a lone continuation byte, a truncated sequence.
    const auto bytes = Utf8ToCp1251("a\xE4\xB8\xAD\x80\xD0", '?', &lossless);
    EXPECT_FALSE(lossless);
    // The three-byte CJK character gives one '?', and the two broken bytes give one each.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'a', '?', '?', '?'}));
    // Overlong encodings are not characters.
    EXPECT_EQ(Utf8ToCp1251("\xC0\xAF"), (std::vector<std::uint8_t>{'?', '?'}));
}

} // namespace
} // namespace pultara
