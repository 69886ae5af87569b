// Fuzzes the recipe file reader against the former straightforward one
// (tests/recipes/csv_reader_reference.h): any bytes must give the same rows,
// or the same "File is empty" error, and a read with limits (the load's 28
// rows of 6 fields, and smaller ones) exactly the whole file's rows cut to
// them (and the fields before the first one asked for with text, empty). A
// difference aborts with the input.
#include "csv_reader_reference.h"
#include "fuzz_host.h"
#include "recipes/recipe_csv.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using Rows = std::vector<pultara::CsvRow>;
using Outcome = std::variant<Rows, std::string>;

template <class Reader> Outcome OutcomeOf(Reader read)
{
    try {
        return read();
    } catch (const pultara::RecipeFileError &e) {
        return std::string(e.what());
    }
}

Outcome Cut(Outcome outcome, pultara::CsvReadLimits limits)
{
    if (Rows *rows = std::get_if<Rows>(&outcome)) {
        if (rows->size() > limits.rows)
            rows->resize(limits.rows);
        for (pultara::CsvRow &row : *rows) {
            if (row.size() > limits.fields)
                row.resize(limits.fields);
            for (std::size_t f = 0; f < row.size() && f < limits.firstFieldWithText; ++f)
                row[f].clear();
        }
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const Outcome expected = OutcomeOf([&] { return pultara::reference::ReadCsvRows(bytes); });
    pultara::fuzz::Require(OutcomeOf([&] { return pultara::ReadCsvRows(bytes); }) == expected);
    for (const pultara::CsvReadLimits limits :
         {pultara::CsvReadLimits{28, 6, 1}, pultara::CsvReadLimits{28, 6}, pultara::CsvReadLimits{1, 2},
          pultara::CsvReadLimits{3, 0}, pultara::CsvReadLimits{0, 6}, pultara::CsvReadLimits{2, 4, 3}})
        pultara::fuzz::Require(OutcomeOf([&] { return pultara::ReadCsvRows(bytes, limits); }) ==
                               Cut(expected, limits));
    return 0;
}
