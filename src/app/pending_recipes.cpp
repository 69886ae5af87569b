// Not yet wired: the recipe records, the traditional editors and the charts.
#include "app/BV_pu_main.h"

// Sets no pointer; SaveTraditionalRecipeButtonClick tests TraditionalEditor for null before using
// it.
void TForm1::CreateRecipeParts() {}
void TForm1::LoadDefaultCustomRecipes() {}
// The index is not read, so a number out of range also gives the empty string.
QString TForm1::CustomRecipeNameText(int) const { return QString(); }
void TForm1::ShowSettingsOnTrackBars() {}
void TForm1::ShowSettingsInGrid() {}
void TForm1::DrawTraditionalChart() {}
void TForm1::DrawCustomRecipeChart() {}
void TForm1::CustomRecipe0TrackBar1Change(TObject *) {}
void TForm1::MainPageControlChange(TObject *) {}
void TForm1::PlusScaleButtonClick(TObject *) {}
void TForm1::MinusScaleButtonClick(TObject *) {}
void TForm1::AllScaleButtonClick(TObject *) {}
// The bool reference is left alone, so the caller finds the value it passed in; the same holds for
// the reference arguments of the three grid handlers below.
void TForm1::TraditionRecipeGridSelectCell(TObject *, int, int, bool &) {}
void TForm1::TraditionRecipeGridCanEditCell(TObject *, int, int, bool &) {}
void TForm1::TraditionRecipeGridCellsChanged(TObject *, const QRect &) {}
void TForm1::TraditionRecipeGridGetEditorType(TObject *, int, int, TEditorType &) {}
void TForm1::TraditionRecipeGridDragScroll(TObject *, int, int, TDragScrollDirection, bool &) {}
void TForm1::AdvTrackBar0Change(TObject *) {}
void TForm1::CustomChartClickSeries(TChart *, TLineSeries *, int, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TForm1::CustomRecipe0GridClickCell(TObject *, int, int) {}
