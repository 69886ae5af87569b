// The interface language: the texts of both languages on every control the
// language names, compared code unit by code unit (a look-alike letter
// fails), the step-kind names in the editor's box, the redraw on the custom
// pages, the language button from the start on, and the texts that follow the
// language when they are next shown.
#include "program_fixture.h"

#include "protocol/command_codes.h"

#include <QTabBar>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One expected text pair and the way to read the text on show. The reader is a function and not a
// stored string, because the table is built once while the language changes many times: the
// control is read again at each check. Both literals are plain pointers to static text, so a row
// owns no character data.
struct TextRow {
    // Names the row in failure messages and is also a key: ExpectLanguage picks the rows whose
    // name starts with "OperationNames" to build the list of step kinds, so those names cannot be
    // changed freely.
    const char *what;
    std::function<QString()> shown;
    const char16_t *russian;
    const char16_t *english;
};

// Every text the language sets, with the Russian (language 1) and the
// English text (any other value). Label21 carries its suffix "28".
const std::vector<TextRow> &Rows()
{
    static const std::vector<TextRow> rows = {
    {"TraditionTabSheet caption", [] { return Form1->TraditionTabSheet->Caption(); },
     u"(1) Традиционный рецепт", u"(1) Traditional recipe"},
    {"TraditionRecipeGrid row 0", [] { return Form1->TraditionRecipeGrid->Cells(0, 0); },
     u"Этап 1. Мощность нагревателя, %.", u"Step 1. Power, %."},
    {"TraditionRecipeGrid row 1", [] { return Form1->TraditionRecipeGrid->Cells(0, 1); },
     u"Этап 2. Мощность нагревателя, %.", u"Step 2. Power, %."},
    {"TraditionRecipeGrid row 2", [] { return Form1->TraditionRecipeGrid->Cells(0, 2); },
     u"Этап 3. Температура приготовления, град С.", u"Step 3. Cooking temperature, deg \u0421."},
    {"TraditionRecipeGrid row 3", [] { return Form1->TraditionRecipeGrid->Cells(0, 3); },
     u"Этап 3. Время приготовления, сек.", u"Step 3. Time for preparing, sec."},
    {"TraditionRecipeGrid row 4", [] { return Form1->TraditionRecipeGrid->Cells(0, 4); },
     u"Этап 4. Мощность на этапе подъема пенки, %.", u"Step 4. Power, %."},
    {"TraditionRecipeGrid row 5", [] { return Form1->TraditionRecipeGrid->Cells(0, 5); },
     u"Этап 5. Длительность импульса нагревателя, сек.", u"Step 5. Heater pulse duration, sec."},
    {"TraditionRecipeGrid row 6", [] { return Form1->TraditionRecipeGrid->Cells(0, 6); },
     u"Этап 5. Количество импульсов нагревателя.", u"Step 5. Number of heater pulses."},
    {"TraditionRecipeGrid row 7", [] { return Form1->TraditionRecipeGrid->Cells(0, 7); },
     u"Этап 5. Пауза между импульсами нагревателя, сек.", u"Step 5. Pause between heater pulses, sec."},
    {"TraditionRecipeGrid row 8", [] { return Form1->TraditionRecipeGrid->Cells(0, 8); },
     u"Чувствительность датчика подъема пенки.", u"Crema lifting sensor sensistivity."},
    {"SaveTraditionalRecipeButton hint", [] { return Form1->SaveTraditionalRecipeButton->Hint(); },
     u"Записать настройки в устройство", u"Write settings to device"},
    {"ReadTraditionalRecipeButton hint", [] { return Form1->ReadTraditionalRecipeButton->Hint(); },
     u"Читать настройки устройства", u"Read device settings"},
    {"ResetTraditionalRecipeButton hint", [] { return Form1->ResetTraditionalRecipeButton->Hint(); },
     u"Установить стандартные настройки", u"Set default settings"},
    {"SpeedButton2 hint", [] { return Form1->SpeedButton2->Hint(); },
     u"Запустить рецепт на выполнение", u"Run recipe"},
    {"SpeedButton1 hint", [] { return Form1->SpeedButton1->Hint(); }, u"Остановить", u"Stop recipe"},
    {"SpeedButton25 hint", [] { return Form1->SpeedButton25->Hint(); }, u"Увеличить  масштаб", u"Zoom in"},
    {"SpeedButton24 hint", [] { return Form1->SpeedButton24->Hint(); }, u"Уменьшить  масштаб", u"Zoom out"},
    {"SpeedButton20 hint", [] { return Form1->SpeedButton20->Hint(); }, u"Показать все", u"Show all"},
    {"TraditionChart hint", [] { return Form1->TraditionChart->Hint(); },
     u"Используйте кнопки мыши для навигации по графику", u"Use mouse buttons to navigate the graph."},
    {"TraditionChart left axis", [] { return Form1->TraditionChart->LeftAxis().Title(); },
     u"Температура, град С, / Мощность, %", u"Temperature, deg. C, / Power, %"},
    {"SaveCustomRecipeButton hint", [] { return Form1->SaveCustomRecipeButton->Hint(); },
     u"Записать рецепты в устройство", u"Write recipes to the device"},
    {"ReadCustomRecipeButton hint", [] { return Form1->ReadCustomRecipeButton->Hint(); },
     u"Читать рецепты из устройства", u"Read recipes from the device"},
    {"ResetCustomRecipeButton hint", [] { return Form1->ResetCustomRecipeButton->Hint(); },
     u"Установить стандартные рецепты", u"Set standard recipes"},
    {"SaveToFileCustomRecipeButton hint", [] { return Form1->SaveToFileCustomRecipeButton->Hint(); },
     u"Записать рецепт в файл", u"Write recipe to file"},
    {"ReadFromFileCustomRecipeButton hint", [] { return Form1->ReadFromFileCustomRecipeButton->Hint(); },
     u"Читать рецепт из файла", u"Read recipe from file"},
    {"RunRecipeButton hint", [] { return Form1->RunRecipeButton->Hint(); },
     u"Запустить рецепт на выполнение", u"Run recipe"},
    {"StopRecipeButton hint", [] { return Form1->StopRecipeButton->Hint(); }, u"Остановить", u"Stop recipe"},
    {"PlusScaleButton hint", [] { return Form1->PlusScaleButton->Hint(); }, u"Увеличить  масштаб", u"Zoom in"},
    {"MinusScaleButton hint", [] { return Form1->MinusScaleButton->Hint(); }, u"Уменьшить  масштаб", u"Zoom out"},
    {"AllScaleButton hint", [] { return Form1->AllScaleButton->Hint(); }, u"Показать все", u"Show all"},
    {"CustomChart hint", [] { return Form1->CustomChart->Hint(); },
     u"Используйте кнопки мыши для навигации по графику", u"Use mouse buttons to navigate the graph."},
    {"CustomChart left axis", [] { return Form1->CustomChart->LeftAxis().Title(); },
     u"Температура, град С, / Мощность, %", u"Temperature, deg. C, / Power, %"},
    {"Label5 caption", [] { return Form1->Label5->Caption(); }, u"Мощность", u"Power"},
    {"Label4 caption", [] { return Form1->Label4->Caption(); }, u"Температура", u"Temperature"},
    {"Label6 caption", [] { return Form1->Label6->Caption(); }, u"Продолжительность", u"Duration"},
    {"Label9 caption", [] { return Form1->Label9->Caption(); }, u"Продолжительность", u"Duration"},
    {"Label7 caption", [] { return Form1->Label7->Caption(); }, u"Включений в серии", u"Signals in a series"},
    {"Label8 caption", [] { return Form1->Label8->Caption(); }, u"Серий", u"Series"},
    {"Label20 caption", [] { return Form1->Label20->Caption(); },
     u"После срабатывания переход на  шаг:", u"After triggering, go to step:"},
    {"Label22 caption", [] { return Form1->Label22->Caption(); }, u"Чувствительность", u"Sensitivity"},
    {"Label21 caption", [] { return Form1->Label21->Caption(); },
     u"Для окончания рецепта после срабатывания введите номер  шага: 28",
     u"To end the recipe after operation, enter the step number: 28"},
    {"OperationNames item 0", [] { return OperationNames.value(0); }, u"Нагрев", u"Heating"},
    {"OperationNames item 1", [] { return OperationNames.value(1); }, u"Пауза", u"Pause"},
    {"OperationNames item 2", [] { return OperationNames.value(2); }, u"C" u"игнал" /* Latin C */, u"Signal"},
    {"OperationNames item 3", [] { return OperationNames.value(3); },
     u"Датчик пенки включить", u"Crema sensor enable"},
    {"OperationNames item 4", [] { return OperationNames.value(4); },
     u"Датчик пенки выключить", u"Crema sensor disable"},
    {"CustomRecipe0TrackBar2 track label format", [] { return Form1->CustomRecipe0TrackBar2->TrackLabelFormat(); },
     u"Начальная температура: %d град С", u"Initial temperature: %d deg \u0421"},
    {"CustomRecipe0TrackBar1 track label format", [] { return Form1->CustomRecipe0TrackBar1->TrackLabelFormat(); },
     u"Объем: %d мл", u"Volume: %d ml"},
    {"HandControlSheet caption", [] { return Form1->HandControlSheet->Caption(); },
     u"Ручное управление", u"Manual control"},
    {"GroupBox2 caption", [] { return Form1->GroupBox2->Caption(); }, u"Текущие параметры", u"Current parameters"},
    {"Label12 caption", [] { return Form1->Label12->Caption(); }, u"Температура воды", u"Water temperature"},
    {"Label13 caption", [] { return Form1->Label13->Caption(); }, u"Температура процессора", u"CPU temperature"},
    {"Label14 caption", [] { return Form1->Label14->Caption(); }, u"Температура нагревателя", u"Heater temperature"},
    {"Label18 caption", [] { return Form1->Label18->Caption(); }, u"Текущий рецепт", u"Current recipe"},
    {"Label3 caption", [] { return Form1->Label3->Caption(); }, u"Текущий шаг", u"Current step"},
    {"Label10 caption", [] { return Form1->Label10->Caption(); }, u"Целевая температура", u"Target temperature"},
    {"Label19 caption", [] { return Form1->Label19->Caption(); }, u"Количество чашек", u"Number of cups"},
    {"Label17 caption", [] { return Form1->Label17->Caption(); }, u"Версия ПО", u"Version"},
    {"RESET_CONTROLLERButton1 caption", [] { return Form1->RESET_CONTROLLERButton1->Caption(); },
     u"Сброс контроллера", u"Controller reset"},
    };
    return rows;
}

