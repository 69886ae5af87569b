// The read of an appliance record as the user waits for it: the program
// started as main() starts it (offscreen), linked to the simulated appliance
// (tests/window/bluetooth_scenario.h) that holds the record, reading and
// drawing it. Each run is a process of its own, so that the drawing writes
// into memory new to the process, as after the program's start.
//
//   read_bench [--runs N] FILE...
//
// FILE is a `.settings` file (its last 28 bytes: the settings record, drawn
// on the traditional chart) or a `.recipes` file (its last 960 bytes: the
// four custom recipes, recipe 0 drawn on the custom chart).
//
// The window's thread is followed turn by turn of its event loop: its waits
// for events (the loop's poll) are idle time; a turn, from one wait to the
// next, is time in which the window cannot answer the user. The read's turns
// are the one in which the program takes the record from the answer (and
// draws it) and those after it (the paints), up to the first turn that
// writes to the appliance again (the next exchange, with the 20 ms pause the
// program keeps after each write) or until nothing has been left to do for
// 100 ms. Of those turns, summed (ms):
//   wall   wall-clock time;
//   cpu    the thread's processor time (CLOCK_THREAD_CPUTIME_ID: the
//          schedstat's first field brought up to date);
//   rq     time it waited for a processor (/proc/thread-self/schedstat,
//          second field);
//   sleep  wall - cpu - rq: time it was blocked (a lock, a condition
//          variable, a join, a page read from disk);
//   stall  the longest single turn (wall), the longest the loop stood still.
// Printed per file, median and maximum of the runs:
//   FILE wall=MED/MAX cpu=MED/MAX rq=MED/MAX sleep=MED/MAX stall=MED/MAX runs=N
#include "app/BV_pu_main.h"
#include "app/program.h"
#include "bench/fresh_process.h"
#include "bench/window_chart.h"
#include "bluetooth_scenario.h"

#include "platform/application.h"
#include "platform/dialogs.h"
#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- the window thread's turns

struct ThreadClock {
    double wall = 0; // ms
    double cpu = 0;
    double rq = 0;
};

int SchedstatFile = -1;

double RunQueueWaitMs()
{
    char text[128];
    const ssize_t length = pread(SchedstatFile, text, sizeof text - 1, 0);
    if (length <= 0)
        return 0;
    text[length] = '\0';
    unsigned long long onCpu = 0, waiting = 0;
    if (std::sscanf(text, "%llu %llu", &onCpu, &waiting) != 2)
        return 0;
    return double(waiting) / 1e6;
}

// The thread's clocks at one moment: a wait for a processor between two of
// the reads would count in one clock and not in another (and show as sleep,
// or as less than none), so they are read again where the run-queue wait
// changed while they were read.
ThreadClock Now()
{
    ThreadClock now;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const double before = RunQueueWaitMs();
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        now.wall = double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        now.cpu = double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
        now.rq = RunQueueWaitMs();
        if (now.rq == before)
            break;
    }
    return now;
}

struct Turns {
    double wall = 0;
    double cpu = 0;
    double rq = 0;
    double longest = 0;
};

// The program holds the record read (set up in ReadOnce).
std::function<bool()> RecordHeld;
// Writes the program has made to the appliance.
std::function<std::size_t()> WritesMade;

// The window thread's loop waits for events in glib's poll: the time between
// two polls is a turn of the loop. The read's turns are the one in which the
// program takes the record (and draws it) and those after it, up to the
// first that writes to the appliance (a new exchange, with the writes' own
// pauses) or until the read has settled.
struct TurnWatch {
    enum State { Off, Armed, Reading, Done };
    State state = Off;
    bool settled = false;
    ThreadClock turnStart;
    std::size_t writesAtStart = 0;
    Turns turns;

    void Count(const ThreadClock &end)
    {
        const double wall = end.wall - turnStart.wall;
        turns.wall += wall;
        turns.cpu += end.cpu - turnStart.cpu;
        turns.rq += end.rq - turnStart.rq;
        turns.longest = std::max(turns.longest, wall);
    }

