// The recipe file on the custom pages, driven through the two buttons with
// the file dialogs stubbed: saved and loaded recipes equal field for field,
// the proposed names, the renaming after the file, and bad files and failed
// writes that change nothing.
#include "program_fixture.h"

#include "recipes/recipe_records.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

// Readable failure messages for the steps compared below.
namespace pultara {
// googletest finds a PrintTo through the namespace of its argument, so this has to stand in
// pultara beside RecipeStep. Moved to the unnamed namespace below, it would not be found when
// vectors of steps are printed.
inline void PrintTo(const RecipeStep &s, std::ostream *os)
{
    *os << "(" << s.StepCode << ", " << s.StepParam << ", " << s.StepValue << ")";
}
} // namespace pultara

namespace {

using pultara::RecipeStep;

// The fixture starts the program on the first custom page, which shows recipe 0. Tests use the
// real buttons; the dialog hook gives the user's answer, and `boxes` from the base keeps the
// messages shown.
class RecipeFileTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A request is recorded before the answer is chosen, so cancelled dialogs are counted too.
        // The proposed name is taken up for saves only; an open dialog gets `answer` even while
        // proposeInFolder is set.
        SetFileDialogHook([this](const FileDialogRequest &request) -> std::optional<QString> {
            requests.push_back(request);
            if (proposeInFolder && request.save)
                return dir.filePath(request.fileName);
            return answer;
        });
        Start();
        ASSERT_NE(Form1, nullptr);
        ASSERT_NE(MessageForm, nullptr);
        ClickTab(1);
    }

    void TearDown() override
    {
        // The hook holds `this`, so it is removed before the rest of the fixture is taken down.
        SetFileDialogHook({});
        ProgramTest::TearDown();
    }

    // Clicks the tab as a user does, so the page-change handlers run. The ASSERT leaves only this
    // helper; a caller goes on after a failure.
    static void ClickTab(int index)
    {
        QTabBar *tabs = Form1->MainPageControl->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        ASSERT_EQ(Form1->MainPageControl->ActivePageIndex(), index);
    }

    static void ClickSave() { QTest::mouseClick(Form1->SaveToFileCustomRecipeButton, Qt::LeftButton); }
    static void ClickLoad() { QTest::mouseClick(Form1->ReadFromFileCustomRecipeButton, Qt::LeftButton); }

    // Saves the shown recipe under `name` in the test's folder.
    QString Save(const QString &name)
    {
        // `answer` stays set after the save, so a later click on either button gets the same path.
        // The returned path is the dialog's answer, without an extension the program may add to
        // it. This works only while proposeInFolder is false.
        answer = dir.filePath(name);
        ClickSave();
        return *answer;
    }

    QString Load(const QString &path)
    {
        answer = path;
        ClickLoad();
        return path;
    }

    QString WriteFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(dir.filePath(name));
        // EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns
        // a value. The QFile closes when it goes out of scope, so the bytes are written out before
        // the caller loads the file.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    static QByteArray ReadFile(const QString &path)
    {
        QFile file(path);
        // The marker text keeps a missing file apart from an empty one when contents are compared.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }

    // Reads the whole range of slots, not just those up to the end step, so a comparison also sees
    // what lies behind the end.
    static std::vector<RecipeStep> Steps(int recipe)
    {
        std::vector<RecipeStep> steps;
        for (int slot = 0; slot < pultara::RecipeStepSlots; ++slot)
            steps.push_back(pultara::GetRecipeStep(Form1->Records.RecipeBlock, recipe, slot));
        return steps;
    }

    static void SetSteps(int recipe, const std::vector<RecipeStep> &steps)
    {
        for (std::size_t slot = 0; slot < steps.size(); ++slot)
            pultara::SetRecipeStep(Form1->Records.RecipeBlock, recipe, int(slot), steps[slot]);
        // The end step goes into the first free slot; slots behind it keep their old contents. A
        // full list leaves no room for it, and writing it anyway would go beyond the recipe's last
        // slot.
        if (steps.size() < std::size_t(pultara::RecipeStepSlots))
            pultara::SetRecipeStep(Form1->Records.RecipeBlock, recipe, int(steps.size()), {pultara::CodeEnd, 0, 0});
    }

    // Everything of the grid that a user or the store can see.
    static std::vector<QStringList> GridCells()
    {
        // Goes by ColCount, so the hidden columns 2 to 5 are compared along with the two visible
        // ones.
        std::vector<QStringList> rows;
        const TAdvStringGrid *grid = Form1->CustomRecipe0Grid;
        for (int r = 0; r < grid->RowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < grid->ColCount(); ++c)
                row << grid->Cells(c, r);
            rows.push_back(row);
        }
        return rows;
    }

    // The index in the list is the recipe index: CustomTabSheet0 carries the caption of recipe 0.
    // The texts are returned by value, so a list taken earlier can be compared with the captions
    // after a step.
    static QStringList Captions()
    {
        return {Form1->CustomTabSheet0->Caption(), Form1->CustomTabSheet1->Caption(),
                Form1->CustomTabSheet2->Caption(), Form1->CustomTabSheet3->Caption()};
    }

    static std::string Caption(int k) { return Captions()[k].toStdString(); }

    static std::vector<std::string> TextColumn()
    {
        std::vector<std::string> texts;
        for (int r = 0; r < Form1->CustomRecipe0Grid->RowCount(); ++r)
            texts.push_back(Form1->CustomRecipe0Grid->Cells(1, r).toStdString());
        return texts;
    }

    // The shown recipe's rows rebuilt in `language`.
    static std::vector<std::string> TextsIn(int language)
    {
        // The row texts depend on UiLanguage at the time ShowCustomRecipes builds them. The
        // language is therefore put back and the rows built once more, so the grid ends as it was
        // found.
        const int before = Form1->UiLanguage;
        Form1->UiLanguage = language;
        Form1->ShowCustomRecipes();
        const std::vector<std::string> texts = TextColumn();
        Form1->UiLanguage = before;
        Form1->ShowCustomRecipes();
        return texts;
    }

    // A recipe that has nothing in common with the one being loaded.
    static void Clobber(int recipe)
    {
        // Slot 0 becomes a signal step and slot 1 the end step, so a load that stored nothing
        // cannot pass the comparison that follows.
        SetSteps(recipe, {{pultara::CodeSignal, 9, 9}});
        pultara::RenameRecipe(Form1->Records.RecipeBlock, recipe, "other");
        Form1->ShowCustomRecipes();
        Form1->Records.CustomModified = false; // no question before the load
    }

    // Boxes pile up during a test, so the result covers everything since the list was last
    // cleared. Questions and other ordinary messages are left out.
    std::vector<MessageBoxRequest> ExceptionBoxes() const
    {
        std::vector<MessageBoxRequest> shown;
        for (const MessageBoxRequest &box : boxes.boxes)
            if (box.exceptionDisplay)
                shown.push_back(box);
        return shown;
    }

    void ExpectNoExceptionShown() const
    {
        for (const MessageBoxRequest &box : ExceptionBoxes())
            ADD_FAILURE() << "exception shown: " << box.text.toStdString();
    }

    // The dialogs asked for, in order, including those answered with cancel.
    std::vector<FileDialogRequest> requests;
    // The path the stubbed dialog returns; no value means that the user cancels.
    std::optional<QString> answer;
    // When set, a save dialog is answered with the program's own proposed name inside the test's
    // folder, and `answer` is not used for it.
    bool proposeInFolder = false;
};

