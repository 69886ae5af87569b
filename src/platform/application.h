// The application object: creates the forms in the program's order, runs the
// message loop and shows every exception that escapes an event handler.
//
// - CreateForm sets the caller's form pointer before the form's constructor
//   runs, so code running inside the construction and OnCreate finds it; runs
//   OnCreate at the end of construction (an exception there is shown and the
//   creation goes on); shows the form when it is marked visible at creation;
//   the first form created becomes the main form.
// - Qt never sees an exception: TQtApplication::notify catches whatever
//   escapes an event, and every handler we call for a user's action runs
//   inside RunGuarded. Both end in ShowCurrentException, which shows
//   the exception's message (an exception that is no std::exception shows an
//   empty message) and lets the program go on.
#pragma once

#include "platform/types.h"

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>
#include <new>
#include <type_traits>

class TForm;

// Call before the QApplication is constructed: pixel sizes on every screen
// (no high-DPI scaling).
void PrepareQtEnvironment();

// Call first in main(): the window thread's allocations of up to a few
// megabytes (paint buffers, pictures, a chart's reduced lines and block
// ranges) are served from memory the process already has mapped, not by
// mapping, unmapping or moving the heap's end at each allocation. Each of
// those changes the process's memory map, which waits for every thread in
// the middle of making pages present (the chart's helpers, chart_points.h);
// the paints right after a long drawing would sleep on them. Memory of 4 MB
// or more (a long drawing's points) still has mappings of its own.
void PrepareProgramMemory();

// The Qt application with the last-resort exception boundary.
class TQtApplication : public QApplication {
public:
    TQtApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Registers the program's font (Tahoma of Debian's fonts-wine, bold derived
// from the regular face, "MS Sans Serif" mapped to it), makes Tahoma 11 px the application font and selects
// the Fusion style, so the window looks the same on every desktop.
// Returns false when the font files are missing (the default font is used).
bool InstallProgramLook();

// A font of the given family and pixel height (the forms' "height -11").
QFont PixelFont(const QString &family, int pixelHeight, bool bold = false);

class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    void Initialize();
    void SetMainFormOnTaskBar(bool value) { mainFormOnTaskBar_ = value; }
    bool MainFormOnTaskBar() const { return mainFormOnTaskBar_; }

    // Creates a form of type T into `reference` (see the file comment).
    template <class T>
    void CreateForm(T *&reference);

    // Runs the message loop until Terminate. Returns at once when the
    // application was terminated before or has no main form.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }

    TForm *MainForm() const { return mainForm_; }
    // Forgets the main form (the program's end, tests).
    void ResetMainForm() { mainForm_ = nullptr; }

    // The exception display: a message box with the message (empty for null).
    void ShowException(const std::exception *e);
    void ShowExceptionMessage(const QString &message);

    // The program's full path. Tests may point it elsewhere.
    QString ExeName() const;
    void SetExeName(const QString &path) { exeName_ = path; }

    QString Title() const { return title_; }
    void SetTitle(const QString &title) { title_ = title; }

private:
    void AfterFormCreated(TForm *form);

    TForm *mainForm_ = nullptr;
    bool terminated_ = false;
    bool running_ = false;
    bool mainFormOnTaskBar_ = false;
    QString exeName_;
    QString title_ = QStringLiteral("Brevona Pultara");
};

// The one application object (null before it is created).
extern TApplication *Application;

namespace pultara::platform {

// Runs `action` and shows any exception it throws with the application's
// exception display. Used at every boundary where a user's action (or a
// timer) calls into the program.
void RunGuarded(TObject *sender, const std::function<void()> &action);

// Shows the exception being handled (inside a catch block); works also
// without an application object.
void ShowCurrentException(TObject *sender);

} // namespace pultara::platform

template <class T>
void TApplication::CreateForm(T *&reference)
{
    static_assert(std::is_base_of_v<TForm, T>, "CreateForm makes forms");
    // The reference must name the form before its constructor runs.
    void *memory = ::operator new(sizeof(T));
    reference = static_cast<T *>(memory);
    T *form = nullptr;
    try {
        form = new (memory) T();
    } catch (...) {
        reference = nullptr;
        ::operator delete(memory);
        throw;
    }
    AfterFormCreated(form);
}
