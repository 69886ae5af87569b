// The command buttons of the two recipe pages: read from the appliance, write
// to it, and restore its defaults. Reads and resets would replace edits not
// yet written to the appliance, so they ask first while the page's modified
// flag is set; the flag itself is cleared only by the appliance's answer.
#include "app/BV_pu_main.h"

#include "app/popups.h"

namespace {

// True when the handler may go on: nothing unsaved, or the user chose
// "Continue without saving".
bool MayReplaceEdits(bool modified)
{
    return !modified || pultara::app::AskUnsavedChangesQuestion() == mrOk;
}

} // namespace

void TForm1::SaveTraditionalRecipeButtonClick(TObject *)
{
    // Durations typed into the grid go into the record before it is sent.
    if (TraditionalEditor)
        TraditionalEditor->ReadSettingsFromGrid();
    // The status answer refreshes the record's device bytes and cup count
    // before the record is written.
    Engine.EnqueueCommands({pultara::CmdReadStatus, pultara::CmdSaveTraditionalRecipe}, pultara::DefaultAttempts);
}

void TForm1::ReadTraditionalRecipeButtonClick(TObject *)
{
    if (!MayReplaceEdits(Records.TraditionalModified))
        return;
    Engine.EnqueueCommand(pultara::CmdReadTraditionalRecipe, pultara::DefaultAttempts);
}

void TForm1::ResetTraditionalRecipeButtonClick(TObject *)
{
    if (!MayReplaceEdits(Records.TraditionalModified))
        return;
    Engine.EnqueueCommand(pultara::CmdResetTraditionalRecipe, pultara::DefaultAttempts);
}

void TForm1::SaveCustomRecipeButtonClick(TObject *)
{
    // Every edit of the custom page is already in the recipe block.
    Engine.EnqueueCommand(pultara::CmdSaveCustomRecipes, pultara::DefaultAttempts);
}

void TForm1::ReadCustomRecipeButtonClick(TObject *)
{
    if (!MayReplaceEdits(Records.CustomModified))
        return;
    Engine.EnqueueCommand(pultara::CmdReadCustomRecipes, pultara::DefaultAttempts);
}

void TForm1::ResetCustomRecipeButtonClick(TObject *)
{
    if (!MayReplaceEdits(Records.CustomModified))
        return;
    Engine.EnqueueCommand(pultara::CmdResetCustomRecipes, pultara::DefaultAttempts);
}
