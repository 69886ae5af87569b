// Message boxes and the file dialogs.
//
// Every message box goes through one function. Tests (and anything that must
// not block) install a hook that receives the box's text, type and place
// instead of a modal box being shown.
#pragma once

#include "platform/types.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

struct MessageBoxRequest {
    QString text;
    TMsgDlgType type = mtInformation;
    QString caption;
    bool positioned = false;    // true: top-left corner at `position`
    QPoint position;            // screen coordinates
    bool exceptionDisplay = false; // shown by the application's exception display
};

using MessageBoxHook = std::function<void(const MessageBoxRequest &)>;

// Replaces the real message box (an empty hook restores it).
void SetMessageBoxHook(MessageBoxHook hook);

// Shows a request: the hook when one is installed, else a modal box.
void ShowMessageBoxRequest(const MessageBoxRequest &request);

// A modal message box with its type's icon and caption and one OK button,
// its top-left corner at screen position (x, y). Returns mrOk.
int MessageDlgPos(const QString &text, TMsgDlgType type, int buttons, int helpContext, int x, int y);

// The program's message box: at the main window's outer Left + 100, Top + 100,
// one OK button.
void MessageBoxAt(const QWidget *mainWindow, const QString &text, TMsgDlgType type);

// The caption that a message box of the type shows ("Error", ...).
QString MessageBoxCaption(TMsgDlgType type);

// File dialogs. Filter in the form "Description (*.ext)|*.ext|...".
struct FileDialogRequest {
    bool save = false;
    QString title;
    QString filter;
    QString fileName;     // proposed name
    QString defaultExt;   // without dot
};
// Returns the chosen path, or nothing when the user cancelled.
using FileDialogHook = std::function<std::optional<QString>(const FileDialogRequest &)>;
void SetFileDialogHook(FileDialogHook hook);

class TCommonFileDialog {
public:
    virtual ~TCommonFileDialog() = default;
    QString Filter() const { return filter_; }
    void SetFilter(const QString &filter) { filter_ = filter; }
    QString FileName() const { return fileName_; }
    void SetFileName(const QString &name) { fileName_ = name; }
    QString DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const QString &ext) { defaultExt_ = ext; }
    QString Title() const { return title_; }
    void SetTitle(const QString &title) { title_ = title; }

    // Shows the dialog; true when the user chose a file (then FileName is
    // the chosen path; a name typed without extension gets DefaultExt).
    // Neither dialog asks before replacing a file or insists that it exists.
    bool Execute();

protected:
    explicit TCommonFileDialog(bool save) : save_(save) {}

private:
    bool save_;
    QString filter_, fileName_, defaultExt_, title_;
};

class TOpenDialog : public TCommonFileDialog {
public:
    TOpenDialog() : TCommonFileDialog(false) {}
};

class TSaveDialog : public TCommonFileDialog {
public:
    TSaveDialog() : TCommonFileDialog(true) {}
};

namespace pultara::platform {
// "CSV files (*.csv)|*.csv" -> the Qt name filters "CSV files (*.csv)".
QStringList QtNameFilters(const QString &filter);
// Adds ".ext" to a path whose file name has no extension.
QString WithDefaultExtension(const QString &path, const QString &defaultExt);
} // namespace pultara::platform
