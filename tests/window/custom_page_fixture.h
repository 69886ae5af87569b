// The main window as the program creates it, without the other two windows
// (so no connection attempt runs), with a custom page chosen by a click on
// its tab and the handlers that ran recorded.
#pragma once

#include "program_fixture.h"

#include "recipes/recipe_records.h"

#include <QLocale>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

class CustomPageTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        pultara::app::SetHandlerObserver([this](const char *name) { handlers.emplace_back(name); });
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        QLocale::setDefault(QLocale::c());
    }

    void CreateMainWindow()
    {
        Application->Initialize();
        Application->CreateForm(Form1);
        ASSERT_NE(Form1, nullptr);
        grid = Form1->CustomRecipe0Grid;
        handlers.clear();
    }

    // Chooses a page as the user does, by a click on its tab.
    static void ClickTab(int index)
    {
        QTabBar *tabs = Form1->MainPageControl->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        ASSERT_EQ(Form1->MainPageControl->ActivePageIndex(), index);
    }

    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < grid->RowCount(); ++row)
            texts.push_back(grid->Cells(column, row).toStdString());
        return texts;
    }

    static pultara::RecipeStep Step(int recipe, int slot)
    {
        return pultara::GetRecipeStep(Form1->Records.RecipeBlock, recipe, slot);
    }

    // Replaces the steps of `recipe` from slot 0 on (the end step included
    // when given).
    static void SetSteps(int recipe, const std::vector<pultara::RecipeStep> &steps)
    {
        for (std::size_t i = 0; i < steps.size(); ++i)
            pultara::SetRecipeStep(Form1->Records.RecipeBlock, recipe, int(i), steps[i]);
    }

    int Count(const char *handler) const { return int(std::count(handlers.begin(), handlers.end(), handler)); }

    TAdvStringGrid *grid = nullptr;
    std::vector<std::string> handlers;
};