// The code units of a text, for a message that shows which letter differs.
std::string CodeUnits(const QString &text)
{
    // Four hexadecimal digits and a space for each code unit. A Latin C gives "0043 " and a
    // Cyrillic Es "0421 ", so two texts that look the same in a failure message can still be told
    // apart.
    std::string units;
    for (QChar c : text)
        units += QString::asprintf("%04X ", unsigned(c.unicode())).toStdString();
    return units;
}

// Each row checked against one language: true (and nothing reported) when
// every text is exactly the expected one.
void ExpectLanguage(bool russian, const char *when)
{
    SCOPED_TRACE(when);
    // The checks in this loop are EXPECT and not ASSERT, so one run reports every wrong text and
    // does not stop at the first.
    for (const TextRow &row : Rows()) {
        // Reads up to the terminating zero, so an expected text cannot hold a zero character.
        const QString expected = QString::fromUtf16(russian ? row.russian : row.english);
        const QString shown = row.shown();
        // Compared as UTF-16 strings: length and every unit must agree, without case folding or
        // normalisation. The message then shows both texts as letters and as code units.
        EXPECT_EQ(shown.toStdU16String(), expected.toStdU16String())
            << row.what << ": shown \"" << shown.toStdString() << "\" [" << CodeUnits(shown) << "], expected \""
            << expected.toStdString() << "\" [" << CodeUnits(expected) << "]";
    }
    // The row checks read OperationNames one index at a time, so a sixth entry would pass them
    // unseen. Building the whole list from the same rows and comparing it with the program's list
    // also fixes its length and order.
    QStringList names;
    for (const TextRow &row : Rows())
        if (QByteArray(row.what).startsWith("OperationNames"))
            names << QString::fromUtf16(russian ? row.russian : row.english);
    // Guards the name prefix used above: a renamed or added row changes the number of names found,
    // and this line then points at the table and not at the program.
    EXPECT_EQ(names.size(), 5);
    EXPECT_EQ(OperationNames, names);
    EXPECT_EQ(Form1->OperationComboBox->Items(), names) << "the box holds a copy of the five names";
}

