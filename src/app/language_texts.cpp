// The interface language: every control text that the language names, the
// five step-kind names, and the language button.
//
// Russian is language 1; every other value is English. Look-alike letters are
// part of the texts and kept as they are: the English "deg \u0421" of the grid
// and of the start-temperature label ends in a Cyrillic capital Es, the axis
// titles use a Latin C, and the Russian "Cигнал" begins with a Latin C.
#include "app/BV_pu_main.h"

#include <QString>

namespace {

// The custom recipe pages are tabs 1 to 4.
constexpr int FirstCustomPage = 1;
constexpr int LastCustomPage = 4;

} // namespace

void TForm1::ApplyLanguage(int language)
{
    const bool russian = language == 1;
    auto text = [russian](const char16_t *ru, const char16_t *en) { return QString::fromUtf16(russian ? ru : en); };

    // Traditional-recipe page.
    TraditionTabSheet->SetCaption(text(u"(1) Традиционный рецепт", u"(1) Traditional recipe"));
    TraditionRecipeGrid->SetCells(0, 0, text(u"Этап 1. Мощность нагревателя, %.", u"Step 1. Power, %."));
    TraditionRecipeGrid->SetCells(0, 1, text(u"Этап 2. Мощность нагревателя, %.", u"Step 2. Power, %."));
    TraditionRecipeGrid->SetCells(0, 2, text(u"Этап 3. Температура приготовления, град С.",
                                             u"Step 3. Cooking temperature, deg \u0421."));
    TraditionRecipeGrid->SetCells(0, 3, text(u"Этап 3. Время приготовления, сек.",
                                             u"Step 3. Time for preparing, sec."));
    TraditionRecipeGrid->SetCells(0, 4, text(u"Этап 4. Мощность на этапе подъема пенки, %.", u"Step 4. Power, %."));
    TraditionRecipeGrid->SetCells(0, 5, text(u"Этап 5. Длительность импульса нагревателя, сек.",
                                             u"Step 5. Heater pulse duration, sec."));
    TraditionRecipeGrid->SetCells(0, 6, text(u"Этап 5. Количество импульсов нагревателя.",
                                             u"Step 5. Number of heater pulses."));
    TraditionRecipeGrid->SetCells(0, 7, text(u"Этап 5. Пауза между импульсами нагревателя, сек.",
                                             u"Step 5. Pause between heater pulses, sec."));
    TraditionRecipeGrid->SetCells(0, 8, text(u"Чувствительность датчика подъема пенки.",
                                             u"Crema lifting sensor sensistivity."));
    SaveTraditionalRecipeButton->SetHint(text(u"Записать настройки в устройство", u"Write settings to device"));
    ReadTraditionalRecipeButton->SetHint(text(u"Читать настройки устройства", u"Read device settings"));
    ResetTraditionalRecipeButton->SetHint(text(u"Установить стандартные настройки", u"Set default settings"));

    // Custom-recipe pages.
    SaveCustomRecipeButton->SetHint(text(u"Записать рецепты в устройство", u"Write recipes to the device"));
    ReadCustomRecipeButton->SetHint(text(u"Читать рецепты из устройства", u"Read recipes from the device"));
    ResetCustomRecipeButton->SetHint(text(u"Установить стандартные рецепты", u"Set standard recipes"));
    SaveToFileCustomRecipeButton->SetHint(text(u"Записать рецепт в файл", u"Write recipe to file"));
    ReadFromFileCustomRecipeButton->SetHint(text(u"Читать рецепт из файла", u"Read recipe from file"));

    // Both recipe pages: run, stop, zoom and show all beside their chart.
    struct ChartPage {
        TSpeedButton *run, *stop, *zoomIn, *zoomOut, *showAll;
        TChart *chart;
    };
    for (const ChartPage &page : {ChartPage{SpeedButton2, SpeedButton1, SpeedButton25, SpeedButton24, SpeedButton20,
                                            TraditionChart},
                                  ChartPage{RunRecipeButton, StopRecipeButton, PlusScaleButton, MinusScaleButton,
                                            AllScaleButton, CustomChart}}) {
        page.run->SetHint(text(u"Запустить рецепт на выполнение", u"Run recipe"));
        page.stop->SetHint(text(u"Остановить", u"Stop recipe"));
        page.zoomIn->SetHint(text(u"Увеличить  масштаб", u"Zoom in"));
        page.zoomOut->SetHint(text(u"Уменьшить  масштаб", u"Zoom out"));
        page.showAll->SetHint(text(u"Показать все", u"Show all"));
        pultara::SetRecipeChartTexts(*page.chart, language);
    }

    // Step editor and the step-kind names, in the editor's item order.
    Label5->SetCaption(text(u"Мощность", u"Power"));
    Label4->SetCaption(text(u"Температура", u"Temperature"));
    Label6->SetCaption(text(u"Продолжительность", u"Duration"));
    Label9->SetCaption(text(u"Продолжительность", u"Duration"));
    Label7->SetCaption(text(u"Включений в серии", u"Signals in a series"));
    Label8->SetCaption(text(u"Серий", u"Series"));
    Label20->SetCaption(text(u"После срабатывания переход на  шаг:", u"After triggering, go to step:"));
    Label22->SetCaption(text(u"Чувствительность", u"Sensitivity"));
    Label21->SetCaption(text(u"Для окончания рецепта после срабатывания введите номер  шага: ",
                             u"To end the recipe after operation, enter the step number: "));
    OperationNames.clear();
    OperationNames.append(text(u"Нагрев", u"Heating"));
    OperationNames.append(text(u"Пауза", u"Pause"));
    OperationNames.append(text(u"Cигнал", u"Signal"));
    OperationNames.append(text(u"Датчик пенки включить", u"Crema sensor enable"));
    OperationNames.append(text(u"Датчик пенки выключить", u"Crema sensor disable"));
    OperationComboBox->SetItems(OperationNames);

    // Track bars above the pages (each repaints its label at once).
    CustomRecipe0TrackBar2->SetTrackLabelFormat(text(u"Начальная температура: %d град С",
                                                     u"Initial temperature: %d deg \u0421"));
    CustomRecipe0TrackBar1->SetTrackLabelFormat(text(u"Объем: %d мл", u"Volume: %d ml"));

    // Manual-control page.
    HandControlSheet->SetCaption(text(u"Ручное управление", u"Manual control"));
    GroupBox2->SetCaption(text(u"Текущие параметры", u"Current parameters"));
    Label12->SetCaption(text(u"Температура воды", u"Water temperature"));
    Label13->SetCaption(text(u"Температура процессора", u"CPU temperature"));
    Label14->SetCaption(text(u"Температура нагревателя", u"Heater temperature"));
    Label18->SetCaption(text(u"Текущий рецепт", u"Current recipe"));
    Label3->SetCaption(text(u"Текущий шаг", u"Current step"));
    Label10->SetCaption(text(u"Целевая температура", u"Target temperature"));
    Label19->SetCaption(text(u"Количество чашек", u"Number of cups"));
    Label17->SetCaption(text(u"Версия ПО", u"Version"));
    RESET_CONTROLLERButton1->SetCaption(text(u"Сброс контроллера", u"Controller reset"));

    // The button names the language that a press selects.
    LanguageButton->SetCaption(russian ? QStringLiteral("ENG") : QStringLiteral("RUS"));

    // The caption just set is the fresh text, so the suffix never accumulates.
    Label21->SetCaption(Label21->Caption() + QString::number(28));

    // On a custom page the chart and the step grid are redrawn now; the grid's
    // step texts follow UiLanguage.
    const int page = MainPageControl->ActivePageIndex();
    if (page >= FirstCustomPage && page <= LastCustomPage) {
        DrawCustomRecipeChart();
        ShowCustomRecipes();
    }
}

void TForm1::LanguageButtonClick(TObject *)
{
    UiLanguage = UiLanguage == 1 ? 0 : 1;
    ApplyLanguage(UiLanguage);
}
