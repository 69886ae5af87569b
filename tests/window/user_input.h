// What the user does in the main window that takes more than a click, shared
// by the window tests and the end-to-end test.
#pragma once

#include "app/BV_pu_main.h"

#include <gtest/gtest.h>

// Edits a duration cell (rows 3, 5, 7) of the traditional parameter grid as
// the user does: the calculator editor opens on the cell, takes the text and
// is left.
inline void EditDurationCell(int row, const QString &text)
{
    TAdvStringGrid *grid = Form1->TraditionRecipeGrid;
    ASSERT_TRUE(grid->EditCell(1, row)) << row;
    auto *editor = qobject_cast<TAdvCalculatorDropdown *>(grid->InplaceEditor());
    ASSERT_NE(editor, nullptr) << "rows 3, 5 and 7 edit with the calculator";
    editor->Editor()->setText(text);
    ASSERT_TRUE(editor->OnExit);
    editor->OnExit(editor);
}
