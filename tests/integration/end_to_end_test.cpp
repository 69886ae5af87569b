// The whole program driven as a user drives it, over the real Bluetooth stack:
// the start of main() with the window code unchanged and the BlueZ backend,
// against the simulated BlueZ and appliance of sim_bluez.py. Every command is
// given through the window's own controls (buttons clicked, pages chosen by
// their tabs, track bars moved, grid cells edited); what arrived is checked on
// the appliance through the simulation's control interface, and what the
// program shows is checked in the window. Message boxes are captured instead
// of shown; the unsaved-changes question is answered by a click.
//
// Each case starts the program afresh and connects through the start's own
// connection attempt; the appliance is put back to its own state first.
// Run through sim_bluez.py (ctest does), never against the machine's own bus.
#include "app/BV_pu_main.h"
#include "app/MessageFormC.h"
#include "app/ProcessFormC.h"
#include "app/program.h"

#include "platform/application.h"
#include "platform/dialogs.h"
#include "protocol/command_codes.h"
#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"

#include "../recipes/recipe_test_support.h"
#include "../window/user_input.h"
#include "sim_control.h"

#include <QFile>
#include <QLocale>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using pultara::SettingsField;

// Bounds for the waits. Generous, so that a loaded machine only makes the run
// slower; a wait returns as soon as its condition holds.
constexpr int ConnectMs = 30000;   // discovery (3 s), connection, set-up, both reads
constexpr int CommandMs = 20000;   // a command and its answer, a write of either record
constexpr int GiveUpMs = 30000;    // five unanswered attempts and the give-up
constexpr int StatusPollMs = 8000; // the next status request on the manual page (every 1 s)

// Pages of the main window by tab index.
constexpr int TraditionalPage = 0;
constexpr int CustomPage0 = 1;
constexpr int ManualPage = 5;

QByteArray Bytes(const pultara::SettingsBytes &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()));
}

QByteArray Bytes(const pultara::RecipeBytes &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()));
}

pultara::SettingsBytes SettingsOf(const QByteArray &bytes)
{
    pultara::SettingsBytes out{};
    std::copy_n(bytes.constData(), std::min<std::size_t>(out.size(), std::size_t(bytes.size())), out.begin());
    return out;
}

pultara::RecipeBytes RecipesOf(const QByteArray &bytes)
{
    pultara::RecipeBytes out{};
    std::copy_n(bytes.constData(), std::min<std::size_t>(out.size(), std::size_t(bytes.size())), out.begin());
    return out;
}

struct Box {
    QString text;
    TMsgDlgType type;
};