// ---------------------------------------------------------------- round trips

TEST_F(RecipeFileTest, EachDefaultRecipeComesBackFieldForFieldInTheLanguageOfTheLoad)
{
    proposeInFolder = true;
    for (int k = 0; k < pultara::CustomRecipeCount; ++k) {
        SCOPED_TRACE(k);
        // Tab 0 is the traditional page, so recipe k is on tab k + 1.
        ClickTab(k + 1);
        const std::vector<RecipeStep> steps = Steps(k);
        const std::string name = pultara::RecipeNameText(Form1->Records.RecipeBlock, k);
        const std::vector<std::string> english = TextsIn(0);
        const std::vector<std::string> russian = TextsIn(1);

        ClickSave(); // written in Russian under the proposed name
        const QString path = dir.filePath(QString::fromStdString(name) + QStringLiteral(".csv"));
        ASSERT_TRUE(QFile::exists(path));
        const QByteArray file = ReadFile(path);
        // The literal is split after the byte order mark because a hex escape takes in all hex
        // digits that follow: "\xBF1" would be read as one number too large for a char. The row
        // starts with its number, then the quoted text.
        EXPECT_TRUE(file.startsWith("\xEF\xBB\xBF" "1,\"" + QByteArray::fromStdString(russian.front()) + "\","));
        EXPECT_TRUE(file.endsWith("\r\n"));
        // One line per grid row, the last one ended too, and no heading line.
        EXPECT_EQ(file.count("\r\n"), qsizetype(russian.size()));

        Clobber(k);
        // The file holds Russian texts but is loaded in English. The English column expected below
        // shows that the texts are built anew from the step numbers and not taken from the file.
        Form1->UiLanguage = 0;
        Load(path);
        // Back to Russian for the next recipe's save. The rows keep their English texts because
        // nothing rebuilds them before the comparison.
        Form1->UiLanguage = 1;
        EXPECT_EQ(Steps(k), steps);
        EXPECT_EQ(pultara::RecipeNameText(Form1->Records.RecipeBlock, k), name);
        EXPECT_EQ(TextColumn(), english);
        EXPECT_EQ(Caption(k), "(" + std::to_string(k + 4) + ") " + name);
    }
    ExpectNoExceptionShown();
}

