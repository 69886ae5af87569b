// The program's start (order, first state, focus) and close (unsaved-changes
// question, settings file), and the orderly end.
#include "program_fixture.h"

#include "app/popups.h"
#include "app/settings_file.h"

#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstring>

namespace {

// Records the order in which things happen while the program starts.
class StartWatcher : public QObject {
public:
    // The event filter and the press observer of the first test both append here, so one list
    // gives the order across the two sources.
    std::vector<std::string> events;
    // Installed on the application object, this sees events for the program's objects before they
    // get them. Returning false lets each one go on to its target, so watching does not alter the
    // start.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window is recognised by its object name, so the match does not depend on the Form1
        // global being set when it is shown.
        if (event->type() == QEvent::Show && watched->objectName() == QStringLiteral("Form1"))
            events.push_back(std::string("Form1 shown, ProcessForm exists: ") + (ProcessForm ? "yes" : "no"));
        return false;
    }
};

// Presses Tab up to the given number of times and notes which direct child of Form1 holds the
// focus before each press. The result is shorter than the number of presses when several stops lie
// inside one child, and empty when nothing has the focus.
std::vector<QString> FocusCycle(int presses)
{
    std::vector<QString> owners;
    for (int i = 0; i < presses; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            break;
        QWidget *owner = focus;
        // Climbs from the focused widget to the ancestor directly under Form1, so a control deep
        // inside a page is reported as MainPageControl. A widget outside Form1 ends at its own
        // top-level window.
        while (owner->parentWidget() && owner->parentWidget() != Form1)
            owner = owner->parentWidget();
        EXPECT_TRUE(focus->isVisible()) << focus->objectName().toStdString();
        // Drops adjacent repeats only. A child reached again in a later round is listed again, and
        // the caller uses that to find where one round ends.
        if (owners.empty() || owners.back() != owner->objectName())
            owners.push_back(owner->objectName());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return owners;
}

} // namespace

TEST_F(ProgramTest, StartOrderMainWindowShownBeforeTheProgressWindowExistsAndConnectPressedOnce)
{
    StartWatcher watcher;
    qApp->installEventFilter(&watcher);
    // The press observer writes into the watcher's list, which puts the press after or before the
    // Show event. Form1 is tested first because a press can be reported while the global is still
    // null.
    pultara::platform::SetPressObserver([&](QObject *button) {
        if (Form1 && button == Form1->ConnectButton)
            watcher.events.push_back(std::string("connect pressed, Form1 visible: ")
                                     + (Form1->isVisible() ? "yes" : "no")
                                     + ", MessageForm exists: " + (MessageForm ? "yes" : "no"));
    });
    std::vector<std::string> handlers;
    pultara::app::SetHandlerObserver([&](const char *name) { handlers.emplace_back(name); });
    Start();
    // Watching ends with the start, so Show events caused by later steps cannot add entries to the
    // list compared below.
    qApp->removeEventFilter(&watcher);
    // The comparison is of the whole list, so it also fails if the window is shown twice or
    // connect is pressed twice: either would add a third entry.
    EXPECT_EQ(watcher.events,
              (std::vector<std::string>{"Form1 shown, ProcessForm exists: no",
                                        "connect pressed, Form1 visible: yes, MessageForm exists: no"}));
    // Showing the start settings moves five of the six bars off their design
    // positions; each move reaches the (then silenced) change handler.
    EXPECT_EQ(handlers, (std::vector<std::string>{"FormCreate", "AdvTrackBar0Change", "AdvTrackBar0Change",
                                                  "AdvTrackBar0Change", "AdvTrackBar0Change", "AdvTrackBar0Change",
                                                  "AllScaleButtonClick", "ConnectButtonClick"}));
    EXPECT_EQ(Application->MainForm(), Form1);
    // These two are fatal checks because the lines after them dereference the pointers. Both
    // windows must exist after the start but stay hidden.
    ASSERT_NE(ProcessForm, nullptr);
    ASSERT_NE(MessageForm, nullptr);
    EXPECT_FALSE(ProcessForm->isVisible());
    EXPECT_FALSE(MessageForm->isVisible());
    EXPECT_TRUE(Application->MainFormOnTaskBar());
}