// The answer given to the unsaved-changes question.
enum class Answer { Continue, Cancel };

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PULTARA_SIM_BLUEZ"))
            GTEST_SKIP() << "runs only inside tests/integration/sim_bluez.py";
        ASSERT_TRUE(appliance.Restore()) << "the simulation's control interface";
        defaults = ApplianceDefaults();
        ASSERT_EQ(defaults.size(), 960 + 28);
        ASSERT_TRUE(dir.isValid());
        WriteLanguage(0);                  // English texts
        QLocale::setDefault(QLocale::c()); // durations shown with a decimal point
        application = std::make_unique<TApplication>();
        Application->SetExeName(dir.filePath(QStringLiteral("pultara")));
        SetMessageBoxHook([this](const MessageBoxRequest &request) { boxes.push_back({request.text, request.type}); });
        WatchForTheQuestion();

        pultara::app::StartProgram();
        ASSERT_NE(Form1, nullptr);
        ASSERT_NO_FATAL_FAILURE(WaitConnectedAndRead(0));
    }

    void TearDown() override
    {
        questionWatch.reset();
        pultara::app::EndProgram();
        application.reset();
        SetMessageBoxHook({});
        SetFileDialogHook({});
        QLocale::setDefault(QLocale::system());
        QTest::qWait(200); // BlueZ sees the link end before the next start
    }

    void WriteLanguage(int language)
    {
        QFile ini(dir.filePath(QStringLiteral("pultara.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[ApplicationLanguage]\nLanguage=" + QByteArray::number(language) + "\n");
    }

    // The unsaved-changes dialog is modal: a watch answers it with the answer
    // the case expects, or with "Cancel" and a failure when none is expected.
    void WatchForTheQuestion()
    {
        questionWatch = std::make_unique<QTimer>();
        questionWatch->setInterval(50);
        QObject::connect(questionWatch.get(), &QTimer::timeout, [this] {
            if (!MessageForm || !MessageForm->isVisible())
                return;
            ++questionsAsked;
            if (!expectedAnswer) {
                ADD_FAILURE() << "the unsaved-changes question opened unexpectedly";
                QTest::mouseClick(MessageForm->Button1, Qt::LeftButton);
                return;
            }
            QTest::mouseClick(*expectedAnswer == Answer::Continue ? MessageForm->Button2 : MessageForm->Button1,
                              Qt::LeftButton);
        });
        questionWatch->start();
    }

    static bool Idle()
    {
        const pultara::ProtocolState &p = Form1->Protocol;
        return p.QueueEmpty() && p.ExchangeState == pultara::EngineState::Idle && !ProcessForm->isVisible();
    }

    // Connected, with both records read since `mark` and the engine idle.
    void WaitConnectedAndRead(std::size_t mark)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return Form1->IsConnected && Idle() && appliance.CountSince(mark, pultara::CmdReadCustomRecipes) > 0 &&
                       appliance.CountSince(mark, pultara::CmdReadTraditionalRecipe) > 0;
            },
            ConnectMs))
            << "connected " << Form1->IsConnected << "; " << BoxesText();
    }

    // Waits until the engine has nothing left to do and `done` holds.
    static bool WaitUntil(const std::function<bool()> &done, int ms = CommandMs)
    {
        return QTest::qWaitFor([&] { return done() && Idle(); }, ms);
    }

    // Chooses a page as the user does, by a click on its tab.
    static void ChoosePage(int index)
    {
        QTabBar *tabs = Form1->MainPageControl->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        ASSERT_EQ(Form1->MainPageControl->ActivePageIndex(), index);
    }

    // A click on a button the user can see and press.
    static void Click(QAbstractButton *button)
    {
        ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    static std::vector<std::string> GridTexts()
    {
        std::vector<std::string> texts;
        for (int row = 0; row < 9; ++row)
            texts.push_back(Form1->TraditionRecipeGrid->Cells(1, row).toStdString());
        return texts;
    }

    static std::vector<int> BarPositions()
    {
        return {Form1->AdvTrackBar2->Position(), Form1->AdvTrackBar3->Position(), Form1->AdvTrackBar4->Position(),
                Form1->AdvTrackBar6->Position(), Form1->AdvTrackBar8->Position(), Form1->AdvTrackBar10->Position()};
    }

    static std::vector<pultara::Point> PointsOf(const TLineSeries *series)
    {
        std::vector<pultara::Point> points;
        for (int i = 0; i < series->Count(); ++i)
            points.push_back({series->XValue(i), series->YValue(i), series->Label(i).toStdString()});
        return points;
    }

    // The custom chart that `recipe` of `block` gives at the program's start
    // volume and temperature.
    static std::vector<pultara::Point> ChartOf(const QByteArray &block, int recipe)
    {
        pultara::ChartState state;
        pultara::RecordingSeries power, temperature;
        pultara::FakeStepGrid grid;
        grid.rowCount = pultara::RecipeStepCount(RecipesOf(block), recipe);
        pultara::DrawCustomRecipeChart(state, RecipesOf(block), recipe, power, temperature, grid);
        return temperature.points;
    }

    // What the program and the appliance were doing, for failure messages.
    std::string BoxesText() const
    {
        std::string text = boxes.empty() ? "no box" : "boxes:";
        for (const Box &b : boxes)
            text += " \"" + b.text.toStdString() + "\"";
        const pultara::ProtocolState &p = Form1->Protocol;
        text += "; engine state " + std::to_string(int(p.ExchangeState)) + ", queue " +
                std::to_string(p.QueueHead) + ".." + std::to_string(p.QueueLast) + ", label \"" +
                Form1->Label1->Caption().toStdString() + "\", connected " + std::to_string(Form1->IsConnected) +
                "; the appliance took";
        for (int code : appliance.FramesSeen())
            text += " " + std::to_string(code);
        return text;
    }

    // The engine has given up: its box, the connect button back, the
    // disconnected state and the Bluetooth side closed.
    void ExpectGivenUp(std::size_t boxesBefore)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.size() > boxesBefore; }, GiveUpMs)) << BoxesText();
        QTest::qWait(300); // a second box would follow at once
        ASSERT_EQ(boxes.size(), boxesBefore + 1) << BoxesText();
        EXPECT_EQ(boxes.back().text, QStringLiteral("No connection to device"));
        EXPECT_EQ(boxes.back().type, mtError);
        EXPECT_FALSE(Form1->IsConnected);
        EXPECT_TRUE(Form1->ConnectButton->isEnabled());
        EXPECT_FALSE(Form1->wclBluetoothManager1->Active());
        EXPECT_FALSE(Form1->CheckStatusTimer->Enabled()) << "no poll while disconnected";
    }

    // Connects again by the connect button, as the user does.
    void Reconnect()
    {
        const std::size_t mark = appliance.FramesSeen().size();
        ASSERT_NO_FATAL_FAILURE(Click(Form1->ConnectButton));
        ASSERT_NO_FATAL_FAILURE(WaitConnectedAndRead(mark));
    }

    SimAppliance appliance;
    QByteArray defaults; // the appliance's own recipes, then its settings
    QTemporaryDir dir;
    std::unique_ptr<TApplication> application;
    std::vector<Box> boxes;
    std::unique_ptr<QTimer> questionWatch;
    std::optional<Answer> expectedAnswer;
    int questionsAsked = 0;
};

