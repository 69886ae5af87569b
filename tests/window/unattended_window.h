// For the screenshot tools: the Qt and application objects set up exactly as
// main() sets them up, message boxes printed instead of shown (an unattended
// run must not wait for one), and a picture of the main window as on screen.
#pragma once

#include "app/BV_pu_main.h"

#include "platform/application.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <functional>

class UnattendedApplication {
public:
    // `onBox` is told of every message box after it has been printed.
    explicit UnattendedApplication(char *argv0, std::function<void()> onBox = {})
        : qtArgv_{argv0, nullptr}, qtApplication_((PrepareQtEnvironment(), qtArgc_), qtArgv_)
    {
        InstallProgramLook();
        SetMessageBoxHook([onBox](const MessageBoxRequest &request) {
            std::fprintf(stderr, "message box: %s\n", qPrintable(request.text));
            if (onBox)
                onBox();
        });
    }

private:
    int qtArgc_ = 1;
    char *qtArgv_[2];
    TQtApplication qtApplication_;
    TApplication application_;
};

// Saves the main window as it is on the screen (or as it paints itself when
// the screen cannot be read) into `path`; false, with a message, on failure.
inline bool SaveMainWindowPicture(const QString &path)
{
    QPixmap shot;
    if (QScreen *screen = Form1->screen())
        shot = screen->grabWindow(Form1->winId());
    if (shot.isNull() || shot.size() != Form1->size())
        shot = Form1->grab();
    if (shot.size() != QSize(605, 594) || !shot.save(path, "PNG")) {
        std::fprintf(stderr, "could not save %s (%dx%d)\n", qPrintable(path), shot.width(), shot.height());
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}
