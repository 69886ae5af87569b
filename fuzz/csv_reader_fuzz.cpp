// Fuzzes the recipe file reader: any bytes must give rows of valid UTF-8
// fields or the "File is empty" error, never a crash, a hang or undefined
// behaviour. What is read is written again and read back, so the writer runs
// on every kind of field too.
#include "recipes/cp1251.h"
#include "recipes/recipe_csv.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool IsValidUtf8(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size())
        if (!pultara::DecodeUtf8(text, pos))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    try {
        const auto rows = pultara::ReadCsvRows(bytes);
        for (const auto &row : rows)
            for (const auto &field : row)
                if (!IsValidUtf8(field))
                    __builtin_trap();
        pultara::ReadCsvRows(pultara::CsvFileText(rows));
    } catch (const pultara::RecipeFileError &) {
        // A text without any line.
    }
    return 0;
}