// ---------------------------------------------------------------- settings

TEST_F(EndToEnd, SettingsAreReadWrittenAndSetToTheAppliancesDefaults)
{
    EXPECT_EQ(Bytes(Form1->Records.SettingsBlock), appliance.Settings()) << "read at the connection";

    // Read: the appliance's settings changed at the appliance, read by the
    // button of the traditional page.
    pultara::SettingsBytes changed = SettingsOf(appliance.Settings());
    pultara::SetSettingsField(changed, SettingsField::CookingTemperature, 91);
    pultara::SetSettingsField(changed, SettingsField::Stage2Power, 50);
    pultara::SetSettingsField(changed, SettingsField::PulseDuration, 96); // 1.5 s
    ASSERT_TRUE(appliance.SetSettings(Bytes(changed)));
    std::size_t mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->ReadTraditionalRecipeButton));
    ASSERT_TRUE(WaitUntil([&] { return appliance.CountSince(mark, pultara::CmdReadTraditionalRecipe) == 1; }));
    EXPECT_EQ(Bytes(Form1->Records.SettingsBlock), Bytes(changed));
    EXPECT_EQ(GridTexts(), (std::vector<std::string>{"90", "50", "91", "100.00", "65", "1.50", "3", "2.50", "40"}));
    EXPECT_EQ(BarPositions(), (std::vector<int>{90, 50, 91, 65, 3, 40}));

    // Write: a track bar moved and a duration typed on the traditional page,
    // then "Write settings to device".
    Form1->AdvTrackBar4->Slider()->setValue(97); // cooking temperature
    ASSERT_TRUE(Form1->Records.TraditionalModified);
    ASSERT_NO_FATAL_FAILURE(EditDurationCell(3, QStringLiteral("120"))); // cooking time, s
    mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->SaveTraditionalRecipeButton));
    ASSERT_TRUE(WaitUntil([&] {
        return appliance.CountSince(mark, pultara::CmdSaveTraditionalRecipe) == 1 &&
               !Form1->Records.TraditionalModified;
    })) << BoxesText();
    const pultara::SettingsBytes written = SettingsOf(appliance.Settings());
    EXPECT_EQ(pultara::GetSettingsField(written, SettingsField::CookingTemperature), 97u);
    EXPECT_EQ(pultara::GetSettingsField(written, SettingsField::CookingTime), 120u * 64u);
    EXPECT_EQ(pultara::GetSettingsField(written, SettingsField::Stage2Power), 50u);
    EXPECT_EQ(Bytes(written), Bytes(Form1->Records.SettingsBlock)) << "the appliance holds the program's record";
    const std::vector<int> commands = appliance.CommandsSince(mark);
    EXPECT_EQ(commands, (std::vector<int>{pultara::CmdSaveTraditionalRecipe}));

    // Read back: the same record, shown again.
    mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->ReadTraditionalRecipeButton));
    ASSERT_TRUE(WaitUntil([&] { return appliance.CountSince(mark, pultara::CmdReadTraditionalRecipe) == 1; }));
    EXPECT_EQ(Bytes(Form1->Records.SettingsBlock), Bytes(written));
    EXPECT_EQ(GridTexts()[2], "97");
    EXPECT_EQ(GridTexts()[3], "120.00");
    EXPECT_EQ(Form1->AdvTrackBar4->Position(), 97);

    // Defaults: "Set default settings" restores the appliance's own record,
    // which the program then reads and shows.
    mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->ResetTraditionalRecipeButton));
    ASSERT_TRUE(WaitUntil([&] {
        return appliance.CountSince(mark, pultara::CmdResetTraditionalRecipe) == 1 &&
               appliance.CountSince(mark, pultara::CmdReadTraditionalRecipe) == 1;
    })) << BoxesText();
    EXPECT_EQ(appliance.Settings(), defaults.mid(960));
    EXPECT_EQ(Bytes(Form1->Records.SettingsBlock), defaults.mid(960));
    EXPECT_EQ(GridTexts(), (std::vector<std::string>{"90", "35", "93", "100.00", "65", "1.00", "3", "2.50", "40"}));
    EXPECT_EQ(BarPositions(), (std::vector<int>{90, 35, 93, 65, 3, 40}));
    EXPECT_FALSE(Form1->Records.TraditionalModified);
    EXPECT_TRUE(Form1->IsConnected);
    EXPECT_TRUE(boxes.empty()) << BoxesText();
    EXPECT_EQ(questionsAsked, 0);
}

