// Loading large recipe files in the program: the main window started as
// main() starts it (offscreen), the custom page shown, the open dialog
// answered with the file, the load button clicked; the time until the click
// returns is the time the window stands still. Target: every file up to
// 100 MB loaded, or refused with its box, under 1 s and under 50 MB beyond
// the file's own bytes.
//
// Files: 50 MB of line feeds, one line of 25 million empty fields (UTF-16),
// random bytes of 10 and 100 MB (a picture picked by mistake), 100 MB of
// recipe lines, a quote before 100 MB of line feeds (the first line joined
// with all others), one 100 MB line without a separator, and "1," and a quote
// before 100 MB of line feeds: a step text that runs to the end of the file,
// which the load takes whole into the grid (200 MB of text: the one kind of
// file that costs memory of its own size). Each reports its time, the message boxes the load raised per
// click (boxes: a refused file raises one) and the peak resident memory beyond
// the memory before the click, less the file's bytes (extra_MB: VmHWM reset
// before the first click).
#include "unattended_window.h"

#include "app/program.h"
#include "bench/bench_support.h"

#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using namespace pultara::bench;

int Boxes = 0;

std::string RecipeLines(std::size_t size)
{
    std::string text = "\xEF\xBB\xBF";
    for (int i = 1; text.size() < size; ++i)
        text += std::to_string(i % 20 + 1) + ",\"Pause, 2 sec.\",117,0,128,-1\r\n";
    return text;
}

std::string OneLine(std::size_t size) { return std::string(size, 'x'); }

void Load(benchmark::State &state, const std::function<std::string(std::size_t)> &make, std::size_t size)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.csv"));
    double fileMegabytes = 0;
    {
        const std::string bytes = make(size);
        fileMegabytes = double(bytes.size()) / MB;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
            state.SkipWithError("cannot write the file");
            return;
        }
    }
    SetFileDialogHook([&path](const FileDialogRequest &) -> std::optional<QString> { return path; });
    ResetPeakMemory();
    const double before = StatusMegabytes("VmRSS:");
    const int boxesBefore = Boxes;
    for (auto _ : state) {
        Form1->Records.CustomModified = false; // no unsaved-changes question
        QTest::mouseClick(Form1->ReadFromFileCustomRecipeButton, Qt::LeftButton);
    }
    SetFileDialogHook({});
    state.counters["file_MB"] = fileMegabytes;
    state.counters["boxes"] = double(Boxes - boxesBefore) / double(state.iterations());
    state.counters["extra_MB"] = StatusMegabytes("VmHWM:") - before - fileMegabytes;
}

#define PULTARA_LOAD_BENCH(name, make, size)                                                                     \
    BENCHMARK_CAPTURE(Load, name, make, size)->Unit(benchmark::kMillisecond)->Iterations(2)

PULTARA_LOAD_BENCH(LineFeeds50MB, LineFeeds, 50 * MB);
PULTARA_LOAD_BENCH(EmptyFields50MB, EmptyFieldsUtf16, 50 * MB);
PULTARA_LOAD_BENCH(Garbage10MB, Garbage, 10 * MB);
PULTARA_LOAD_BENCH(Garbage100MB, Garbage, 100 * MB);
PULTARA_LOAD_BENCH(RecipeLines100MB, RecipeLines, 100 * MB);
PULTARA_LOAD_BENCH(QuoteThenLineFeeds100MB, QuoteThenLineFeeds, 100 * MB);
PULTARA_LOAD_BENCH(OneLine100MB, OneLine, 100 * MB);
PULTARA_LOAD_BENCH(StepTextOfTheWholeFile100MB, StepTextOfTheWholeFile, 100 * MB);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    UnattendedApplication application(argv[0], [] { ++Boxes; });
    pultara::app::StartProgram();
    if (!Form1) {
        std::fprintf(stderr, "the main window did not start\n");
        return 1;
    }
    QTabBar *tabs = Form1->MainPageControl->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    benchmark::RunSpecifiedBenchmarks();
    pultara::app::EndProgram();
    benchmark::Shutdown();
    return 0;
}
