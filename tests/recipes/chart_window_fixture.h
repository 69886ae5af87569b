// The two recipe charts on a shown window, laid out and styled as on the main
// window, with their series collected in a RecipeChartSet.
#pragma once

#include "recipes/window/recipe_charts.h"

#include <QTest>
#include <qcustomplot.h>
#include <QWidget>

#include <gtest/gtest.h>

namespace pultara {

class ChartWindowTest : public ::testing::Test {
protected:
    // Builds and shows the window; call from SetUp.
    void BuildCharts()
    {
        window.resize(600, 600);
        traditionChart = new TChart(&window);
        customChart = new TChart(&window);
        traditionChart->setGeometry(16, 25, 545, 237);
        customChart->setGeometry(16, 300, 545, 237);
        set.TraditionChart = traditionChart;
        set.Tradition_Recipe_Power_Series = traditionChart->AddSeries();
        set.Tradition_Recipe_Temperature_Series = traditionChart->AddSeries();
        set.CustomChart = customChart;
        set.Recipe_1_Power_Series = customChart->AddSeries();
        set.Recipe_1_Temperature_Series = customChart->AddSeries();
        SetUpRecipeChart(*traditionChart, *set.Tradition_Recipe_Power_Series, *set.Tradition_Recipe_Temperature_Series,
                         Language);
        SetUpRecipeChart(*customChart, *set.Recipe_1_Power_Series, *set.Recipe_1_Temperature_Series, Language);
    }

    void ShowWindow()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The window's language at start (Russian).
    static constexpr int Language = 1;
    QWidget window;
    TChart *traditionChart = nullptr;
    TChart *customChart = nullptr;
    RecipeChartSet set;
};

} // namespace pultara
