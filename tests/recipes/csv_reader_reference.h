// The recipe file reader as it was before it learnt to stop after the lines
// a load can use: the straightforward version that decodes the whole file,
// splits it into every line, joins them and cuts every line into all of its
// fields. Kept only to check the fast reader against it (the differential
// tests and the differential fuzz target); the program never uses it.
#pragma once

#include "recipes/recipe_csv.h"

#include <string_view>
#include <vector>

namespace pultara::reference {

// Every row of the file, every field of each row; throws
// RecipeFileError("File is empty") for a text without any line.
std::vector<CsvRow> ReadCsvRows(std::string_view bytes);

} // namespace pultara::reference