// Brings up the window before each test body, since the tests touch Form1 at once. The base SetUp
// comes first because StartStill belongs to that fixture. Tests that need a settings file of their
// own cannot use this class, as the window is already up when their body begins; they derive from
// ProgramTest directly.
class LanguageTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartStill();
    }
};

} // namespace

// Walks through several language values in one window, so each step also shows that the texts of
// the step before are fully replaced.
TEST_F(LanguageTest, EveryTextInBothLanguagesByteForByte)
{
    struct Case {
        int language;
        bool russian;
    };
    // Only 1 means Russian. The value 2 follows a Russian state, so an unknown number has to set
    // English and may not just leave the texts alone. The closing 1 comes after -1 and shows that
    // the way back to Russian still works after an unknown value.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{-1, false}, Case{1, true}}) {
        Form1->ApplyLanguage(c.language);
        // The string built here is a temporary, but it lives until the whole call has returned, so
        // the pointer stays valid while ExpectLanguage uses it.
        ExpectLanguage(c.russian, (std::string("language ") + std::to_string(c.language)).c_str());
    }
}

// Spells the critical letters as code points, so the result does not depend on how the same
// letters were typed in the table above.
TEST_F(LanguageTest, LookAlikeLettersAreTheRightOnes)
{
    Form1->ApplyLanguage(0);
    // The last two characters are the letter and the full stop, which is why two are taken here
    // and only one from the track label format, where the letter stands last.
    EXPECT_EQ(Form1->TraditionRecipeGrid->Cells(0, 2).right(2), QString::fromUtf16(u"\u0421.")) << "Cyrillic Es";
    EXPECT_EQ(Form1->CustomRecipe0TrackBar2->TrackLabelFormat().right(1), QString::fromUtf16(u"\u0421"));
    // The axis titles differ from the grid in this point: their C is the Latin letter, followed by
    // a comma in the middle of the text.
    EXPECT_TRUE(Form1->TraditionChart->LeftAxis().Title().contains(QStringLiteral("deg. C,"))) << "Latin C";
    EXPECT_TRUE(Form1->CustomChart->LeftAxis().Title().contains(QStringLiteral("deg. C,")));
    Form1->ApplyLanguage(1);
    EXPECT_EQ(OperationNames.value(2).at(0), QLatin1Char('C')) << "Latin C";
    // The other five letters are Cyrillic, so the word is mixed on purpose: unit 0043 first, then
    // 0438, 0433, 043D, 0430 and 043B. Retyping the word in one alphabet would fail here or in the
    // line above.
    EXPECT_EQ(OperationNames.value(2).mid(1), QString::fromUtf16(u"\u0438\u0433\u043D\u0430\u043B"));
    EXPECT_EQ(Form1->TraditionRecipeGrid->Cells(0, 2).right(2), QString::fromUtf16(u"\u0421."));
}