// ---------------------------------------------------------------- custom recipes

TEST_F(EndToEnd, CustomRecipesAreReadWrittenAndSetToTheAppliancesDefaults)
{
    EXPECT_EQ(Bytes(Form1->Records.RecipeBlock), appliance.Recipes()) << "read at the connection";
    ASSERT_NO_FATAL_FAILURE(ChoosePage(CustomPage0 + 1)); // the second recipe
    EXPECT_EQ(PointsOf(Form1->Recipe_1_Temperature_Series), ChartOf(appliance.Recipes(), 1));

    // Read: the second recipe changed at the appliance.
    pultara::RecipeBytes changed = RecipesOf(appliance.Recipes());
    pultara::RenameRecipe(changed, 1, "E2E READ");
    pultara::SetRecipeStep(changed, 1, 1, {90, 40, 3840});
    ASSERT_TRUE(appliance.SetRecipes(Bytes(changed)));
    std::size_t mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->ReadCustomRecipeButton));
    ASSERT_TRUE(WaitUntil([&] { return appliance.CountSince(mark, pultara::CmdReadCustomRecipes) == 1; }));
    EXPECT_EQ(Bytes(Form1->Records.RecipeBlock), Bytes(changed));
    EXPECT_EQ(PointsOf(Form1->Recipe_1_Temperature_Series), ChartOf(Bytes(changed), 1)) << "the chart redrawn";

    // Write: the records the program holds replace what the appliance holds.
    ASSERT_TRUE(appliance.SetRecipes(defaults.left(960)));
    mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->SaveCustomRecipeButton));
    ASSERT_TRUE(WaitUntil([&] { return appliance.CountSince(mark, pultara::CmdSaveCustomRecipes) == 1; }))
        << BoxesText();
    EXPECT_EQ(appliance.Recipes(), Bytes(changed));
    EXPECT_FALSE(Form1->Records.CustomModified);

    // Read back: equal.
    mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->ReadCustomRecipeButton));
    ASSERT_TRUE(WaitUntil([&] { return appliance.CountSince(mark, pultara::CmdReadCustomRecipes) == 1; }));
    EXPECT_EQ(Bytes(Form1->Records.RecipeBlock), Bytes(changed));

    // Defaults: "Set standard recipes", then the program reads and shows them.
    mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->ResetCustomRecipeButton));
    ASSERT_TRUE(WaitUntil([&] {
        return appliance.CountSince(mark, pultara::CmdResetCustomRecipes) == 1 &&
               appliance.CountSince(mark, pultara::CmdReadCustomRecipes) == 1;
    })) << BoxesText();
    EXPECT_EQ(appliance.Recipes(), defaults.left(960));
    EXPECT_EQ(Bytes(Form1->Records.RecipeBlock), defaults.left(960));
    EXPECT_EQ(PointsOf(Form1->Recipe_1_Temperature_Series), ChartOf(defaults, 1));
    EXPECT_EQ(appliance.CommandsSince(mark),
              (std::vector<int>{pultara::CmdResetCustomRecipes, pultara::CmdReadCustomRecipes}));
    EXPECT_TRUE(Form1->IsConnected);
    EXPECT_TRUE(boxes.empty()) << BoxesText();
    EXPECT_EQ(questionsAsked, 0);
}