// A save must not end the program by a signal: after the start, a write
// beyond a file-size limit or into a pipe whose reader has gone fails
// instead, and the save shows the error.
TEST_F(ProgramTest, StartIgnoresTheSignalsOfAFailingWrite)
{
    const int ignored[] = {SIGXFSZ, SIGPIPE};
    // Keeps the handling that was in force before the test, so the last loop can put it back for
    // the tests that run later in the same process.
    struct sigaction before[2] {};
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    // Both signals are first set to their default action. Otherwise an ignore setting inherited
    // from the parent process or left by an earlier start would pass the check without Start()
    // doing anything.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(::sigaction(ignored[i], &byDefault, &before[i]), 0);
    Start();
    for (int i = 0; i < 2; ++i) {
        struct sigaction now {};
        // With a null new action, sigaction only reports the current handling and changes nothing.
        ASSERT_EQ(::sigaction(ignored[i], nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_IGN) << strsignal(ignored[i]);
        ::sigaction(ignored[i], &before[i], nullptr);
    }
}

TEST_F(ProgramTest, FirstStateAfterCreation)
{
    std::vector<std::string> handlers;
    pultara::app::SetHandlerObserver([&](const char *name) { handlers.emplace_back(name); });
    Start();
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(Form1->MainPageControl->ActivePageIndex(), 0);
    EXPECT_EQ(std::count(handlers.begin(), handlers.end(), "MainPageControlChange"), 0)
        << "selecting the page by program runs no page change";
    EXPECT_EQ(Form1->UiLanguage, 1);
    // The same 4 is expected in the frames sent to the appliance by the manual control tests, so a
    // changed start value shows up there too.
    EXPECT_EQ(Form1->SelectedRecipe, 4);
    EXPECT_EQ(Form1->CurrentCustomRecipe, 0);
    EXPECT_EQ(Form1->CurrentChart, Form1->TraditionChart);
    EXPECT_EQ(Form1->WaterVolume, 200);
    EXPECT_EQ(Form1->StartTemperature, 22);
    EXPECT_EQ(Form1->LanguageButton->Caption(), QStringLiteral("ENG")) << "the language a press selects";

    const TTabSheet *custom[] = {Form1->CustomTabSheet0, Form1->CustomTabSheet1, Form1->CustomTabSheet2,
                                 Form1->CustomTabSheet3};
    // The number in the caption runs on from the page's index here: k = 0 gives "(4) " and k = 3
    // gives "(7) ".
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(custom[k]->Caption().startsWith(QStringLiteral("(%1) ").arg(4 + k)));

    TAdvStringGrid *grid = Form1->CustomRecipe0Grid;
    EXPECT_EQ(grid->ColWidths(0), 25);
    EXPECT_EQ(grid->ColWidths(1), 540);
    // Columns 0 and 1 are shown, 2 to 5 are hidden.
    for (int col = 0; col < 6; ++col)
        EXPECT_EQ(grid->IsHiddenColumn(col), col >= 2) << col;

    // The four boxes share one place on the window, so showing two at once would put one over the
    // other. The checks below expect just the foam sensor box to be unhidden.
    for (TGroupBox *box : {Form1->heatGroupBox, Form1->FoamSensorGroupBox, Form1->signalGroupBox, Form1->pauseGroupBox})
        EXPECT_EQ(box->pos(), QPoint(16, 454)) << box->objectName().toStdString();
    // isHidden() tells whether the widget itself was hidden, whatever its parents do. isVisible()
    // would also be false for a box whose page is not in front.
    EXPECT_TRUE(Form1->heatGroupBox->isHidden());
    EXPECT_TRUE(Form1->signalGroupBox->isHidden());
    EXPECT_TRUE(Form1->pauseGroupBox->isHidden());
    EXPECT_FALSE(Form1->FoamSensorGroupBox->isHidden());
    EXPECT_EQ(Form1->FoamSensorSpinEdit->MaxValue(), 29);

    // Bytes 12..15 as the status display leaves them: 0, 1, 0.
    const pultara::SettingsBytes expected = {94, 0, 30, 0, 70, 0, 4, 0, 45, 0, 100, 0, 0, 1,
                                             0,  0, 128, 0, 0, 0, 69, 0, 0, 0, 0x80, 0x16, 0, 0};
    EXPECT_EQ(Form1->Records.SettingsBlock, expected);
    EXPECT_FALSE(Form1->Records.TraditionalModified);
    EXPECT_FALSE(Form1->Records.CustomModified);

    // The volume and start-temperature bars stay visible on every page.
    for (int page : {0, 5}) {
        // isVisible() needs the parents to be visible too, so a bar placed on one of these two
        // pages would fail when the other is selected.
        Form1->MainPageControl->SetActivePageIndex(page);
        EXPECT_TRUE(Form1->CustomRecipe0TrackBar1->isVisible());
        EXPECT_TRUE(Form1->CustomRecipe0TrackBar2->isVisible());
    }
}

TEST_F(ProgramTest, FocusStartsOnThePagesAndTabNeverReachesTheDiagnosticControls)
{
    Start();
    // Qt reports a focus widget only for an active window, so the window is activated and events
    // are pumped until the focus arrives. The check is fatal because an empty cycle would make the
    // front() call below invalid.
    QApplication::setActiveWindow(Form1);
    ASSERT_TRUE(PumpUntil([] { return QApplication::focusWidget() != nullptr; }));
    QWidget *first = QApplication::focusWidget();
    EXPECT_TRUE(first == Form1->MainPageControl || Form1->MainPageControl->isAncestorOf(first));
    // Forty presses are meant to pass the starting control again. The round is cut at the second
    // appearance of the first name; if there is none, the whole list is compared.
    const std::vector<QString> cycle = FocusCycle(40);
    // Compress to one round and compare with the design's order of the
    // window's own focusable controls.
    std::vector<QString> round(cycle.begin(), std::find(cycle.begin() + 1, cycle.end(), cycle.front()));
    // Another direct child of Form1 that accepts Tab would appear as an extra name and fail the
    // comparison. Stops inside the page control are merged into its single entry.
    EXPECT_EQ(round, (std::vector<QString>{QStringLiteral("MainPageControl"), QStringLiteral("ConnectButton"),
                                           QStringLiteral("CustomRecipe0TrackBar1"),
                                           QStringLiteral("CustomRecipe0TrackBar2"), QStringLiteral("LanguageButton")}));
}

TEST_F(ProgramTest, SettingsFileIsTheProgramPathWithIni)
{
    EXPECT_EQ(pultara::app::SettingsFilePath(), IniPath());
    // The folder name has a dot as well, which shows that just the file's own suffix is replaced:
    // bin.d/pultara.exe becomes bin.d/pultara.ini.
    Application->SetExeName(dir.filePath(QStringLiteral("bin.d/pultara.exe")));
    EXPECT_EQ(pultara::app::SettingsFilePath(), dir.filePath(QStringLiteral("bin.d/pultara.ini")));
}

TEST_F(ProgramTest, SettingsFileCasesAtStartAndClose)
{
    struct Case {
        const char *name;
        const char *before; // nullptr: no file
        int language;       // after start
        const char *after;  // the file after an accepted close
    };
    // A missing file or a value that is no integer gives language 1, while 2 and 5 are taken over
    // and written back as they are. A new file gets plain line feeds; an existing one keeps its CR
    // LF ends, comments and foreign keys.
    const Case cases[] = {
        {"no file", nullptr, 1, "[ApplicationLanguage]\nLanguage=1\n"},
        {"0", "[ApplicationLanguage]\nLanguage=0\n", 0, "[ApplicationLanguage]\nLanguage=0\n"},
        {"2 written back", "[ApplicationLanguage]\nLanguage=2\n", 2, "[ApplicationLanguage]\nLanguage=2\n"},
        {"not an integer", "[ApplicationLanguage]\nLanguage=english\n", 1, "[ApplicationLanguage]\nLanguage=1\n"},
        {"other lines kept", "; mine\r\n[Window]\r\nLeft=10\r\n[ApplicationLanguage]\r\nLanguage=5\r\nTheme=dark\r\n", 5,
         "; mine\r\n[Window]\r\nLeft=10\r\n[ApplicationLanguage]\r\nLanguage=5\r\nTheme=dark\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file written by the previous case must go first, or the "no file" situation would
        // depend on the order of the table.
        QFile::remove(IniPath());
        if (c.before)
            WriteIni(QByteArray(c.before));
        // The previous case left its application terminated, so each case starts with a new one.
        // The program path has to be set before Start(), because the settings file's place is
        // derived from it.
        application = std::make_unique<TApplication>();
        Application->SetExeName(dir.filePath(QStringLiteral("pultara")));
        Start();
        EXPECT_EQ(Form1->UiLanguage, c.language);
        Form1->close();
        EXPECT_TRUE(Application->Terminated());
        // Read before EndProgram(), so the content is shown to come from the accepted close and
        // not from the tear-down.
        EXPECT_EQ(ReadIni(), QByteArray(c.after));
        pultara::app::EndProgram();
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ProgramTest, AWriteThatFailsIsDroppedAndTheProgramStillEnds)
{
    // The program's folder is a regular file: nothing can be read or written.
    QFile blocker(dir.filePath(QStringLiteral("folder")));
    // Opening for writing creates the empty file that then stands where the program's folder
    // should be. A path below a regular file cannot be opened, whatever the user's rights.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Application->SetExeName(dir.filePath(QStringLiteral("folder/pultara")));
    Start();
    EXPECT_EQ(Form1->UiLanguage, 1);
    // The button and the close both try to write, so the empty box list below covers the explicit
    // save as well as the close.
    Form1->Save_ini_file->Click();
    Form1->close();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(boxes.boxes.empty()) << "no message at start or at close";
}

TEST_F(ProgramTest, SaveIniFileButtonWritesAtOnce)
{
    Start();
    // Differs from the start value 1, so the file can hold 0 only if the button saves the current
    // field.
    Form1->UiLanguage = 0;
    Form1->Save_ini_file->Click();
    EXPECT_EQ(ReadIni(), QByteArray("[ApplicationLanguage]\nLanguage=0\n"));
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_FALSE(Application->Terminated());
}

namespace {
// In the table below Button1 cancels the close and Button2 goes on without saving. None stands for
// a case in which no question may appear.
enum class Answer { None, Button1, Button2, CloseBox };
}

TEST_F(ProgramTest, CloseWithAndWithoutUnsavedEdits)
{
    struct Case {
        const char *name;
        bool traditional, custom;
        Answer answer;
        bool ends;
    };
    const Case cases[] = {
        {"no edits: no question", false, false, Answer::None, true},
        {"traditional edits, Cancel", true, false, Answer::Button1, false},
        {"custom edits, close box", false, true, Answer::CloseBox, false},
        {"both edits, Continue without saving", true, true, Answer::Button2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(IniPath());
        application = std::make_unique<TApplication>();
        Application->SetExeName(dir.filePath(QStringLiteral("pultara")));
        Start();
        // A known window position is needed to work out where the question should be placed.
        Form1->MoveTo(100, 50);
        Form1->Records.TraditionalModified = c.traditional;
        Form1->Records.CustomModified = c.custom;
        int asked = 0;
        QPoint placed;
        // Queued before close() because the question holds up that call: the timer fires while the
        // question is open and answers it. Without a question it fires in PumpFor() below, finds
        // the window hidden and leaves asked at 0.
        QTimer::singleShot(0, MessageForm, [&] {
            if (!MessageForm->isVisible())
                return;
            ++asked;
            // The position is taken while the question is still open, before the answer closes it.
            placed = MessageForm->pos();
            if (c.answer == Answer::Button1)
                QTest::mouseClick(MessageForm->Button1, Qt::LeftButton);
            else if (c.answer == Answer::Button2)
                QTest::mouseClick(MessageForm->Button2, Qt::LeftButton);
            else
                MessageForm->close();
        });
        Form1->close();
        // Lets the timer run while the locals it captured by reference still exist.
        PumpFor(10);
        EXPECT_EQ(asked, c.answer == Answer::None ? 0 : 1);
        if (asked) {
            EXPECT_EQ(placed, pultara::app::PopupPlace(QPoint(100, 50), QSize(605, 594),
                                                       MessageForm->frameGeometry().size()));
        }
        EXPECT_EQ(Application->Terminated(), c.ends);
        EXPECT_EQ(Form1->isVisible(), !c.ends);
        EXPECT_EQ(QFile::exists(IniPath()), c.ends) << "written only when the close goes ahead";
        EXPECT_EQ(Form1->Records.TraditionalModified, c.traditional) << "the flags are never changed";
        EXPECT_EQ(Form1->Records.CustomModified, c.custom);
        pultara::app::EndProgram();
    }
}

TEST_F(ProgramTest, EndingStopsTheTimersBeforeTheWindowsGo)
{
    Start();
    // Both timers are switched on by hand, so finding them stopped later is the work of ShutDown()
    // and not of a timer that never ran.
    Form1->StateMachineTimer->SetEnabled(true);
    Form1->CheckStatusTimer->SetEnabled(true);
    TTimer *engine = Form1->StateMachineTimer;
    TTimer *poll = Form1->CheckStatusTimer;
    bool stoppedFirst = false;
    // The flag records just that Form1 was destroyed. The order is proved by the timer checks,
    // which stand before EndProgram() while the window and its timers still exist.
    QObject::connect(Form1, &QObject::destroyed, [&] { stoppedFirst = true; });
    Form1->ShutDown();
    EXPECT_FALSE(engine->Running());
    EXPECT_FALSE(poll->Running());
    pultara::app::EndProgram();
    EXPECT_TRUE(stoppedFirst);
    // The globals go back to null at the end, which code that tests them, such as the press
    // observers here, relies on.
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(ProcessForm, nullptr);
    EXPECT_EQ(MessageForm, nullptr);
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(ProgramTest, AnExceptionInFormCreateIsShownAndTheWindowStillOpens)
{
    // The settings file cannot make FormCreate fail; an exception from a
    // handler the start calls can: here the show-all press.
    pultara::platform::SetPressObserver([](QObject *button) {
        // The throw happens inside the press made by the start, so it travels out through the
        // start's own handlers. Form1 is tested first for presses made before it is set.
        if (Form1 && button == Form1->AllScaleButton)
            throw std::runtime_error("File does not exist.");
    });
    Start();
    // Removes the throwing observer, so a later press of the button in this process does not raise
    // the exception again.
    pultara::platform::SetPressObserver({});
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("File does not exist."));
    EXPECT_TRUE(boxes.boxes[0].exceptionDisplay);
    EXPECT_TRUE(Form1->isVisible());
    // MessageForm does not exist yet while the start presses connect, as the first test shows, so
    // finding it here proves that the start went past the failed handler.
    ASSERT_NE(MessageForm, nullptr) << "the start goes on";
}