TEST_F(RecipeFileTest, TwentyEightStepsComeBackAsTheFirstTwentySevenAndTheEndStep)
{
    // Even slots get code 40 + i with parameter 10 + i, odd slots a pause. The values 64 * i + 1
    // run from 1 to 1729 without a repeat, so a step that was shifted, swapped or dropped shows up
    // in the comparison.
    std::vector<RecipeStep> steps;
    for (int i = 0; i < pultara::RecipeStepSlots; ++i)
        steps.push_back({std::uint16_t(i % 2 ? pultara::CodePause : 40 + i), std::uint16_t(i % 2 ? 0 : 10 + i),
                         std::uint32_t(64 * i + 1)});
    // All 28 slots are filled, so the recipe has no end step.
    SetSteps(0, steps);
    Form1->DrawCustomRecipeChart();
    Form1->ShowCustomRecipes();
    ASSERT_EQ(Form1->CustomRecipe0Grid->RowCount(), 28);

    const QString path = Save(QStringLiteral("long.csv"));
    // The save writes all 28 rows; it is the load that cuts. It takes the first 27 lines and puts
    // the end step in the last slot, so the step with value 1729 is lost and the grid shows 27
    // rows.
    EXPECT_EQ(ReadFile(path).count("\r\n"), 28);
    Clobber(0);
    Load(path);
    std::vector<RecipeStep> expected(steps.begin(), steps.begin() + pultara::MaxEditorSteps);
    expected.push_back({pultara::CodeEnd, 0, 0});
    EXPECT_EQ(Steps(0), expected);
    EXPECT_EQ(Form1->CustomRecipe0Grid->RowCount(), 27);
}

TEST_F(RecipeFileTest, CyrillicNamesAndTextsComeBack)
{
    pultara::RenameRecipe(Form1->Records.RecipeBlock, 0, "Кофе");
    Form1->ShowCustomRecipes();
    const std::vector<RecipeStep> steps = Steps(0);
    const std::vector<std::string> russian = TextColumn();

    // The file's name replaces "Кофе" as the recipe name. In UTF-8 "Кофе утро" takes 17 bytes (8 +
    // 1 + 8), more than the sixteen-byte name filled in the long-name test below, so it comes back
    // whole only if the record holds it in a shorter encoding.
    const QString path = Save(QStringLiteral("Кофе утро.csv"));
    EXPECT_EQ(pultara::RecipeNameText(Form1->Records.RecipeBlock, 0), "Кофе утро");
    EXPECT_TRUE(ReadFile(path).startsWith("\xEF\xBB\xBF"));

    Clobber(0);
    Load(path);
    EXPECT_EQ(Steps(0), steps);
    EXPECT_EQ(TextColumn(), russian);
    EXPECT_EQ(Caption(0), "(4) Кофе утро");
    EXPECT_EQ(pultara::RecipeNameText(Form1->Records.RecipeBlock, 0), "Кофе утро");
}

