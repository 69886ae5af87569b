// The step grid on the custom pages: the rows of the recipe shown, in the
// interface language and the user's decimal separator, and the tab captions
// with the recipes' names.
#include "custom_page_fixture.h"

#include <cstring>

namespace {

using pultara::RecipeStep;

const std::vector<std::string> MorningRussian = {
    "Нагрев, мощность 50%, до температуры 50 град \u0421 .",
    "Нагрев, мощность 40%, до температуры 60 град \u0421 .",
    "Нагрев, мощность 30%, до температуры 90 град \u0421 .",
    "Нагрев, мощность 20%, до температуры 94 град \u0421 , продолжительность 120,00 сек.",
    "Датчик пенки включить, после срабатывания перейти на шаг 7",
    "Нагрев, мощность 70%, продолжительность 6,00 сек.",
    "Пауза 2 сек.",
    "Нагрев, мощность 100%, продолжительность 0,78 сек.",
    "Пауза 2 сек.",
    "Нагрев, мощность 100%, продолжительность 0,78 сек.",
    "Пауза 2 сек.",
    "Нагрев, мощность 100%, продолжительность 0,78 сек.",
    "Включить сигнал - 4 раз по 4",
};

TEST_F(CustomPageTest, TheFirstCustomPageShowsMorningNumberedInRussianWithTheUsersComma)
{
    // German is neither interface language, so the comma in the rows can come only from the user's
    // locale and not from the Russian texts.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CreateMainWindow();
    EXPECT_EQ(grid->RowCount(), 0) << "no steps before a custom page is shown";
    ClickTab(1);
    ASSERT_EQ(grid->RowCount(), 13);
    EXPECT_EQ(Column(1), MorningRussian);
    EXPECT_EQ(Column(0).front(), "1");
    EXPECT_EQ(Column(0).back(), "13");
    // The hidden columns carry the raw step beside its text: 94 degrees, power 20, and 120 s * 64
    // = 7680 ticks.
    EXPECT_EQ(Column(2)[3], "94");
    EXPECT_EQ(Column(3)[3], "20");
    EXPECT_EQ(Column(4)[3], "7680");
    EXPECT_TRUE(grid->ReadOnly(1, 0));
    for (int col = 2; col <= 5; ++col)
        EXPECT_TRUE(grid->IsHiddenColumn(col)) << col;
    EXPECT_EQ(Count("CustomRecipe0GridSelectCell"), 0) << "rebuilding selects nothing";
}

TEST_F(CustomPageTest, EnglishTextsWithAPointAndTheRecordOfTheTabShown)
{
    CreateMainWindow();
    // The language is set before the tab is clicked because the rows take it when they are built.
    Form1->UiLanguage = 2;
    ClickTab(4); // COCOA
    EXPECT_EQ(Column(1), (std::vector<std::string>{
                             "Heating, power 100%, to temperature 70 deg \u0421 .",
                             "Heating, power 30%, to temperature 93 deg \u0421 .",
                             "Heating, power 20%, to temperature 96 deg \u0421 , duration 60.00 sec.",
                             "Heating, power 70%, duration 6.00 sec.",
                             "Enable signal - 4 times in 4",
                         }));
    // The texts follow the language at the moment the rows are built.
    Form1->UiLanguage = 1;
    ClickTab(3);
    EXPECT_EQ(grid->Cells(1, 0).toStdString(), "Нагрев, мощность 40%, до температуры 88 град \u0421 .");
    // Page 5 has no record of its own here: it keeps record 2, which tab 3 has just selected.
    ClickTab(5); // the manual page shows the same record again
    EXPECT_EQ(Form1->CurrentCustomRecipe, 2);
    EXPECT_EQ(grid->RowCount(), 12);
}

TEST_F(CustomPageTest, CaptionsCarryTheNamesCutAtTheFirstNulOrAllSixteenBytes)
{
    CreateMainWindow();
    // Copies raw bytes over the start of the record, where the name lies. The size is passed
    // because the literals contain NULs; above 16 it would run past the name.
    auto setName = [](int recipe, const char *bytes, std::size_t size) {
        std::memcpy(&Form1->Records.RecipeBlock[pultara::RecipeRecordOffset(recipe)], bytes, size);
    };
    setName(0, "MORNING\0xyz\0\0\0\0\0", 16);
    setName(1, "ABCDEFGHIJKLMNOP", 16); // no NUL
    // The fifth byte matters: the record was named GREEK, and without the NUL its K would still
    // follow the four new letters.
    setName(2, "\xCA\xEE\xF4\xE5\0", 5); // "Кофе" in Windows-1251
    setName(3, "\0ABC", 4);
    ClickTab(2);
    EXPECT_EQ(Form1->CustomTabSheet0->Caption(), QStringLiteral("(4) MORNING"));
    EXPECT_EQ(Form1->CustomTabSheet1->Caption(), QStringLiteral("(5) ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(Form1->CustomTabSheet2->Caption(), QStringLiteral("(6) Кофе"));
    EXPECT_EQ(Form1->CustomTabSheet3->Caption(), QStringLiteral("(7) "));
}

TEST_F(CustomPageTest, ARecipeOfTwentyEightStepsShowsWholeAndAnEmptyOneShowsNoRows)
{
    CreateMainWindow();
    std::vector<RecipeStep> steps;
    // Fills every slot, leaving no room for an end step, so the row count has to stop at the slot
    // limit.
    for (int i = 0; i < pultara::RecipeStepSlots; ++i)
        steps.push_back({std::uint16_t(i), 10, 64});
    SetSteps(1, steps);
    SetSteps(2, {{pultara::CodeEnd, 0, 0}});
    ClickTab(2);
    EXPECT_EQ(grid->RowCount(), 28);
    EXPECT_EQ(grid->Cells(0, 27), QStringLiteral("28"));
    // Coming from 28 rows, this also shows that the rows of the previous recipe are removed.
    ClickTab(3);
    EXPECT_EQ(grid->RowCount(), 0);
    EXPECT_EQ(Form1->CustomTabSheet2->Caption(), QStringLiteral("(6) GREEK"));
}

} // namespace
