// Reading large recipe files as a load reads them: the first 28 lines, the
// first six fields of each (ReadCsvRows with the load's limits), on files a
// user may pick by mistake. Targets: every file up to 100 MB under 1 s and
// under 50 MB of memory beyond the file's own bytes.
//
// Files (built in memory once, before the benchmark):
//  - LineFeeds50MB: 50 MB of line feeds;
//  - EmptyFields50MB: one line of 25 million empty fields (UTF-16, a comma
//    per field), and EmptyFieldsUtf8_50MB: 50 million in UTF-8;
//  - Garbage10MB, Garbage100MB: random bytes (a picture or an archive);
//  - RecipeLines100MB: the lines the program writes, over and over;
//  - QuoteThenLineFeeds100MB: a quote and 100 MB of line feeds, so that the
//    first line is joined with nearly all the others into one field;
//  - Cyrillic100MB: one Windows-1251 line without any separator, a single
//    field of 100 million characters;
//  - StepTextOfTheWholeFile100MB: "1," and a quote before 100 MB of line
//    feeds: the step text (the second field) runs to the end of the file. A
//    load uses that text, so it is given whole (200 MB: every line feed
//    becomes CR LF); the file whose used field is this large is the one kind
//    that costs that field's memory.
// The step number (first field) is read as the load reads it: counted, its
// text not decoded (the load rewrites it).
// Reference*: the same reads, by the former reader that read everything, on
// 1 MB versions of the first three files, for comparison.
//
// Each reports its time and the peak resident memory beyond the file's bytes
// while it ran (extra_MB: VmHWM, reset once the file is in memory, less the
// resident memory then).
#include "bench/bench_support.h"
#include "csv_reader_reference.h"
#include "recipes/recipe_csv.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace {

using namespace pultara;
using namespace pultara::bench;

std::string EmptyFieldsUtf8(std::size_t size) { return "\xEF\xBB\xBF" + std::string(size, ','); }

std::string RecipeLines(std::size_t size)
{
    std::string text = "\xEF\xBB\xBF";
    for (int i = 1; text.size() < size; ++i)
        text += std::to_string(i) + ",\"Heating, power 50%, to temperature 50 deg C .\",50,50,0,12\r\n";
    return text;
}

std::string Cyrillic(std::size_t size)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = char(0xC0 + i % 64);
    return text;
}

void Read(benchmark::State &state, const std::function<std::string(std::size_t)> &make, std::size_t size,
          bool reference)
{
    const std::string file = make(size);
    ResetPeakMemory();
    const double before = StatusMegabytes("VmRSS:");
    std::size_t rows = 0;
    for (auto _ : state) {
        std::vector<CsvRow> result;
        try {
            result = reference ? reference::ReadCsvRows(file) : ReadCsvRows(file, CsvReadLimits{28, 6, 1});
        } catch (const RecipeFileError &) {
        }
        rows = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["file_MB"] = double(file.size()) / MB;
    state.counters["rows"] = double(rows);
    state.counters["extra_MB"] = StatusMegabytes("VmHWM:") - before;
}

#define PULTARA_CSV_BENCH(name, make, size)                                                                      \
    BENCHMARK_CAPTURE(Read, name, make, size, false)->Unit(benchmark::kMillisecond)->Iterations(3)

PULTARA_CSV_BENCH(LineFeeds50MB, LineFeeds, 50 * MB);
PULTARA_CSV_BENCH(EmptyFields50MB, EmptyFieldsUtf16, 50 * MB);
PULTARA_CSV_BENCH(EmptyFieldsUtf8_50MB, EmptyFieldsUtf8, 50 * MB);
PULTARA_CSV_BENCH(Garbage10MB, Garbage, 10 * MB);
PULTARA_CSV_BENCH(Garbage100MB, Garbage, 100 * MB);
PULTARA_CSV_BENCH(RecipeLines100MB, RecipeLines, 100 * MB);
PULTARA_CSV_BENCH(QuoteThenLineFeeds100MB, QuoteThenLineFeeds, 100 * MB);
PULTARA_CSV_BENCH(Cyrillic100MB, Cyrillic, 100 * MB);
PULTARA_CSV_BENCH(StepTextOfTheWholeFile100MB, StepTextOfTheWholeFile, 100 * MB);

BENCHMARK_CAPTURE(Read, ReferenceLineFeeds1MB, LineFeeds, 1 * MB, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Read, ReferenceEmptyFields1MB, EmptyFieldsUtf16, 1 * MB, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Read, ReferenceGarbage1MB, Garbage, 1 * MB, true)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