// ---------------------------------------------------------------- run, stop, keys, reset

TEST_F(EndToEnd, RunAndStopTheSelectedRecipe)
{
    // The recipe number (byte 7) of the last frame of a command the
    // appliance took; -1 when it took none.
    auto recipeOfLast = [&](int code) {
        const QList<QByteArray> frames = appliance.Frames();
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (it->size() == 20 && static_cast<unsigned char>(it->at(0)) == code)
                return int(static_cast<unsigned char>(it->at(7)));
        return -1;
    };
    auto statusShows = [&](const char *recipe, const char *step, const char *target) {
        return QTest::qWaitFor(
            [&] {
                return Form1->RecipeLabel->Caption() == QLatin1String(recipe) &&
                       Form1->StepLabel->Caption() == QLatin1String(step) &&
                       Form1->TargetTemperaturaLabel->Caption() == QLatin1String(target);
            },
            StatusPollMs);
    };

    // The traditional page is shown at start: its run button runs recipe 4,
    // which the status reports as program 1.
    std::size_t mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->SpeedButton2));
    ASSERT_TRUE(WaitUntil([&] { return appliance.CountSince(mark, pultara::CmdRunRecipe) == 1; })) << BoxesText();
    EXPECT_EQ(recipeOfLast(pultara::CmdRunRecipe), 4);
    ASSERT_NO_FATAL_FAILURE(ChoosePage(ManualPage));
    EXPECT_TRUE(statusShows("1", "1", "60")) << Form1->RecipeLabel->Caption().toStdString();
    EXPECT_EQ(Form1->RecipeNameLabel->Caption(), QStringLiteral("COFFEE TRADITIONAL"));

    ASSERT_NO_FATAL_FAILURE(ChoosePage(TraditionalPage));
    mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->SpeedButton1));
    ASSERT_TRUE(WaitUntil([&] { return appliance.CountSince(mark, pultara::CmdStopRecipe) == 1; })) << BoxesText();
    EXPECT_EQ(recipeOfLast(pultara::CmdStopRecipe), 4);

    // The third custom page runs and stops the third custom recipe; unsaved
    // edits are asked about first.
    Form1->AdvTrackBar4->Slider()->setValue(95); // an unsaved edit of the settings
    ASSERT_TRUE(Form1->Records.TraditionalModified);
    ASSERT_NO_FATAL_FAILURE(ChoosePage(CustomPage0 + 2));
    expectedAnswer = Answer::Cancel;
    mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->RunRecipeButton));
    EXPECT_EQ(questionsAsked, 1);
    expectedAnswer = Answer::Continue;
    ASSERT_NO_FATAL_FAILURE(Click(Form1->RunRecipeButton));
    EXPECT_EQ(questionsAsked, 2);
    ASSERT_TRUE(WaitUntil([&] { return appliance.CountSince(mark, pultara::CmdRunRecipe) == 1; })) << BoxesText();
    EXPECT_EQ(recipeOfLast(pultara::CmdRunRecipe), 2);
    ASSERT_NO_FATAL_FAILURE(ChoosePage(ManualPage));
    EXPECT_TRUE(statusShows("6", "1", "60")) << Form1->RecipeLabel->Caption().toStdString();
    EXPECT_EQ(Form1->RecipeNameLabel->Caption(), QStringLiteral("SIM TEA"));

    ASSERT_NO_FATAL_FAILURE(ChoosePage(CustomPage0 + 2));
    mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->StopRecipeButton));
    ASSERT_TRUE(WaitUntil([&] { return appliance.CountSince(mark, pultara::CmdStopRecipe) == 1; })) << BoxesText();
    EXPECT_EQ(recipeOfLast(pultara::CmdStopRecipe), 2);
    ASSERT_NO_FATAL_FAILURE(ChoosePage(ManualPage));
    EXPECT_TRUE(statusShows("6", "0", "0")) << Form1->StepLabel->Caption().toStdString();
    EXPECT_EQ(questionsAsked, 2) << "stop never asks";
    EXPECT_TRUE(Form1->IsConnected);
    EXPECT_TRUE(boxes.empty()) << BoxesText();
}

