// The recipe pages of the main window: the recipe parts over the controls,
// the default recipes and settings shown, the two charts with zoom, show all
// and the point/row link, the traditional page's grid and track bars, the
// page change and the volume and start-temperature track bars.
#include "app/BV_pu_main.h"

#include "recipes/recipe_records.h"
#include "recipes/window/recipe_page_views.h"

#include <QString>

namespace {

// The design texts of both recipe charts (the language switch replaces them).
const QString ChartHint = QStringLiteral("Используйте кнопки мыши для навигации по графику");
// One left axis title covers both lines: AddStepToChart puts degrees and heater percent into the
// series unscaled, so a height of 90 means 90 degrees on one line and 90 % on the other.
const QString ChartLeftAxisTitle = QStringLiteral("Температура, град С, / Мощность, %");

} // namespace

// The parts are built in dependency order: the chart set is filled and both adapters exist before
// the charts part and the settings editor take them. The handlers below use these parts without a
// null check, so this must run before any of them can fire.
void TForm1::CreateRecipeParts()
{
    ChartSet.TraditionChart = TraditionChart;
    ChartSet.Tradition_Recipe_Power_Series = Tradition_Recipe_Power_Series;
    ChartSet.Tradition_Recipe_Temperature_Series = Tradition_Recipe_Temperature_Series;
    ChartSet.CustomChart = CustomChart;
    ChartSet.Recipe_1_Power_Series = Recipe_1_Power_Series;
    ChartSet.Recipe_1_Temperature_Series = Recipe_1_Temperature_Series;

    StepGridAdapter = std::make_unique<pultara::AdvStringGridStepView>(*CustomRecipe0Grid);
    // The callback captures the form and draws through RecipeChartsPart, which is created only
    // after this adapter, so it must not be called before that.
    TraditionalPageAdapter = std::make_unique<pultara::TraditionalPageControls>(
        *TraditionRecipeGrid,
        pultara::TraditionalPageControls::TrackBars{AdvTrackBar2, AdvTrackBar3, AdvTrackBar4, AdvTrackBar6,
                                                    AdvTrackBar8, AdvTrackBar10},
        [this] { DrawTraditionalChart(); });
    RecipeChartsPart = std::make_unique<pultara::RecipeCharts>(ChartSet, Chart, Records, *StepGridAdapter);
    TraditionalEditor = std::make_unique<pultara::TraditionalSettingsEditor>(Records, *TraditionalPageAdapter);

    for (TChart *chart : {TraditionChart, CustomChart}) {
        chart->SetHint(ChartHint);
        chart->LeftAxis().SetTitle(ChartLeftAxisTitle);
    }
}

// ---------------------------------------------------------------- records

void TForm1::LoadDefaultCustomRecipes()
{
    // The qualified name matters: unqualified, it would find this method itself.
    pultara::LoadDefaultCustomRecipes(Records.RecipeBlock);
}

QString TForm1::CustomRecipeNameText(int index) const
{
    return QString::fromStdString(pultara::RecipeNameText(Records.RecipeBlock, index));
}

// ---------------------------------------------------------------- traditional page

void TForm1::ShowSettingsOnTrackBars()
{
    TraditionalEditor->ShowSettingsOnTrackBars();
}

void TForm1::ShowSettingsInGrid()
{
    TraditionalEditor->ShowSettingsInGrid();
}

void TForm1::TraditionRecipeGridSelectCell(TObject *, int, int ARow, bool &CanSelect)
{
    CanSelect = pultara::TraditionalSettingsEditor::CanSelectCell(ARow);
}

// The row is the first integer here, while the select-cell handler gets it second.
void TForm1::TraditionRecipeGridCanEditCell(TObject *, int ARow, int, bool &CanEdit)
{
    CanEdit = pultara::TraditionalSettingsEditor::CanEditCell(ARow);
}

void TForm1::TraditionRecipeGridCellsChanged(TObject *, const QRect &)
{
    TraditionalEditor->TraditionRecipeGridCellsChanged();
}

void TForm1::TraditionRecipeGridGetEditorType(TObject *, int, int ARow, TEditorType &AEditor)
{
    // For other rows AEditor keeps the value the caller passed in.
    if (pultara::TraditionalSettingsEditor::UsesCalculatorEditor(ARow))
        AEditor = edCalculatorDropDown;
}

void TForm1::TraditionRecipeGridDragScroll(TObject *, int, int, TDragScrollDirection, bool &CanScroll)
{
    CanScroll = pultara::TraditionalSettingsEditor::CanDragScroll();
}

