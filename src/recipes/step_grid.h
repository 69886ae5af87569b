// The step grid of the custom recipe pages: one row per step of the shown
// recipe with its number and its description, and hidden columns with the
// step's three fields. The recipe record is the master copy; the hidden
// columns are a working copy that insert, delete and a file load change first
// and then store back.
#pragma once

#include "protocol/device_records.h"
#include "recipes/recipe_drawing.h"
#include "recipes/recipe_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pultara {

// Columns of `CustomRecipe0Grid` (column 5 is StepGridPointColumn).
constexpr int StepGridNumberColumn = 0;
constexpr int StepGridTextColumn = 1;
constexpr int StepGridCodeColumn = 2;
constexpr int StepGridParamColumn = 3;
constexpr int StepGridValueColumn = 4;
constexpr int StepGridColumnCount = 6;

// The heating duration of `ticks` (1/64 s) as the step texts write it: three
// significant digits at most (one below 0.1 s, two below 1 s), rounded half
// up; up to 999.99 as "<whole><separator><two digits>", from 1000 on as
// "<digit>[<separator><digits>]E<exponent, two digits at least>":
// 50 -> "0,78", 6399 -> "100,00", 63968 -> "1E03", 76800 -> "1,2E03".
std::string FormatStepDuration(std::uint32_t ticks, std::string_view decimalSeparator);

// The description of a step in the interface language (Russian when
// `uiLanguage` is 1, English otherwise); none for a step that has no text
// (power 0 with a code that is no signal, pause or crema-sensor code), whose
// row keeps the text it showed before.
std::optional<std::string> StepText(const RecipeStep &step, int uiLanguage, std::string_view decimalSeparator);

// What the step list needs of the grid beyond the drawing's view.
class StepRowsView : public StepGridView {
public:
    virtual void SetRowCount(int count) = 0;
    virtual void SetCellReadOnly(int column, int row, bool readOnly) = 0;
    // Inserts one empty row at `row`; a row at or beyond RowCount appends.
    virtual void InsertRow(int row) = 0;
    // Removes the row at `row` (0 <= row < RowCount).
    virtual void RemoveRow(int row) = 0;
};

// The language and number format the rows are written in.
struct StepTextFormat {
    int uiLanguage = 1;
    std::string decimalSeparator = ".";
};

// Writes columns 1 to 4 of `row` from step `row` of record `recipe`
// (`RenderStepRow`); leaves columns 0 and 5 alone. Column 1 keeps its text for
// a step without one. A row outside the record's 28 slots is left alone.
void RenderStepRow(StepRowsView &grid, const RecipeBytes &block, int recipe, int row, const StepTextFormat &format);

// Rebuilds every row from record `recipe`: the steps up to the end step, at
// most 28, numbered from "1", each text read-only; column 5 is not touched.
// Returns the row count written.
int ShowStepRows(StepRowsView &grid, const RecipeBytes &block, int recipe, const StepTextFormat &format);

// Writes "1", "2", ... into column 0 of every row.
void NumberStepRows(StepRowsView &grid);

// Copies columns 2..4 of the first min(rows, 27) rows into record `recipe`
// (code and parameter cut to 16 bits, the value as 32 bits) and writes the end
// step after them; the later slots and the name are left as they were
// (`StoreGridToRecipe`).
//
// Every cell is read before anything is written: a cell that is no integer
// throws GridConversionError("Cell does not contain integer value") and
// leaves the record exactly as it was, so a bad file never leaves a recipe
// half old, half new.
void StoreGridToRecipe(const StepGridView &grid, RecipeBytes &block, int recipe);

} // namespace pultara
