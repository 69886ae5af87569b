// Saves the four default recipes as recipe files, in Russian and in English,
// through the custom page's save button (the save dialog answered by the
// tool), so that other programs can be tried on files the program wrote.
// The window is started as main() starts it, on the offscreen platform.
//
// Usage: pultara_recipe_files FOLDER   (writes ru-1.csv .. ru-4.csv, en-1.csv .. en-4.csv)
#include "unattended_window.h"

#include "app/program.h"

#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTest>

#include <cstdio>
#include <optional>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    int boxes = 0;
    UnattendedApplication application(argv[0], [&boxes] { ++boxes; });
    pultara::app::StartProgram();
    if (!Form1) {
        std::fprintf(stderr, "the main window did not start\n");
        return 1;
    }
    const int startBoxes = boxes; // the start's connection attempt without a radio
    QString next;
    SetFileDialogHook([&next](const FileDialogRequest &) -> std::optional<QString> { return next; });

    int failures = 0;
    for (const auto &[language, prefix] : {std::pair{1, "ru"}, std::pair{0, "en"}}) {
        Form1->UiLanguage = language;
        for (int k = 0; k < 4; ++k) {
            QTabBar *tabs = Form1->MainPageControl->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(k + 1).center());
            Form1->ShowCustomRecipes();
            next = folder.filePath(QStringLiteral("%1-%2.csv").arg(QLatin1String(prefix)).arg(k + 1));
            QTest::mouseClick(Form1->SaveToFileCustomRecipeButton, Qt::LeftButton);
            if (!QFile::exists(next)) {
                std::fprintf(stderr, "not written: %s\n", qPrintable(next));
                ++failures;
            } else {
                std::printf("%s\n", qPrintable(next));
            }
        }
    }
    if (boxes != startBoxes)
        ++failures;
    SetFileDialogHook({});
    pultara::app::EndProgram();
    return failures ? 1 : 0;
}