// ---------------------------------------------------------------- dialogs and names

TEST_F(RecipeFileTest, DialogsProposeTheTabsNameAndFilterCsv)
{
    ASSERT_EQ(Caption(0), "(4) MORNING");
    // Both dialogs are cancelled; the requests alone are looked at here.
    answer.reset();
    ClickSave();
    ClickLoad();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].save);
    // The save dialog proposes the bare recipe name, while the open dialog proposes the whole
    // caption with its number, "(4) MORNING".
    EXPECT_EQ(requests[0].fileName, QStringLiteral("MORNING.csv"));
    EXPECT_EQ(requests[0].filter, QStringLiteral("CSV files (*.csv)|*.csv"));
    EXPECT_EQ(requests[0].defaultExt, QStringLiteral("csv"));
    EXPECT_FALSE(requests[1].save);
    EXPECT_EQ(requests[1].fileName, QStringLiteral("(4) MORNING.csv"));
    EXPECT_EQ(requests[1].filter, QStringLiteral("CSV files (*.csv)|*.csv"));
}

TEST_F(RecipeFileTest, SavingNamesTheRecipeAfterTheFileAndLeavesModifiedAsItWas)
{
    // Both values are tried, because a save that set or cleared the flag would go unnoticed with
    // one of them.
    for (const bool modified : {false, true}) {
        Form1->Records.CustomModified = modified;
        // The name ends at the first dot, not the last: "two.dots.csv" gives "two", and ".csv"
        // below gives an empty name.
        Save(QStringLiteral("two.dots.csv"));
        EXPECT_EQ(pultara::RecipeNameText(Form1->Records.RecipeBlock, 0), "two");
        EXPECT_EQ(Caption(0), "(4) two");
        EXPECT_EQ(Form1->Records.CustomModified, modified);
    }
    Save(QStringLiteral(".csv"));
    EXPECT_EQ(Caption(0), "(4) ");
    EXPECT_EQ(pultara::RecipeNameText(Form1->Records.RecipeBlock, 0), "");
    // A name typed without extension gets ".csv".
    answer = dir.filePath(QStringLiteral("plain"));
    ClickSave();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("plain.csv"))));
    EXPECT_EQ(pultara::RecipeNameText(Form1->Records.RecipeBlock, 0), "plain");
}

