// Saves pictures of the traditional, first custom and manual-control pages of
// the main window into a folder. The window is started exactly as main()
// starts it; the pages are chosen as the user does, by a click on their tab.
// On the custom page a heating step is chosen by a click on its row, so the
// step editor shows it (and the chart circles its last point).
// Run it on a real X server (Xvfb): the pictures are taken from the screen.
//
// Usage: pultara_screenshot FOLDER   (writes traditional.png, custom.png, manual.png)
#include "unattended_window.h"

#include "app/program.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QTabBar>
#include <QTest>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    PrepareQtEnvironment();
    char *qtArgv[] = {argv[0], nullptr};
    int qtArgc = 1;
    TQtApplication qtApplication(qtArgc, qtArgv);
    InstallProgramLook();
    TApplication application;
    // An unattended run must not wait for a message box.
    SetMessageBoxHook([](const MessageBoxRequest &request) {
        std::fprintf(stderr, "message box: %s\n", qPrintable(request.text));
    });

    pultara::app::StartProgram();
    int failures = 0;
    if (!Form1 || !QTest::qWaitForWindowExposed(Form1, 10000)) {
        std::fprintf(stderr, "the main window did not appear\n");
        failures = 1;
    }
    struct Page {
        int index;
        const char *file;
    };
    for (const Page page : {Page{0, "traditional.png"}, Page{1, "custom.png"}, Page{5, "manual.png"}}) {
        if (failures)
            break;
        QTabBar *tabs = Form1->MainPageControl->tabBar();
        if (Form1->MainPageControl->ActivePageIndex() != page.index)
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page.index).center());
        if (page.index == 1) {
            // MORNING's fourth step: heating to 94 degrees for 120 s.
            TAdvStringGrid *grid = Form1->CustomRecipe0Grid;
            const QModelIndex cell = grid->model()->index(3, 1);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
            if (Form1->SelectedStep != 3 || Form1->heatGroupBox->isHidden()) {
                std::fprintf(stderr, "the heating step was not selected\n");
                ++failures;
                break;
            }
        }
        QTest::qWait(300);
        QPixmap shot;
        if (QScreen *screen = Form1->screen())
            shot = screen->grabWindow(Form1->winId());
        if (shot.isNull() || shot.size() != Form1->size())
            shot = Form1->grab();
        const QString path = QDir(folder).filePath(QString::fromLatin1(page.file));
        if (shot.size() != QSize(605, 594) || !shot.save(path, "PNG")) {
            std::fprintf(stderr, "could not save %s (%dx%d)\n", qPrintable(path), shot.width(), shot.height());
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
    }
    pultara::app::EndProgram();
    return failures ? 1 : 0;
}