TEST_F(EndToEnd, EachApplianceKeyReachesTheAppliance)
{
    ASSERT_NO_FATAL_FAILURE(ChoosePage(ManualPage));
    const std::size_t mark = appliance.FramesSeen().size();
    for (TSpeedButton *key : {Form1->LiquidButton, Form1->TimeButton, Form1->PlusButton, Form1->MinusButton,
                              Form1->StartButton})
        ASSERT_NO_FATAL_FAILURE(Click(key));
    const std::vector<int> keys{pultara::CmdLiquid, pultara::CmdTime, pultara::CmdPlus, pultara::CmdMinus,
                                pultara::CmdStart};
    EXPECT_TRUE(WaitUntil([&] { return appliance.CommandsSince(mark) == keys; })) << BoxesText();
    EXPECT_EQ(appliance.CommandsSince(mark), keys) << "each key once, in the order pressed";
    EXPECT_TRUE(Form1->IsConnected);
    EXPECT_FALSE(Form1->LastExchangeFailed);
    EXPECT_TRUE(boxes.empty()) << BoxesText();
}

TEST_F(EndToEnd, ControllerResetEndsTheLinkAndTheButtonConnectsAgain)
{
    ASSERT_NO_FATAL_FAILURE(ChoosePage(ManualPage));
    const std::size_t mark = appliance.FramesSeen().size();
    // The appliance restarts on a reset and never answers it: the program
    // tries five times and gives up.
    ASSERT_NO_FATAL_FAILURE(Click(Form1->RESET_CONTROLLERButton1));
    ASSERT_NO_FATAL_FAILURE(ExpectGivenUp(0));
    EXPECT_EQ(appliance.CommandsSince(mark), std::vector<int>(5, pultara::CmdResetController));

    ASSERT_NO_FATAL_FAILURE(Reconnect());
    const std::size_t again = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(ChoosePage(ManualPage));
    ASSERT_NO_FATAL_FAILURE(Click(Form1->StartButton));
    EXPECT_TRUE(WaitUntil([&] { return appliance.CommandsSince(again) == std::vector<int>{pultara::CmdStart}; }));
    EXPECT_EQ(boxes.size(), 1u) << BoxesText();
}

// ---------------------------------------------------------------- the appliance goes silent

TEST_F(EndToEnd, ApplianceGoingSilentIsGivenUpAndTheButtonConnectsAgain)
{
    ASSERT_NO_FATAL_FAILURE(ChoosePage(ManualPage));
    ASSERT_TRUE(appliance.SetMode(QStringLiteral("silent")));
    const std::size_t mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->LiquidButton));
    ASSERT_NO_FATAL_FAILURE(ExpectGivenUp(0));
    const std::vector<int> sent = appliance.CommandsSince(mark);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), int(pultara::CmdLiquid)), 5) << "five attempts";
    EXPECT_TRUE(Form1->LastExchangeFailed == false) << "cleared by the change of connection state";

    // The appliance answers again; the user connects by the button.
    ASSERT_TRUE(appliance.SetMode(QStringLiteral("normal")));
    ASSERT_NO_FATAL_FAILURE(Reconnect());
    EXPECT_EQ(Bytes(Form1->Records.SettingsBlock), appliance.Settings());
    const std::size_t again = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(ChoosePage(ManualPage));
    ASSERT_NO_FATAL_FAILURE(Click(Form1->LiquidButton));
    EXPECT_TRUE(WaitUntil([&] { return appliance.CommandsSince(again) == std::vector<int>{pultara::CmdLiquid}; }));
    // The status poll of the manual page runs again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return appliance.CountSince(again, pultara::CmdReadStatus) >= 2; },
                                StatusPollMs));
    EXPECT_TRUE(Form1->IsConnected);
    EXPECT_EQ(boxes.size(), 1u) << BoxesText();
}