TEST_F(RecipeFileTest, ALongNameShowsWholeUntilTheCaptionsAreRebuiltAndLeavesNoStrayByte)
{
    // The block begins with the name of recipe 0. Filling all sixteen bytes leaves a 'p' in the
    // last one, which would show behind the new name if the rename did not end it with a NUL.
    std::uint8_t *name = Form1->Records.RecipeBlock.data();
    for (int i = 0; i < 16; ++i)
        name[i] = std::uint8_t('a' + i); // sixteen bytes, no NUL
    const QString path = Save(QStringLiteral("ABCDEFGHIJKLMNOPQRST.csv"));
    // The save puts all twenty letters of the file name into the caption, but the record keeps
    // fifteen, A to O, with the sixteenth byte as the NUL.
    EXPECT_EQ(Caption(0), "(4) ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(pultara::RecipeNameText(Form1->Records.RecipeBlock, 0), "ABCDEFGHIJKLMNO");

    // The load rebuilds the caption from the record, so the name is cut there too although the
    // file's own name still has twenty letters.
    Load(path);
    EXPECT_EQ(Caption(0), "(4) ABCDEFGHIJKLMNO");
}

TEST_F(RecipeFileTest, CancellingADialogChangesNothing)
{
    const auto block = Form1->Records.RecipeBlock;
    const QStringList captions = Captions();
    answer.reset();
    ClickSave();
    ClickLoad();
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(Form1->Records.RecipeBlock, block);
    EXPECT_EQ(Captions(), captions);
    EXPECT_FALSE(Form1->Records.CustomModified);
    // The second star in the pattern also catches a temporary file whose name goes on after
    // ".csv".
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.csv*")}, QDir::Files).isEmpty());
}

TEST_F(RecipeFileTest, UnsavedChangesAreAskedAboutBeforeTheOpenDialog)
{
    const QString path = Save(QStringLiteral("file.csv"));
    // Drops the request of the save above, so the counts below cover the loads alone.
    requests.clear();
    Form1->Records.CustomModified = true;
    // Makes the recipe differ from the file, so the block shows whether a load took place.
    SetSteps(0, {{pultara::CodeSignal, 1, 1}});
    const auto block = Form1->Records.RecipeBlock;

    // Cancel: no open dialog, nothing loaded.
    int dialogsWhenAsked = -1;
    // The click on the load button does not return while the question is open, so the answer has
    // to be queued beforehand. The timer fires in the question's own event loop and notes how many
    // file dialogs had come by then; 0 means the question came first.
    QTimer::singleShot(0, MessageForm, [&] {
        dialogsWhenAsked = int(requests.size());
        MessageForm->Button1->Click();
    });
    Load(path);
    EXPECT_EQ(dialogsWhenAsked, 0);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(Form1->Records.RecipeBlock, block);

    // Continue without saving: the open dialog, then the load.
    QTimer::singleShot(0, MessageForm, [&] {
        dialogsWhenAsked = int(requests.size());
        MessageForm->Button2->Click();
    });
    Load(path);
    EXPECT_EQ(dialogsWhenAsked, 0);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_NE(Form1->Records.RecipeBlock, block);
    // A load marks the recipes modified, even after the user chose to go on without saving.
    EXPECT_TRUE(Form1->Records.CustomModified);
}

// ---------------------------------------------------------------- loads

TEST_F(RecipeFileTest, FortyLinesGiveTwentySevenStepsAndRows)
{
    QByteArray bytes("\xEF\xBB\xBF");
    for (int i = 0; i < 40; ++i)
        bytes += QByteArray::number(i + 1) + ",x,117,0," + QByteArray::number(64 * (i + 1)) + ",-1\r\n";
    Load(WriteFile(QStringLiteral("forty.csv"), bytes));
    ExpectNoExceptionShown();
    EXPECT_EQ(pultara::RecipeStepCount(Form1->Records.RecipeBlock, 0), 27);
    EXPECT_EQ(pultara::GetRecipeStep(Form1->Records.RecipeBlock, 0, 26), (RecipeStep{pultara::CodePause, 0, 64 * 27}));
    EXPECT_EQ(Form1->CustomRecipe0Grid->RowCount(), 27);
    EXPECT_EQ(Form1->CustomRecipe0Grid->Cells(0, 26), QStringLiteral("27"));
    EXPECT_TRUE(Form1->Records.CustomModified);
}

TEST_F(RecipeFileTest, AFileFromASpreadsheetWithSemicolonsAndExtraColumnsLoads)
{
    // Excel's way in a country with decimal commas: semicolons, LF only; and
    // a column of notes after the six.
    const QString path = WriteFile(QStringLiteral("sheet.csv"),
                                   QByteArray("\xEF\xBB\xBF") +
                                       "1;\"Нагрев, мощность 20%, продолжительность 1,50 сек.\";94;20;96;-1;note\n"
                                       "2;Пауза;117;0;128;-1;more\n");
    // The first row's quoted text has three commas of its own, one of them in "1,50". They must
    // neither split the cell nor make the comma pass for the separator. The step comes from the
    // number columns: 96 ticks are the 1.5 seconds of the text.
    Load(path);
    ExpectNoExceptionShown();
    EXPECT_EQ(pultara::RecipeStepCount(Form1->Records.RecipeBlock, 0), 2);
    EXPECT_EQ(pultara::GetRecipeStep(Form1->Records.RecipeBlock, 0, 0), (RecipeStep{94, 20, 96}));
    EXPECT_EQ(pultara::GetRecipeStep(Form1->Records.RecipeBlock, 0, 1), (RecipeStep{pultara::CodePause, 0, 128}));
    // The step grid keeps its six columns, the four step columns hidden.
    EXPECT_EQ(Form1->CustomRecipe0Grid->ColCount(), 6);
    for (int c = 2; c <= 5; ++c)
        EXPECT_TRUE(Form1->CustomRecipe0Grid->IsHiddenColumn(c)) << c;
}

// A file of no bytes at all is not an error, whereas a file with just the byte order mark is
// refused; see OnlyAMark below.
TEST_F(RecipeFileTest, AnEmptyFileKeepsTheStepsButRenamesAndMarksModified)
{
    const auto steps = Steps(0);
    Load(WriteFile(QStringLiteral("empty.csv"), QByteArray()));
    ExpectNoExceptionShown();
    EXPECT_EQ(Steps(0), steps);
    EXPECT_EQ(pultara::RecipeNameText(Form1->Records.RecipeBlock, 0), "empty");
    EXPECT_EQ(Caption(0), "(4) empty");
    EXPECT_TRUE(Form1->Records.CustomModified);
}

// One refused file and the exact text that the exception display must show for it.
struct BadFile {
    const char *name;
    std::optional<QByteArray> content; // none: the file does not exist
    const char *message;
};
// Names the case in failure messages; without it googletest would print the struct as raw bytes.
void PrintTo(const BadFile &f, std::ostream *os) { *os << f.name; }

// Joins the fixture with the parameter interface, so the cases below run with the same dialog hook
// and helpers.
class RecipeFileRefusal : public RecipeFileTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(RecipeFileRefusal, ShowsTheErrorAndChangesNothing)
{
    // With the flag set the program would ask about unsaved changes before the open dialog. It
    // also gives the last check its meaning: a refused load must not set it.
    Form1->Records.CustomModified = false;
    const auto block = Form1->Records.RecipeBlock;
    const auto cells = GridCells();
    const QStringList captions = Captions();
    const QString path = GetParam().content ? WriteFile(QStringLiteral("bad.csv"), *GetParam().content)
                                            : dir.filePath(QStringLiteral("missing.csv"));
    Load(path);
    const auto shown = ExceptionBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QString::fromUtf8(GetParam().message));
    // In the two integer cases one of the rows is good: the first in one file, the second in the
    // other. The unchanged block shows that a good row is not stored when another row is refused.
    EXPECT_EQ(Form1->Records.RecipeBlock, block);
    EXPECT_EQ(GridCells(), cells);
    EXPECT_EQ(Captions(), captions);
    EXPECT_FALSE(Form1->Records.CustomModified);
    // GridCells compares texts only, so whether the step columns are still hidden is checked on
    // its own.
    for (int c = 2; c <= 5; ++c)
        EXPECT_TRUE(Form1->CustomRecipe0Grid->IsHiddenColumn(c)) << c;
}