    void TurnEnds()
    {
        if (state != Armed && state != Reading)
            return;
        const ThreadClock end = Now();
        const bool wrote = WritesMade() != writesAtStart;
        if (state == Armed) {
            if (RecordHeld()) {
                Count(end);
                state = Reading;
            }
        } else if (wrote) {
            state = Done;
        } else {
            Count(end);
            if (settled)
                state = Done;
        }
    }

    void TurnBegins()
    {
        if (state != Armed && state != Reading)
            return;
        writesAtStart = WritesMade();
        turnStart = Now();
    }
} Watch;

using GlibPoll = int (*)(pollfd *, unsigned, int);

int WatchedPoll(pollfd *fds, unsigned count, int timeout)
{
    Watch.TurnEnds();
    const int result = ::poll(fds, count, timeout);
    Watch.TurnBegins();
    return result;
}

// Puts WatchedPoll in the place of the poll of glib's main context (the
// window thread's loop). glib is loaded with Qt; its functions are looked up
// here, so that the benchmark needs no glib headers.
bool WatchTheLoop()
{
    using DefaultContext = void *(*)();
    using SetPoll = void (*)(void *, GlibPoll);
    const auto context = reinterpret_cast<DefaultContext>(dlsym(RTLD_DEFAULT, "g_main_context_default"));
    const auto setPoll = reinterpret_cast<SetPoll>(dlsym(RTLD_DEFAULT, "g_main_context_set_poll_func"));
    const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!context || !setPoll || !dispatcher || !dispatcher->inherits("QEventDispatcherGlib"))
        return false;
    // glib's GPollFD is laid out as struct pollfd on Linux.
    setPoll(context(), WatchedPoll);
    SchedstatFile = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    return SchedstatFile >= 0;
}

// ---------------------------------------------------------------- one read

struct Record {
    bool recipes = false;
    pultara::SettingsBytes settings = pultara::StartSettingsBlock();
    pultara::RecipeBytes recipeBlock{};
};

bool EndsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::optional<Record> ReadRecord(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Record record;
    record.recipes = EndsWith(path, ".recipes");
    if (!record.recipes && !EndsWith(path, ".settings"))
        return std::nullopt;
    const std::size_t size = record.recipes ? record.recipeBlock.size() : record.settings.size();
    if (bytes.size() < size)
        return std::nullopt;
    std::uint8_t *target = record.recipes ? record.recipeBlock.data() : record.settings.data();
    std::copy(bytes.end() - std::ptrdiff_t(size), bytes.end(), target);
    return record;
}

// The program holds the record (the status display's bytes 12 to 15 of the
// settings aside).
bool HoldsRecord(const Record &record)
{
    if (record.recipes)
        return Form1->Records.RecipeBlock == record.recipeBlock;
    const auto &held = Form1->Records.SettingsBlock;
    return std::equal(held.begin(), held.begin() + 12, record.settings.begin()) &&
           std::equal(held.begin() + 16, held.end(), record.settings.begin() + 16);
}