// ---------------------------------------------------------------- step editor, recipe file, language

TEST_F(EndToEnd, StepEditedInTheStepEditorIsWritten)
{
    ASSERT_NO_FATAL_FAILURE(ChoosePage(CustomPage0 + 1)); // the second recipe, "SIM LUNGO"
    ASSERT_GE(Form1->CustomRecipe0Grid->RowCount(), 2);
    EXPECT_EQ(Form1->CustomTabSheet1->Caption(), QStringLiteral("(5) SIM LUNGO"));

    // The user selects the second step (heating to 94 deg C at 30 % for 120 s),
    // types another temperature and leaves the field.
    Form1->CustomRecipe0Grid->UserSelectCell(1, 1);
    ASSERT_EQ(Form1->SelectedStep, 1);
    ASSERT_TRUE(Form1->heatGroupBox->isVisible());
    ASSERT_EQ(Form1->TemperatureSpinEdit->Value(), 94);
    Form1->TemperatureSpinEdit->SetText(QStringLiteral("75"));
    ASSERT_TRUE(Form1->TemperatureSpinEdit->OnExit);
    Form1->TemperatureSpinEdit->OnExit(Form1->TemperatureSpinEdit);
    ASSERT_TRUE(Form1->Records.CustomModified);
    const pultara::RecipeStep edited = pultara::GetRecipeStep(Form1->Records.RecipeBlock, 1, 1);
    EXPECT_EQ(edited, (pultara::RecipeStep{75, 30, 7680}));
    EXPECT_EQ(Form1->CustomRecipe0Grid->Ints(2, 1), 75) << "the grid row shows the stored step";

    // "Write recipes to the device": the appliance holds the edited step.
    std::size_t mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->SaveCustomRecipeButton));
    ASSERT_TRUE(WaitUntil([&] { return appliance.CountSince(mark, pultara::CmdSaveCustomRecipes) == 1; }))
        << BoxesText();
    EXPECT_FALSE(Form1->Records.CustomModified);
    EXPECT_EQ(appliance.Recipes(), Bytes(Form1->Records.RecipeBlock));
    EXPECT_EQ(pultara::GetRecipeStep(RecipesOf(appliance.Recipes()), 1, 1).StepCode, 75);

    // Read back without a question: equal, and shown.
    mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->ReadCustomRecipeButton));
    ASSERT_TRUE(WaitUntil([&] { return appliance.CountSince(mark, pultara::CmdReadCustomRecipes) == 1; }));
    EXPECT_EQ(Bytes(Form1->Records.RecipeBlock), appliance.Recipes());
    EXPECT_EQ(Form1->CustomRecipe0Grid->Ints(2, 1), 75);
    EXPECT_EQ(questionsAsked, 0);
    EXPECT_TRUE(boxes.empty()) << BoxesText();
}