// "1x7" and "128.5" both start with digits but are refused as a whole; the number in front is not
// taken. The lambda's names become part of the test names, so they must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, RecipeFileRefusal,
    ::testing::Values(BadFile{"Missing", std::nullopt, "File does not exist."},
                      BadFile{"OnlyAMark", QByteArray("\xEF\xBB\xBF"), "File is empty"},
                      BadFile{"NoIntegerInTheSecondRow", QByteArray("1,Pause,117,0,128,-1\r\n2,Pause,1x7,0,128,-1\r\n"),
                              "Cell does not contain integer value"},
                      BadFile{"FractionInAStepField", QByteArray("1,Pause,117,0,128.5,-1\r\n2,Pause,117,0,64,-1\r\n"),
                              "Cell does not contain integer value"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- failed saves

TEST_F(RecipeFileTest, ASaveIntoAMissingFolderShowsTheErrorAndKeepsTheName)
{
    const auto block = Form1->Records.RecipeBlock;
    answer = dir.filePath(QStringLiteral("no such folder/new.csv"));
    ClickSave();
    const auto shown = ExceptionBoxes();
    ASSERT_EQ(shown.size(), 1u);
    // Only the start of the message is compared; the whole text is printed when it does not match.
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Cannot create file"))) << shown[0].text.toStdString();
    // The recipe takes the file's name only once the file is written, so after a failure the
    // record and the caption still say MORNING.
    EXPECT_EQ(Form1->Records.RecipeBlock, block);
    EXPECT_EQ(Caption(0), "(4) MORNING");
}

// Run in a child process: the program is started as from a shell, with
// SIGXFSZ at its default (which ends a process that writes beyond a
// file-size limit), and files may grow to 100 bytes only, less than the
// recipe's file. The save shows the write error, the old file stays whole,
// no temporary file is left and the program goes on: a save without the
// limit then works. The child ends with 0 when all of that held, else it
// tells what did not.
TEST_F(RecipeFileTest, AWriteThatFailsHalfwayLeavesTheOldFileWhole)
{
    // In this style the child runs the test binary anew and repeats this test from SetUp, instead
    // of going on from a fork of a running Qt program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray old("an older file that must survive\r\n");
    const QString path = WriteFile(QStringLiteral("kept.csv"), old);

    const auto saveUnderALimit = [&] {
        QStringList failures;
        // SetUp has already started the program once. It is ended and started again after the
        // signal is back at its default, so that what the start does about SIGXFSZ is part of the
        // test. The boxes are cleared because exactly one is expected later.
        pultara::app::EndProgram();
        boxes.boxes.clear();
        std::signal(SIGXFSZ, SIG_DFL);
        Start();
        ClickTab(1);
        const auto block = Form1->Records.RecipeBlock;

        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without special rights.
        rlimit small = before;
        small.rlim_cur = 100;
        setrlimit(RLIMIT_FSIZE, &small);
        answer = path;
        ClickSave();
        // Put back at once after the save, before anything else in the child writes a file.
        setrlimit(RLIMIT_FSIZE, &before);

        const auto shown = ExceptionBoxes();
        const QString expected = QStringLiteral("Cannot write file \"%1\". File too large").arg(path);
        if (shown.size() != 1 || shown[0].text != expected)
            failures << QStringLiteral("boxes: %1, expected one: %2")
                            .arg(shown.empty() ? QStringLiteral("none") : shown[0].text, expected);
        if (ReadFile(path) != old)
            failures << QStringLiteral("the old file changed");
        if (Form1->Records.RecipeBlock != block || Caption(0) != "(4) MORNING")
            failures << QStringLiteral("the recipe changed");
        // Hidden files are listed too, so a leftover temporary file with a leading dot is found.
        // The list comes sorted by name, which lets it be compared with fixed lists; pultara.ini
        // may or may not be there.
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        if (left != QStringList{QStringLiteral("kept.csv"), QStringLiteral("pultara.ini")}
            && left != QStringList{QStringLiteral("kept.csv")})
            failures << QStringLiteral("files left: ") + left.join(QStringLiteral(", "));

        // `answer` is still the same path. The one box counted below is the write error from
        // before, so the second save must add none.
        ClickSave();
        if (!ReadFile(path).startsWith("\xEF\xBB\xBF" "1,") || ExceptionBoxes().size() != 1)
            failures << QStringLiteral("the save without the limit failed");
        // What goes to stderr is shown by EXPECT_EXIT when the child ends with another code, so
        // this is how the reasons reach the test's output.
        std::fprintf(stderr, "%s\n", qPrintable(failures.join(QStringLiteral("; "))));
        std::fflush(stderr);
        // Ends the child without destructors or exit handlers, so the taking down of Qt cannot
        // alter the code. Returning from the lambda instead would count as a failed death test.
        std::_Exit(failures.isEmpty() ? 0 : 1);
    };
    EXPECT_EXIT(saveUnderALimit(), ::testing::ExitedWithCode(0), "");
}

} // namespace