// One read in this process: prints "wall cpu rq stall" (ms).
int ReadOnce(int argc, char **argv, const std::string &path)
{
    const std::optional<Record> record = ReadRecord(path);
    if (!record) {
        std::fprintf(stderr, "%s: not a .settings or .recipes file of a whole record\n", path.c_str());
        return 1;
    }
    PrepareQtEnvironment();
    TQtApplication qtApplication(argc, argv);
    InstallProgramLook();
    TApplication application;
    QTemporaryDir dir; // the program's settings file goes there
    Application->SetExeName(dir.filePath(QStringLiteral("pultara")));
    int boxes = 0;
    SetMessageBoxHook([&boxes](const MessageBoxRequest &request) {
        std::fprintf(stderr, "message box: %s\n", qPrintable(request.text));
        ++boxes;
    });
    SetFileDialogHook([](const FileDialogRequest &) { return std::optional<QString>(); });
    if (!WatchTheLoop()) {
        std::fprintf(stderr, "the window's loop is not glib's (QT_NO_GLIB set?) or no schedstat\n");
        return 1;
    }

    auto bluetooth = NewSimulatedBluetooth();
    auto appliance = std::make_shared<AppliancePeer>();
    appliance->A.Recipes() = {};
    pultara::LoadDefaultCustomRecipes(appliance->A.Recipes());
    if (record->recipes)
        appliance->A.Recipes() = record->recipeBlock;
    else
        appliance->A.Settings() = record->settings;
    bluetooth->Radios = {RadioWithAppliance(appliance)};
    RecordHeld = [&record] { return HoldsRecord(*record); };
    WritesMade = [&appliance] { return appliance->A.WriteCount(); };
    InstallBluetooth(bluetooth);
    pultara::app::StartProgram();

    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer settle;
    const char *failure = nullptr;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (clock.elapsed() > 60000) {
            failure = "the program did not link up and read the record in 60 s";
            loop.quit();
        } else if (Watch.state == TurnWatch::Off) {
            if (Form1->IsConnected) {
                if (HoldsRecord(*record)) {
                    failure = "the record was read before the link was seen up";
                    loop.quit();
                }
                Watch.state = TurnWatch::Armed;
                Watch.TurnBegins();
            }
        } else if (Watch.state == TurnWatch::Reading && !settle.isValid()) {
            if (Form1->Protocol.QueueEmpty() && Form1->Protocol.ExchangeState == pultara::EngineState::Idle)
                settle.start();
        } else if (Watch.state == TurnWatch::Reading && settle.elapsed() >= 100) {
            Watch.settled = true;
        } else if (Watch.state == TurnWatch::Done) {
            loop.quit();
        }
    });
    check.start(2);
    loop.exec();
    check.stop();
    pultara::app::EndProgram();
    InstallBluetooth(nullptr);
    SetMessageBoxHook({});
    SetFileDialogHook({});
    if (failure) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), failure);
        return 1;
    }
    if (boxes > 0) {
        std::fprintf(stderr, "%s: the read raised message boxes\n", path.c_str());
        return 1;
    }
    std::printf("%.3f %.3f %.3f %.3f\n", Watch.turns.wall, Watch.turns.cpu, Watch.turns.rq, Watch.turns.longest);
    return 0;
}

// ---------------------------------------------------------------- the runs

std::string BaseName(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    pultara::bench::SetRuntimeDir();
    if (args.size() == 2 && args[0] == "--once") {
        PrepareProgramMemory();
        if (qgetenv("QT_QPA_PLATFORM").isEmpty())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt sees only the program's name, as in main().
        int qtArgc = 1;
        char *qtArgv[] = {argv[0], nullptr};
        return ReadOnce(qtArgc, qtArgv, args[1]);
    }
    int runs = 20;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--runs" && i + 1 < args.size())
            runs = std::max(1, std::atoi(args[++i].c_str()));
        else if (EndsWith(args[i], ".settings") || EndsWith(args[i], ".recipes"))
            files.push_back(args[i]);
        else {
            std::fprintf(stderr, "%s: not a .settings or .recipes file\n", args[i].c_str());
            return 2;
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: read_bench [--runs N] FILE.settings|FILE.recipes...\n");
        return 2;
    }
    const std::string program = pultara::bench::OwnProgram(argv[0]);
    int status = 0;
    for (const std::string &file : files) {
        std::vector<double> wall, cpu, rq, sleep, stall;
        for (int run = 0; run < runs; ++run) {
            const auto once = pultara::bench::RunOnce(program, file, 4);
            if (!once) {
                std::fprintf(stderr, "%s: run failed\n", file.c_str());
                status = 1;
                break;
            }
            const double w = (*once)[0], c = (*once)[1], q = (*once)[2], s = (*once)[3];
            wall.push_back(w);
            cpu.push_back(c);
            rq.push_back(q);
            sleep.push_back(w - c - q);
            stall.push_back(s);
        }
        if (wall.empty())
            continue;
        std::printf("%s", BaseName(file).c_str());
        for (const auto &[name, values] : {std::pair{"wall", &wall}, std::pair{"cpu", &cpu}, std::pair{"rq", &rq},
                                           std::pair{"sleep", &sleep}, std::pair{"stall", &stall}})
            std::printf(" %s=%.1f/%.1f", name, pultara::bench::Median(*values), *std::max_element(values->begin(), values->end()));
        std::printf(" runs=%d\n", int(wall.size()));
        std::fflush(stdout);
    }
    return status;
}
