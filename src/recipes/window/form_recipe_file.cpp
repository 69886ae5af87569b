// The recipe file on the custom pages: the shown recipe saved as a CSV file
// (the step grid's six columns, the hidden ones included) and loaded from
// one, and the recipe and its tab named after the file.
//
// A save writes the file as writing it in place would (links followed, a
// file the user may not write refused), but through a new file in the same
// folder that is renamed over it only once it is complete, so a failed write
// leaves an existing file whole. A load checks every step field it will store before it changes
// anything: a file with a field that is no integer is refused as a whole.
#include "app/BV_pu_main.h"

#include "app/popups.h"
#include "platform/files.h"
#include "recipes/grid_text.h"
#include "recipes/recipe_csv.h"
#include "recipes/recipe_records.h"
#include "recipes/step_grid.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const QString CsvFilter = QStringLiteral("CSV files (*.csv)|*.csv");

std::runtime_error FileError(const QString &what, const QString &path, const QString &reason)
{
    return std::runtime_error(QStringLiteral("%1 \"%2\". %3").arg(what, path, reason).toStdString());
}

TTabSheet *ShownCustomTab(const TForm1 &form)
{
    TTabSheet *const tabs[] = {form.CustomTabSheet0, form.CustomTabSheet1, form.CustomTabSheet2,
                               form.CustomTabSheet3};
    return tabs[std::clamp(form.CurrentCustomRecipe, 0, pultara::CustomRecipeCount - 1)];
}

// Every row of the step grid with its six columns.
std::vector<pultara::CsvRow> GridRows(const TAdvStringGrid &grid)
{
    std::vector<pultara::CsvRow> rows(static_cast<std::size_t>(grid.RowCount()));
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < pultara::StepGridColumnCount; ++c)
            rows[std::size_t(r)].push_back(grid.Cells(c, r).toStdString());
    return rows;
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file"), path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Cannot read file"), path, file.errorString());
    return bytes;
}

// The rows a load puts into the grid: only the first 28 lines can ever show
// or be stored (the rows are rebuilt from the record right after the store),
// and only the grid's six columns, so the rest of the file is not read at all.
// The step number (column 0) is rewritten for every row that stays by that
// rebuild, so the file's is not even decoded (a line without a separator, or
// one that opens a quote and never closes it, can make it the size of the
// whole file).
constexpr pultara::CsvReadLimits LoadedPartOfFile{std::size_t(pultara::RecipeStepSlots),
                                                  std::size_t(pultara::StepGridColumnCount),
                                                  std::size_t(pultara::StepGridNumberColumn) + 1};

int GridRowsOfFile(const std::vector<pultara::CsvRow> &rows)
{
    return int(std::min<std::size_t>(rows.size(), pultara::RecipeStepSlots));
}

// Checks, before anything changes, every step field that the store after the
// load will read: the file's field where its line reaches the column, else
// what the grid's cell holds (`rows` is null for a file of 0 bytes, which
// leaves the grid as it is). Throws "Cell does not contain integer value".
void CheckStepFields(const TAdvStringGrid &grid, const std::vector<pultara::CsvRow> *rows)
{
    const int rowCount = rows ? GridRowsOfFile(*rows) : grid.RowCount();
    const int stored = std::min(rowCount, pultara::MaxEditorSteps);
    for (int r = 0; r < stored; ++r) {
        for (int c = pultara::StepGridCodeColumn; c <= pultara::StepGridValueColumn; ++c) {
            const bool fromFile = rows && std::size_t(c) < (*rows)[std::size_t(r)].size();
            const std::string text =
                fromFile ? (*rows)[std::size_t(r)][std::size_t(c)] : grid.Cells(c, r).toStdString();
            pultara::ReadGridInteger(text);
        }
    }
}

// Each line fills one row from column 0; cells a line does not reach keep
// what they held. The grid keeps its six columns: fields after the sixth
// have no place in the step grid. The step number is not read from the file
// (see LoadedPartOfFile): column 0 waits for the rebuild.
void PutRowsIntoGrid(TAdvStringGrid &grid, const std::vector<pultara::CsvRow> &rows)
{
    const int rowCount = GridRowsOfFile(rows);
    grid.SetRowCount(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        const pultara::CsvRow &row = rows[std::size_t(r)];
        const int columns = int(std::min<std::size_t>(row.size(), pultara::StepGridColumnCount));
        for (int c = int(LoadedPartOfFile.firstFieldWithText); c < columns; ++c)
            grid.SetCells(c, r, QString::fromStdString(row[std::size_t(c)]));
    }
}

} // namespace

void TForm1::RenameRecipeFromFile(const QString &path)
{
    const std::string name = pultara::RecipeNameFromFileName(QFileInfo(path).fileName().toStdString());
    TTabSheet *tab = ShownCustomTab(*this);
    tab->SetCaption(tab->Caption().left(4) + QString::fromStdString(name));
    pultara::RenameRecipe(Records.RecipeBlock, CurrentCustomRecipe, name);
}

void TForm1::SaveToFileCustomRecipeButtonClick(TObject *)
{
    SaveDialog1->SetFilter(CsvFilter);
    SaveDialog1->SetFileName(ShownCustomTab(*this)->Caption().mid(4, 20) + QStringLiteral(".csv"));
    if (!SaveDialog1->Execute())
        return;
    const QString path = SaveDialog1->FileName();
    const std::string text = pultara::CsvFileText(GridRows(*CustomRecipe0Grid));
    pultara::platform::WriteFileReplacing(path, QByteArray::fromStdString(text));
    RenameRecipeFromFile(path);
}

void TForm1::ReadFromFileCustomRecipeButtonClick(TObject *)
{
    OpenDialog1->SetFilter(CsvFilter);
    OpenDialog1->SetFileName(ShownCustomTab(*this)->Caption() + QStringLiteral(".csv"));
    if (Records.CustomModified && pultara::app::AskUnsavedChangesQuestion() != mrOk)
        return;
    if (!OpenDialog1->Execute())
        return;
    const QString path = OpenDialog1->FileName();
    if (!QFileInfo(path).isFile())
        throw std::runtime_error("File does not exist.");

    // A file of 0 bytes is not read: the grid keeps its rows.
    const QByteArray bytes = ReadWholeFile(path);
    std::optional<std::vector<pultara::CsvRow>> rows;
    if (!bytes.isEmpty())
        rows = pultara::ReadCsvRows(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                    LoadedPartOfFile);
    CheckStepFields(*CustomRecipe0Grid, rows ? &*rows : nullptr);

    if (rows)
        PutRowsIntoGrid(*CustomRecipe0Grid, *rows);
    Records.CustomModified = true;
    RenameRecipeFromFile(path);
    StoreGridToRecipe();
    DrawCustomRecipeChart();
    ShowCustomRecipes();
    AllScaleButton->Click();
}
