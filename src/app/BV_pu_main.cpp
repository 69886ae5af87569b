// The main window's life: its creation (FormCreate), its close (FormClose),
// the settings button, and the orderly end.
#include "app/BV_pu_main.h"

#include "app/MessageFormC.h"
#include "app/ProcessFormC.h"
#include "app/popups.h"
#include "app/settings_file.h"

#include "platform/application.h"

TForm1 *Form1 = nullptr;

// Created empty before main() runs; filled by the language texts.
QStringList OperationNames;

TForm1::~TForm1()
{
    ShutDown();
    // The pop-ups are windows of their own; they go with the main window.
    if (MessageForm && MessageForm->parentWidget() == this) {
        delete MessageForm;
        MessageForm = nullptr;
    }
    if (ProcessForm && ProcessForm->parentWidget() == this) {
        delete ProcessForm;
        ProcessForm = nullptr;
    }
    // Controls and timers go while the window's state still exists, so that
    // nothing they do on their way out reaches a half-destroyed window.
    const QObjectList owned = children();
    for (QObject *child : owned)
        delete child;
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::ShutDown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    StateMachineTimer->SetEnabled(false);
    CheckStatusTimer->SetEnabled(false);
    try {
        CloseBluetoothSide();
    } catch (...) {
        // The program is ending: nothing is left to report to.
    }
}

void TForm1::FormCreate(TObject *)
{
    // 1. The language from the settings file (default: the current one).
    UiLanguage = pultara::app::ReadLanguageSetting(UiLanguage);

    // 2. The four default custom recipes.
    LoadDefaultCustomRecipes();

    // 3. The custom tabs carry the recipe names.
    SetCustomTabCaptions();

    // 4. Every language-dependent text.
    ApplyLanguage(UiLanguage);

    // 5. The disconnected state.
    SetConnectionState(false);

    // 6. Step grid: number and text shown, the step fields hidden.
    CustomRecipe0Grid->SetColWidths(0, 25);
    CustomRecipe0Grid->SetColWidths(1, 540);
    for (int col = 2; col <= 5; ++col)
        CustomRecipe0Grid->HideColumn(col);

    // 7. Step editor: all boxes at the one place; the crema-sensor box stays
    // visible until the editor first chooses a box.
    for (TGroupBox *box : {heatGroupBox, FoamSensorGroupBox, signalGroupBox, pauseGroupBox})
        box->move(16, 454);
    FoamSensorSpinEdit->SetMaxValue(29);
    heatGroupBox->hide();
    signalGroupBox->hide();
    pauseGroupBox->hide();

    // 8. The traditional settings at start.
    pultara::WriteDefaultTraditionalSettings(Records.SettingsBlock);
    pultara::SetSettingsField(Records.SettingsBlock, pultara::SettingsField::DeviceByte, 0);

    // 9. The simulation's inputs.
    WaterVolume = 200;
    StartTemperature = 22;

    // 10. The traditional page, selected by program (no page-change event),
    // and what the page change would do for it.
    MainPageControl->SetActivePageIndex(0);
    SelectedRecipe = 4;
    // 11.
    CurrentChart = TraditionChart;
    // 12.
    ShowSettingsOnTrackBars();
    ShowSettingsInGrid();
    DrawTraditionalChart();
    // 13.
    AllScaleButton->Click();
    // 14. The status display, all lamps unlit.
    ShowStatus(false);
}

void TForm1::FormClose(TObject *, TCloseAction &Action)
{
    if (Records.TraditionalModified || Records.CustomModified) {
        if (pultara::app::AskUnsavedChangesQuestion() != mrOk) {
            Action = caNone;
            return;
        }
    }
    pultara::app::WriteLanguageSetting(UiLanguage);
    Action = caFree;
}

void TForm1::Save_ini_fileClick(TObject *)
{
    pultara::app::WriteLanguageSetting(UiLanguage);
}