// The caption ends in a number that must appear once. A setter that added the number to the
// caption already on show would grow it with each call, to "2828" after two.
TEST_F(LanguageTest, Label21EndsInOneSuffixHoweverOftenTheTextsAreSet)
{
    const QString english = QStringLiteral("To end the recipe after operation, enter the step number: 28");
    // Three English calls in a row catch a suffix that piles up, and the change to Russian and
    // back catches one left over from the other language. The full caption is compared after each
    // English call.
    for (int language : {0, 0, 0, 1, 0}) {
        Form1->ApplyLanguage(language);
        if (language == 0) {
            EXPECT_EQ(Form1->Label21->Caption(), english);
        }
    }
    Form1->ApplyLanguage(1);
    Form1->ApplyLanguage(1);
    EXPECT_TRUE(Form1->Label21->Caption().endsWith(QStringLiteral(": 28")));
    EXPECT_FALSE(Form1->Label21->Caption().endsWith(QStringLiteral("2828")));
}

// Presses the real button and does not call ApplyLanguage, so the path from the click to the box
// is covered. Refilling the box without emptying it would show as 10 entries after one press.
TEST_F(LanguageTest, TheEditorsBoxHoldsTheFiveNamesOfTheActiveLanguageAfterEverySwitch)
{
    const QStringList english{QStringLiteral("Heating"), QStringLiteral("Pause"), QStringLiteral("Signal"),
                              QStringLiteral("Crema sensor enable"), QStringLiteral("Crema sensor disable")};
    const QStringList russian{QString::fromUtf16(u"Нагрев"), QString::fromUtf16(u"Пауза"),
                              QString::fromUtf16(u"C" u"игнал"), QString::fromUtf16(u"Датчик пенки включить"),
                              QString::fromUtf16(u"Датчик пенки выключить")};
    // An entry is selected first, so the names are replaced while the box has a selection. Which
    // entry is selected afterwards is not checked here.
    Form1->OperationComboBox->SetItemIndex(3);
    for (int press = 1; press <= 7; ++press) {
        SCOPED_TRACE(press);
        Form1->LanguageButton->click();
        // The expected list follows the value the program holds, so this test makes no statement
        // about which language a press selects; LanguageButtonTest checks that.
        const QStringList &expected = Form1->UiLanguage == 1 ? russian : english;
        EXPECT_EQ(Form1->OperationComboBox->count(), 5);
        EXPECT_EQ(Form1->OperationComboBox->Items(), expected);
        EXPECT_EQ(OperationNames, expected);
    }
}

