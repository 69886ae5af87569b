/*
 * Tests the order of events when a page control changes its active sheet. Handlers on the sheets
 * and the control append to one list, which tells a selection by program from a click on a tab and
 * a shown control from a hidden one.
 */
#include "platform/controls.h"

#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Pages {
    std::vector<std::string> events; // outlives the widgets
    QWidget window;
    TPageControl *control = new TPageControl(&window);
    TTabSheet *a = new TTabSheet(control, QStringLiteral("A"));
    TTabSheet *b = new TTabSheet(control, QStringLiteral("B"));
    TTabSheet *c = new TTabSheet(control, QStringLiteral("C"));

    Pages()
    {
        control->setGeometry(0, 0, 300, 200);
        for (auto [sheet, name] : {std::pair{a, "a"}, std::pair{b, "b"}, std::pair{c, "c"}}) {
            // Copied into a named string because a C++17 lambda cannot capture a structured
            // binding; each handler keeps its own copy after the loop ends.
            const std::string n = name;
            sheet->OnShow = [this, n](TObject *) { events.push_back("show " + n); };
            sheet->OnHide = [this, n](TObject *) { events.push_back("hide " + n); };
        }
        control->OnChange = [this](TObject *) { events.push_back("change"); };
    }
};

} // namespace

TEST(TPageControl, SelectionByProgramRaisesNoOnChange)
{
    Pages pages;
    pages.window.show();
    // Showing the window has already raised the first sheet's OnShow, which is not part of this
    // check.
    pages.events.clear();
    pages.control->SetActivePageIndex(2);
    EXPECT_EQ(pages.control->ActivePageIndex(), 2);
    EXPECT_EQ(pages.events, (std::vector<std::string>{"hide a", "show c"}));
}

TEST(TPageControl, UsersChangeHidesShowsThenRaisesOnChange)
{
    Pages pages;
    pages.window.show();
    pages.events.clear();
    QTabBar *bar = pages.control->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(pages.control->ActivePageIndex(), 1);
    EXPECT_EQ(pages.events, (std::vector<std::string>{"hide a", "show b", "change"}));
}

TEST(TPageControl, SheetsAreShownOnlyWhileThePageControlIs)
{
    Pages pages;
    pages.control->SetActivePageIndex(1); // window not shown yet
    // Changing the page while the window is hidden raises neither a hide for the first sheet nor a
    // show for the second; the show comes when the window appears.
    EXPECT_TRUE(pages.events.empty());
    pages.window.show();
    EXPECT_EQ(pages.events, (std::vector<std::string>{"show b"}));
    pages.window.hide();
    EXPECT_EQ(pages.events, (std::vector<std::string>{"show b", "hide b"}));
}
