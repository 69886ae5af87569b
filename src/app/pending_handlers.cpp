// Member functions of TForm1 whose behaviour is still to come (language
// texts, step grid texts, step editor, recipe file). Each moves to the folder
// of its subsystem when it is filled; the declarations stay in BV_pu_main.h.
#include "app/BV_pu_main.h"

// ---- Language texts.
void TForm1::LanguageButtonClick(TObject *) {}
void TForm1::ApplyLanguage(int) {}

// ---- Step editor, recipe file.
void TForm1::SaveToFileCustomRecipeButtonClick(TObject *) {}
void TForm1::ReadFromFileCustomRecipeButtonClick(TObject *) {}
void TForm1::CustomRecipe0GridSelectCell(TObject *, int, int, bool &) {}
void TForm1::LoadStepEditor() {}
void TForm1::StoreStepEditor() {}
void TForm1::InsertStepButtonClick(TObject *) {}
void TForm1::DeleteStepButtonClick(TObject *) {}
void TForm1::ApplyInputValues(TObject *) {}
void TForm1::CheckInputValues(TObject *) {}