void TForm1::AdvTrackBar0Change(TObject *)
{
    TraditionalEditor->AdvTrackBar0Change();
}

// ---------------------------------------------------------------- charts

void TForm1::DrawTraditionalChart()
{
    RecipeChartsPart->DrawTraditionalChart();
}

void TForm1::DrawCustomRecipeChart()
{
    // Draws whichever recipe CurrentCustomRecipe holds, so a page change sets that index first.
    RecipeChartsPart->DrawCustomRecipeChart(CurrentCustomRecipe);
}

void TForm1::PlusScaleButtonClick(TObject *)
{
    // CurrentChart is the chart picked at the last page change; while it is null the click does
    // nothing.
    if (CurrentChart)
        RecipeChartsPart->PlusScaleButtonClick(*CurrentChart);
}

void TForm1::MinusScaleButtonClick(TObject *)
{
    if (CurrentChart)
        RecipeChartsPart->MinusScaleButtonClick(*CurrentChart);
}

void TForm1::AllScaleButtonClick(TObject *)
{
    if (CurrentChart)
        RecipeChartsPart->AllScaleButtonClick(*CurrentChart);
}

void TForm1::CustomChartClickSeries(TChart *, TLineSeries *Series, int ValueIndex, Qt::MouseButton,
                                    Qt::KeyboardModifiers, int, int)
{
    RecipeChartsPart->CustomChartClickSeries(Series, ValueIndex);
}

void TForm1::CustomRecipe0GridClickCell(TObject *, int ARow, int)
{
    if (CurrentChart)
        RecipeChartsPart->CustomRecipe0GridClickCell(*CurrentChart, ARow);
}

// ---------------------------------------------------------------- page change, volume and start temperature

void TForm1::MainPageControlChange(TObject *)
{
    const int t = MainPageControl->ActivePageIndex();
    const bool customPage = t >= 1 && t <= 4;
    if (t == 0) {
        // 4 stands for the traditional recipe, since 0 to 3 are the custom ones.
        SelectedRecipe = 4;
    } else if (customPage) {
        // Tabs 1 to 4 map to recipes 0 to 3, so tab 3 gives recipe 2. Any other page leaves the
        // index as it was.
        CurrentCustomRecipe = t - 1;
        SelectedRecipe = static_cast<std::uint8_t>(t - 1);
    }

    if (t == 0) {
        CurrentChart = TraditionChart;
        ShowSettingsOnTrackBars();
        ShowSettingsInGrid();
        DrawTraditionalChart();
    } else {
        // This branch takes every page but the first, so a page past 4 draws the custom recipe
        // chosen last.
        CurrentChart = CustomChart;
        DrawCustomRecipeChart();
        ShowCustomRecipes();
    }
    // Comes after CurrentChart is set and the drawing is done, because show-all acts on that chart
    // and needs the end time of its last drawing.
    AllScaleButton->Click();

    CustomRecipe0TrackBar1->SetPosition(WaterVolume);
    CustomRecipe0TrackBar2->SetPosition(StartTemperature);

    if (customPage) {
        TTabSheet *const sheets[] = {CustomTabSheet0, CustomTabSheet1, CustomTabSheet2, CustomTabSheet3};
        // The custom tabs share one panel, which moves to the sheet being shown. The customPage
        // test keeps t - 1 within the four entries.
        pultara::platform::SetParentKeepingPlace(CustomPanel, sheets[t - 1]);
    }
}

void TForm1::CustomRecipe0TrackBar1Change(TObject *)
{
    // Both values are read whichever bar moved, and before the redraws below that depend on them.
    WaterVolume = CustomRecipe0TrackBar1->Position();
    StartTemperature = CustomRecipe0TrackBar2->Position();
    const int t = MainPageControl->ActivePageIndex();
    if (t >= 1 && t <= 4) {
        DrawCustomRecipeChart();
        return;
    }
    // While UpdatingControls is set, the bars are not read back into the record and nothing is
    // redrawn.
    if (t == 0 && !TraditionalEditor->UpdatingControls) {
        // The six bars go into the record (powers cut to tens), without
        // marking the settings as modified.
        TraditionalEditor->ReadSettingsFromTrackBars();
        // Follows the read, so the grid and chart reflect the settings just taken from the bars.
        ShowSettingsInGrid();
        DrawTraditionalChart();
    }
}
