// The step grid of the custom pages on the main window: the rows of the
// shown recipe in the interface language and the user's decimal separator,
// the captions of the four custom tabs, and the hidden step columns stored
// back into the record.
#include "app/BV_pu_main.h"

#include "recipes/recipe_records.h"
#include "recipes/step_grid.h"

#include <QLocale>

namespace {

pultara::StepTextFormat StepFormat(int uiLanguage)
{
    return {uiLanguage, QLocale().decimalPoint().toStdString()};
}

} // namespace

void TForm1::ShowCustomRecipes()
{
    pultara::ShowStepRows(*StepGridAdapter, Records.RecipeBlock, CurrentCustomRecipe, StepFormat(UiLanguage));
    SetCustomTabCaptions();
}

void TForm1::SetCustomTabCaptions()
{
    TTabSheet *const sheets[] = {CustomTabSheet0, CustomTabSheet1, CustomTabSheet2, CustomTabSheet3};
    for (int k = 0; k < pultara::CustomRecipeCount; ++k)
        sheets[k]->SetCaption(QStringLiteral("(%1) ").arg(4 + k) + CustomRecipeNameText(k));
}

void TForm1::RenderStepRow(int row)
{
    pultara::RenderStepRow(*StepGridAdapter, Records.RecipeBlock, CurrentCustomRecipe, row, StepFormat(UiLanguage));
}

void TForm1::StoreGridToRecipe()
{
    pultara::StoreGridToRecipe(*StepGridAdapter, Records.RecipeBlock, CurrentCustomRecipe);
}
