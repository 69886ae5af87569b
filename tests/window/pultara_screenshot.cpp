// Saves pictures of every page of the main window in both languages into a
// folder. The window is started exactly as main() starts it, with a settings
// file that asks for English; the pages are chosen as the user does, by a
// click on their tab, and the language by a click on the language button.
// On the first custom page a heating step is chosen by a click on its row, so
// the step editor shows it (and the chart circles its last point).
// Run it on a real X server (Xvfb): the pictures are taken from the screen.
//
// Usage: pultara_screenshot FOLDER
// Writes, for LANG en and then ru: traditional-LANG.png, custom4-LANG.png to
// custom7-LANG.png (the pages "(4)" to "(7)") and manual-LANG.png.
#include "unattended_window.h"

#include "app/program.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <iterator>

namespace {

const char *const PageFiles[] = {"traditional", "custom4", "custom5", "custom6", "custom7", "manual"};

void Click(QWidget *widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::qWait(300);
}

// MORNING's fourth step on the first custom page: heating to 94 degrees for
// 120 s, chosen by a click on its row.
bool SelectHeatingStep()
{
    TAdvStringGrid *grid = Form1->CustomRecipe0Grid;
    const QModelIndex cell = grid->model()->index(3, 1);
    Click(grid->viewport(), grid->visualRect(cell).center());
    if (Form1->SelectedStep != 3 || Form1->heatGroupBox->isHidden()) {
        std::fprintf(stderr, "the heating step was not selected\n");
        return false;
    }
    return true;
}

// Every page, each chosen by a click on its tab; false when a picture failed.
bool SaveEveryPage(const QString &folder, const char *language)
{
    bool ok = true;
    QTabBar *tabs = Form1->MainPageControl->tabBar();
    for (int page = 0; page < int(std::size(PageFiles)); ++page) {
        if (Form1->MainPageControl->ActivePageIndex() != page)
            Click(tabs, tabs->tabRect(page).center());
        if (page == 1 && !SelectHeatingStep())
            ok = false;
        const QString file = QStringLiteral("%1-%2.png").arg(QLatin1String(PageFiles[page]), QLatin1String(language));
        ok = SaveMainWindowPicture(QDir(folder).filePath(file)) && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    UnattendedApplication application(argv[0]);

    // The settings file lies beside the program: a private one asks for English.
    QTemporaryDir home;
    QFile ini(home.filePath(QStringLiteral("pultara.ini")));
    if (!home.isValid() || !ini.open(QIODevice::WriteOnly) || ini.write("[ApplicationLanguage]\nLanguage=0\n") < 0) {
        std::fprintf(stderr, "could not write the settings file\n");
        return 1;
    }
    ini.close();
    Application->SetExeName(home.filePath(QStringLiteral("pultara")));

    pultara::app::StartProgram();
    int failures = 0;
    if (!Form1 || !QTest::qWaitForWindowExposed(Form1, 10000)) {
        std::fprintf(stderr, "the main window did not appear\n");
        failures = 1;
    } else {
        QTest::qWait(300);
        if (Form1->UiLanguage != 0 || !SaveEveryPage(folder, "en"))
            ++failures;
        Click(Form1->LanguageButton, Form1->LanguageButton->rect().center());
        if (Form1->UiLanguage != 1 || !SaveEveryPage(folder, "ru"))
            ++failures;
    }
    pultara::app::EndProgram();
    return failures ? 1 : 0;
}
