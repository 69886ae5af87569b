// Member functions of TForm1 whose behaviour is still to come (language
// texts). Each moves to the folder of its subsystem when it is filled; the
// declarations stay in BV_pu_main.h.
#include "app/BV_pu_main.h"

// ---- Language texts.
void TForm1::LanguageButtonClick(TObject *) {}
void TForm1::ApplyLanguage(int) {}