// No bar is moved between the calls, so the label text has to be rebuilt by the language change
// itself. The numbers are the positions from the design: 22 put into "%d deg" gives "22 deg", and
// 200 put into "%d ml" gives "200 ml".
TEST_F(LanguageTest, TrackBarLabelsShowTheNewFormatAtOnce)
{
    Form1->ApplyLanguage(0);
    EXPECT_EQ(Form1->CustomRecipe0TrackBar2->TrackLabelText(), QString::fromUtf16(u"Initial temperature: 22 deg \u0421"));
    EXPECT_EQ(Form1->CustomRecipe0TrackBar1->TrackLabelText(), QStringLiteral("Volume: 200 ml"));
    Form1->ApplyLanguage(1);
    EXPECT_EQ(Form1->CustomRecipe0TrackBar2->TrackLabelText(), QString::fromUtf16(u"Начальная температура: 22 град С"));
    EXPECT_EQ(Form1->CustomRecipe0TrackBar1->TrackLabelText(), QString::fromUtf16(u"Объем: 200 мл"));
}

TEST_F(LanguageTest, TheCustomChartIsRedrawnOnlyOnACustomPage)
{
    for (int page = 0; page <= 5; ++page) {
        SCOPED_TRACE(page);
        Form1->MainPageControl->SetActivePageIndex(page);
        // The series are emptied after the page is chosen, so points that the page change may have
        // drawn do not count. Whatever is found later was added by ApplyLanguage.
        Form1->Recipe_1_Power_Series->Clear();
        Form1->Recipe_1_Temperature_Series->Clear();
        // Even pages get English and odd pages Russian, so the four custom pages cover both
        // languages: 1 and 3 in Russian, 2 and 4 in English.
        Form1->ApplyLanguage(page % 2);
        const bool redrawn = Form1->Recipe_1_Power_Series->Count() > 0 && Form1->Recipe_1_Temperature_Series->Count() > 0;
        // Pages 1 to 4 share the one chart and its two series; page 0 and page 5 must leave the
        // emptied series empty.
        EXPECT_EQ(redrawn, page >= 1 && page <= 4);
    }
}

// These texts are fixed: the two step buttons keep their Russian hints even in English, and the
// title and the diagnostic button keep their Latin text. None of them has a row in the table
// above.
TEST_F(LanguageTest, TextsOutsideTheSwitchStayAsTheyAre)
{
    Form1->ApplyLanguage(0);
    EXPECT_EQ(Form1->SpeedButton18->Hint(), QString::fromUtf16(u"Вставить шаг"));
    EXPECT_EQ(Form1->SpeedButton19->Hint(), QString::fromUtf16(u"Удалить шаг"));
    EXPECT_EQ(Form1->windowTitle(), QStringLiteral("Brevona Pultara 1.2"));
    EXPECT_EQ(Form1->ReadStatusButton->Caption(), QStringLiteral("READ_STATUS"));
}

// The window opens in the settings file's language, and the button always
// names the language that a press selects.
struct ButtonStep {
    // The value the window holds, not a yes or no: 7 from the settings file stays 7 and is shown
    // as English.
    int uiLanguage;
    const char *caption;
};
struct ButtonCase {
    const char *name;
    // Empty means that no settings file is written, so the program starts with its own default.
    QByteArray ini;
    std::vector<ButtonStep> steps; // at start, then after each press
};