TEST_F(EndToEnd, RecipeSavedToAFileAndLoadedIsWritten)
{
    const QString path = dir.filePath(QStringLiteral("MORNING.csv"));
    std::vector<FileDialogRequest> dialogs;
    SetFileDialogHook([&](const FileDialogRequest &request) -> std::optional<QString> {
        dialogs.push_back(request);
        return path;
    });

    // Save the second recipe ("SIM LUNGO") to a file: it is renamed after it.
    ASSERT_NO_FATAL_FAILURE(ChoosePage(CustomPage0 + 1));
    const std::vector<pultara::RecipeStep> steps = [] {
        std::vector<pultara::RecipeStep> s;
        for (int i = 0; i < pultara::RecipeStepCount(Form1->Records.RecipeBlock, 1); ++i)
            s.push_back(pultara::GetRecipeStep(Form1->Records.RecipeBlock, 1, i));
        return s;
    }();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->SaveToFileCustomRecipeButton));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].save);
    EXPECT_EQ(dialogs[0].fileName, QStringLiteral("SIM LUNGO.csv"));
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(Form1->CustomTabSheet1->Caption(), QStringLiteral("(5) MORNING"));

    // Load it into the fourth recipe: same steps, named after the file.
    ASSERT_NO_FATAL_FAILURE(ChoosePage(CustomPage0 + 3));
    ASSERT_NO_FATAL_FAILURE(Click(Form1->ReadFromFileCustomRecipeButton));
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_FALSE(dialogs[1].save);
    ASSERT_TRUE(Form1->Records.CustomModified);
    ASSERT_EQ(pultara::RecipeStepCount(Form1->Records.RecipeBlock, 3), int(steps.size()));
    for (int i = 0; i < int(steps.size()); ++i)
        EXPECT_EQ(pultara::GetRecipeStep(Form1->Records.RecipeBlock, 3, i), steps[std::size_t(i)]) << i;
    EXPECT_EQ(QString::fromStdString(pultara::RecipeNameText(Form1->Records.RecipeBlock, 3)),
              QStringLiteral("MORNING"));
    EXPECT_EQ(Form1->CustomTabSheet3->Caption(), QStringLiteral("(7) MORNING"));

    // Written to the appliance and read back equal.
    std::size_t mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->SaveCustomRecipeButton));
    ASSERT_TRUE(WaitUntil([&] { return appliance.CountSince(mark, pultara::CmdSaveCustomRecipes) == 1; }))
        << BoxesText();
    EXPECT_EQ(appliance.Recipes(), Bytes(Form1->Records.RecipeBlock));
    mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->ReadCustomRecipeButton));
    ASSERT_TRUE(WaitUntil([&] { return appliance.CountSince(mark, pultara::CmdReadCustomRecipes) == 1; }));
    EXPECT_EQ(Bytes(Form1->Records.RecipeBlock), appliance.Recipes());
    EXPECT_EQ(Form1->CustomTabSheet3->Caption(), QStringLiteral("(7) MORNING"));
    EXPECT_EQ(questionsAsked, 0);
    EXPECT_TRUE(boxes.empty()) << BoxesText();
}

TEST_F(EndToEnd, LanguageSwitchedWhileConnected)
{
    // The program started in English; the button switches to Russian.
    ASSERT_EQ(Form1->UiLanguage, 0);
    ASSERT_NO_FATAL_FAILURE(Click(Form1->LanguageButton));
    EXPECT_EQ(Form1->UiLanguage, 1);
    EXPECT_EQ(Form1->LanguageButton->Caption(), QStringLiteral("ENG"));
    EXPECT_EQ(Form1->HandControlSheet->Caption(), QStringLiteral("Ручное управление"));
    EXPECT_EQ(Form1->RESET_CONTROLLERButton1->Caption(), QStringLiteral("Сброс контроллера"));

    // The link goes on; the status shows the fixed program in Russian.
    std::size_t mark = appliance.FramesSeen().size();
    ASSERT_NO_FATAL_FAILURE(Click(Form1->SpeedButton2));
    ASSERT_TRUE(WaitUntil([&] { return appliance.CountSince(mark, pultara::CmdRunRecipe) == 1; })) << BoxesText();
    ASSERT_NO_FATAL_FAILURE(ChoosePage(ManualPage));
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return Form1->RecipeNameLabel->Caption() == QStringLiteral("КОФЕ ТРАДИЦИОННЫЙ"); }, StatusPollMs));

    // The engine's own texts follow: the give-up after a controller reset is
    // reported in Russian.
    ASSERT_NO_FATAL_FAILURE(Click(Form1->RESET_CONTROLLERButton1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.empty(); }, GiveUpMs));
    EXPECT_EQ(boxes.front().text, QStringLiteral("Нет связи с устройством"));
    EXPECT_FALSE(Form1->IsConnected);

    // Back to English, and connected again.
    ASSERT_NO_FATAL_FAILURE(Click(Form1->LanguageButton));
    EXPECT_EQ(Form1->UiLanguage, 0);
    EXPECT_EQ(Form1->LanguageButton->Caption(), QStringLiteral("RUS"));
    EXPECT_EQ(Form1->HandControlSheet->Caption(), QStringLiteral("Manual control"));
    ASSERT_NO_FATAL_FAILURE(Reconnect());
    EXPECT_EQ(boxes.size(), 1u) << BoxesText();
}

} // namespace
