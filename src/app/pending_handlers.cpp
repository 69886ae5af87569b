// Member functions of TForm1 that belong to other subsystems and are still
// empty here. Each moves to the folder of its subsystem when that subsystem
// fills it (recipes, link, protocol, language texts, status display, manual
// control); the declarations stay in BV_pu_main.h.
#include "app/BV_pu_main.h"

// ---- Link (connection state, discovery, GATT set-up).
void TForm1::ConnectButtonClick(TObject *) {}
void TForm1::SetConnectionState(bool) {}
void TForm1::CloseBluetoothSide() {}

// ---- Language texts.
void TForm1::LanguageButtonClick(TObject *) {}
void TForm1::ApplyLanguage(int) {}

// ---- Recipes: records, charts, step grid, step editor, page commands, CSV.
void TForm1::LoadDefaultCustomRecipes() {}
QString TForm1::CustomRecipeNameText(int) const { return QString(); }
void TForm1::ShowSettingsOnTrackBars() {}
void TForm1::ShowSettingsInGrid() {}
void TForm1::DrawTraditionalChart() {}
void TForm1::DrawCustomRecipeChart() {}
void TForm1::ShowCustomRecipes() {}
void TForm1::CustomRecipe0TrackBar1Change(TObject *) {}
void TForm1::MainPageControlChange(TObject *) {}
void TForm1::SaveTraditionalRecipeButtonClick(TObject *) {}
void TForm1::ReadTraditionalRecipeButtonClick(TObject *) {}
void TForm1::ResetTraditionalRecipeButtonClick(TObject *) {}
void TForm1::PlusScaleButtonClick(TObject *) {}
void TForm1::MinusScaleButtonClick(TObject *) {}
void TForm1::AllScaleButtonClick(TObject *) {}
void TForm1::TraditionRecipeGridSelectCell(TObject *, int, int, bool &) {}
void TForm1::TraditionRecipeGridCanEditCell(TObject *, int, int, bool &) {}
void TForm1::TraditionRecipeGridCellsChanged(TObject *, const QRect &) {}
void TForm1::TraditionRecipeGridGetEditorType(TObject *, int, int, TEditorType &) {}
void TForm1::TraditionRecipeGridDragScroll(TObject *, int, int, TDragScrollDirection, bool &) {}
void TForm1::AdvTrackBar0Change(TObject *) {}
void TForm1::SaveCustomRecipeButtonClick(TObject *) {}
void TForm1::ReadCustomRecipeButtonClick(TObject *) {}
void TForm1::ResetCustomRecipeButtonClick(TObject *) {}
void TForm1::SaveToFileCustomRecipeButtonClick(TObject *) {}
void TForm1::ReadFromFileCustomRecipeButtonClick(TObject *) {}
void TForm1::CustomChartClickSeries(TChart *, TLineSeries *, int, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TForm1::CustomRecipe0GridClickCell(TObject *, int, int) {}
void TForm1::CustomRecipe0GridSelectCell(TObject *, int, int, bool &) {}
void TForm1::InsertStepButtonClick(TObject *) {}
void TForm1::DeleteStepButtonClick(TObject *) {}
void TForm1::ApplyInputValues(TObject *) {}
void TForm1::CheckInputValues(TObject *) {}

// ---- Status display, manual control, run and stop, status poll.
void TForm1::ShowStatus(bool) {}
void TForm1::RunRecipeButtonClick(TObject *) {}
void TForm1::StopRecipeButtonClick(TObject *) {}
void TForm1::HandControlSheetShow(TObject *) {}
void TForm1::HandControlSheetHide(TObject *) {}
void TForm1::LiquidButtonClick(TObject *) {}
void TForm1::TimeButtonClick(TObject *) {}
void TForm1::PlusButtonClick(TObject *) {}
void TForm1::MinusButtonClick(TObject *) {}
void TForm1::StartButtonClick(TObject *) {}
void TForm1::RESET_CONTROLLERButton1Click(TObject *) {}
void TForm1::ReadStatusButtonClick(TObject *) {}
void TForm1::BadDataButtonClick(TObject *) {}
void TForm1::CheckStatusTimerTimer(TObject *) {}

// ---- Protocol: exchange engine, diagnostic log and raw send.
void TForm1::StateMachineTimerTimer(TObject *) {}
void TForm1::btSetValueClick(TObject *) {}
void TForm1::copyButton1Click(TObject *) {}
void TForm1::clearButton2Click(TObject *) {}