// The test library finds this function through the argument's namespace, so it has to stay beside
// ButtonCase. A failure then names the case instead of dumping its bytes.
void PrintTo(const ButtonCase &c, std::ostream *out)
{
    *out << c.name;
}

class LanguageButtonTest : public ProgramTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(LanguageButtonTest, CaptionAndTextsFromTheStartOn)
{
    const ButtonCase &c = GetParam();
    // The file must be written before Start, because the language is taken from it while the
    // window comes up.
    if (!c.ini.isEmpty())
        WriteIni(c.ini);
    Start();
    // Step 0 is the state after the start, without a press; each later step presses once. For
    // "Seven" the values run 7, 1, 0: any value other than 1 goes to 1, and 1 goes to 0.
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE(i == 0 ? std::string("at start") : "after press " + std::to_string(i));
        if (i > 0)
            Form1->LanguageButton->click();
        EXPECT_EQ(Form1->UiLanguage, c.steps[i].uiLanguage);
        EXPECT_EQ(Form1->LanguageButton->Caption(), QString::fromLatin1(c.steps[i].caption));
        // The whole table is checked after each step, so a button whose caption changes while the
        // texts stay behind is caught.
        ExpectLanguage(c.steps[i].uiLanguage == 1, "texts");
    }
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores. Without a file the window opens in Russian, and its button offers "ENG".
INSTANTIATE_TEST_SUITE_P(
    SettingsFile, LanguageButtonTest,
    ::testing::Values(ButtonCase{"Russian", "[ApplicationLanguage]\nLanguage=1\n", {{1, "ENG"}, {0, "RUS"}, {1, "ENG"}}},
                      ButtonCase{"English", "[ApplicationLanguage]\nLanguage=0\n", {{0, "RUS"}, {1, "ENG"}, {0, "RUS"}}},
                      ButtonCase{"Seven", "[ApplicationLanguage]\nLanguage=7\n", {{7, "RUS"}, {1, "ENG"}, {0, "RUS"}}},
                      ButtonCase{"NoFile", "", {{1, "ENG"}, {0, "RUS"}}}),
    [](const ::testing::TestParamInfo<ButtonCase> &info) { return std::string(info.param.name); });

// The texts that other parts of the window choose when they show them follow
// a switch the next time they are shown.
TEST_F(LanguageTest, TextsShownLaterFollowTheSwitch)
{
    // The rest proves something only if the window starts in Russian and the press leads to
    // English, so both states are asserted before going on.
    ASSERT_EQ(Form1->UiLanguage, 1);
    Form1->LanguageButton->click();
    ASSERT_EQ(Form1->UiLanguage, 0);

    // The connect button's hint, at the next change of the connection state.
    Form1->SetConnectionState(false);
    EXPECT_EQ(Form1->ConnectButton->Hint(), QStringLiteral("No connection to device - establish connection"));

    // The running program's fixed name, at the next status display.
    Form1->Protocol.FrameBuffer[7] = 4;
    // With 4 in byte 7 of the frame buffer the display must choose the fixed English name. The
    // buffer is filled by hand, so no device is needed.
    Form1->ShowStatus(false);
    EXPECT_EQ(Form1->RecipeNameLabel->Caption(), QStringLiteral("COFFEE TRADITIONAL"));

    // A message box, the next time the engine reports.
    boxes.boxes.clear();
    // The list of boxes was emptied just before, so entry 0 belongs to this start. The timer
    // handler is called directly, which runs the engine's step without waiting for the timer.
    Form1->StartButtonClick(nullptr);
    Form1->StateMachineTimerTimer(nullptr);
    // Events are processed until a box is recorded. ASSERT is needed because the next line reads
    // entry 0.
    ASSERT_TRUE(PumpUntil([this] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("No connection to device"));

    // The progress window's text.
    ProcessForm->Close();
    Form1->ShowProgressWindow(pultara::ProgressText::ReadingUserRecipes);
    // The progress window was closed beforehand, so being visible now is the work of
    // ShowProgressWindow.
    EXPECT_TRUE(ProcessForm->isVisible());
    // The expected text comes from the same function the program offers for it, called with 0, the
    // value UiLanguage holds at this point.
    EXPECT_EQ(ProcessForm->Label1->Caption(),
              QString::fromStdU16String(pultara::ProgressWindowText(pultara::ProgressText::ReadingUserRecipes, 0)));
    Form1->CloseProgressWindow();
}
