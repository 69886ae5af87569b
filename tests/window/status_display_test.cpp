// The status display: every label and lamp drawn from the frame buffer as it
// stands, the running program's number and name, the settings record's bytes
// 12..15, and the display at start.
#include "program_fixture.h"

#include "protocol/command_codes.h"
#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using StatusBytes = std::array<std::uint8_t, pultara::FramePayloadSize>;

// Pairs a lamp's name, used in failure messages, with a pointer to its TForm1 member. The pointer
// names a field and not an object, so the table can be a file-level constant; it is applied to
// Form1 at each use.
struct Lamp {
    const char *name;
    TImage *TForm1::*image;
};
// In the order of the lamp bits 0..5.
const Lamp Lamps[] = {
    {"CoffeeLEDImage", &TForm1::CoffeeLEDImage},
    {"WaterLEDImage", &TForm1::WaterLEDImage},
    {"MilkLEDImage", &TForm1::MilkLEDImage},
    {"TimeLEDImage", &TForm1::TimeLEDImage},
    {"TemperatureLEDImage", &TForm1::TemperatureLEDImage},
    {"StartLEDImage", &TForm1::StartLEDImage},
};

// Compares the pixels, not the identity of the two pictures, so a lamp that holds its own copy of
// a source still matches it.
bool SamePicture(const TImage *a, const TImage *b)
{
    return a->Picture().toImage() == b->Picture().toImage();
}

// "lit" / "unlit" / "other" for each lamp, bit 0 first.
std::vector<std::string> LampStates()
{
    std::vector<std::string> states;
    for (const Lamp &lamp : Lamps) {
        const TImage *image = Form1->*lamp.image;
        // The red source is tried first: if both sources held the same picture, every match would
        // read "lit" and "unlit" could never come out. LitAndUnlitPicturesDiffer checks that they
        // differ. "other" catches a lamp that was never drawn or got some third picture.
        states.push_back(SamePicture(image, Form1->RedImage)    ? "lit"
                         : SamePicture(image, Form1->GrayImage) ? "unlit"
                                                                : "other");
    }
    return states;
}

// The expected counterpart of LampStates, in the same bit order. 0x21 has bits 0 and 5 set and
// gives lit, unlit, unlit, unlit, unlit, lit. Bits 6 and 7 are not looked at, so a raw lamp byte
// can be passed as it is.
std::vector<std::string> LampsFor(unsigned bits)
{
    std::vector<std::string> states;
    for (unsigned bit = 0; bit < 6; ++bit)
        states.push_back((bits >> bit) & 1u ? "lit" : "unlit");
    return states;
}

// The value labels, in the order of the rows of the parameter box, then the
// large water temperature on the manual panel.
struct Shown {
    // The tests fill this struct by position, so the order here is part of every expected value. A
    // new field also has to go into operator==, operator<< and ShownNow, or it is not compared,
    // printed or read.
    QString water, processor, heater, program, step, target, cups, version, bigWater, name;
    bool operator==(const Shown &o) const
    {
        return water == o.water && processor == o.processor && heater == o.heater && program == o.program
               && step == o.step && target == o.target && cups == o.cups && version == o.version
               && bigWater == o.bigWater && name == o.name;
    }
};

// Lets GoogleTest print both sides of a failed EXPECT_EQ as named values. The recipe name stands
// in quotes so that an empty name or stray spaces can be seen.
std::ostream &operator<<(std::ostream &out, const Shown &s)
{
    return out << "water " << s.water.toStdString() << ", processor " << s.processor.toStdString() << ", heater "
               << s.heater.toStdString() << ", program " << s.program.toStdString() << ", step "
               << s.step.toStdString() << ", target " << s.target.toStdString() << ", cups "
               << s.cups.toStdString() << ", version " << s.version.toStdString() << ", big water "
               << s.bigWater.toStdString() << ", name '" << s.name.toStdString() << "'";
}

// Reads the captions into Shown by position, so the list must keep the order in which the fields
// are declared. Label2 and Label11 are both expected to carry the water temperature.
Shown ShownNow()
{
    return Shown{Form1->Label2->Caption(),
                 Form1->Label15->Caption(),
                 Form1->Label16->Caption(),
                 Form1->RecipeLabel->Caption(),
                 Form1->StepLabel->Caption(),
                 Form1->TargetTemperaturaLabel->Caption(),
                 Form1->CupsNumberLabel->Caption(),
                 Form1->SoftwareVersionLabel->Caption(),
                 Form1->Label11->Caption(),
                 Form1->RecipeNameLabel->Caption()};
}

// Puts a recipe name's raw bytes (Windows-1251) into the recipe block.
void PutNameBytes(pultara::RecipeBytes &block, int recipe, const std::vector<std::uint8_t> &bytes)
{
    // The whole name field is written: a shorter name is padded with zeros, so nothing of a longer
    // earlier name stays behind, and bytes beyond RecipeNameSize are dropped. A name that fills
    // the field exactly gets no terminating zero.
    const std::size_t offset = pultara::RecipeRecordOffset(recipe);
    for (std::size_t i = 0; i < pultara::RecipeNameSize; ++i)
        block[offset + i] = i < bytes.size() ? bytes[i] : 0;
}

// Leaves out the literal's terminating zero, so a sixteen-letter text gives exactly sixteen bytes.
std::vector<std::uint8_t> Ascii(const char *text)
{
    return std::vector<std::uint8_t>(text, text + std::char_traits<char>::length(text));
}

// Calls ShowStatus directly on a frame buffer filled by the test, with no appliance answering.
// Recipes 0 to 3 get known names, each picked for a different way of reading a name: plain ASCII,
// Cyrillic, full length without a terminator, and markup.
class StatusDisplayTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartStill();
        pultara::RecipeBytes &recipes = Form1->Records.RecipeBlock;
        PutNameBytes(recipes, 0, Ascii("MORNING"));
        // "Латте" in Windows-1251.
        PutNameBytes(recipes, 1, {0xCB, 0xE0, 0xF2, 0xF2, 0xE5});
        // Sixteen bytes and no terminating 0: the first step follows at once.
        PutNameBytes(recipes, 2, Ascii("ABCDEFGHIJKLMNOP"));
        // A visible letter right behind the unterminated name: a read that ran past the sixteen
        // bytes would show "ABCDEFGHIJKLMNOPZ" and fail the comparison.
        recipes[pultara::RecipeStepOffset(2, 0)] = 'Z';
        // Markup in a name is shown as it stands.
        PutNameBytes(recipes, 3, Ascii("<b>Bold</b> & co"));
    }

    // A status answer as the engine leaves it in the frame buffer.
    void PutStatus(const StatusBytes &status) { Form1->Protocol.FrameBuffer = status; }
};

// Builds a status answer with the fields at the offsets the display reads. The parameters follow
// the frame's byte order, which differs from the order in Shown: here the version comes before the
// lamps and the target before the step. Bytes that are not set stay zero.
StatusBytes Status(std::uint8_t water, std::uint8_t processor, std::uint8_t heater, std::uint8_t version,
                   std::uint8_t lamps, std::uint8_t program, std::uint8_t target, std::uint8_t step,
                   std::uint16_t cups, std::uint8_t deviceByte = 0)
{
    StatusBytes s{};
    s[0] = pultara::CmdReadStatus;
    s[1] = water;
    s[2] = processor;
    s[3] = heater;
    s[4] = version;
    s[5] = lamps;
    s[7] = program;
    s[8] = target;
    s[9] = step;
    s[13] = deviceByte;
    // The cup count goes low byte first: 4660 is 0x1234, so byte 14 becomes 0x34 and byte 15
    // becomes 0x12.
    s[14] = static_cast<std::uint8_t>(cups & 0xFF);
    s[15] = static_cast<std::uint8_t>(cups >> 8);
    return s;
}

} // namespace

// A precondition of the lamp checks: LampStates can tell lit from unlit only while the two source
// pictures differ.
TEST_F(StatusDisplayTest, LitAndUnlitPicturesDiffer)
{
    ASSERT_FALSE(SamePicture(Form1->RedImage, Form1->GrayImage));
}

// The table fixes how the program byte becomes a number and a name. Bytes 0 to 3 are custom
// recipes shown as 4 to 7, bytes 4 to 6 are the fixed programs shown as 1 to 3, and 7 and 200 are
// shown unchanged with the name label left alone. Bytes 3 and 7 therefore both show "7", but only
// byte 3 sets a name. Language 1 gives the Russian fixed names; 0 and 2 give the English ones.
TEST_F(StatusDisplayTest, AStatusAnswerOnEveryLabelAndLamp)
{
    const QString sentinel = QStringLiteral("previous name");
    struct Case {
        const char *what;
        int language;
        StatusBytes status;
        Shown shown; // name == sentinel: the name is left as it was
    };
    const Case cases[] = {
        {"all zero", 1, Status(0, 0, 0, 0, 0, 0, 0, 0, 0),
         {"0", "0", "0", "4", "0", "0", "0", "0", "0", "MORNING"}},
        {"highest values", 0, Status(255, 255, 255, 255, 0xFF, 0, 255, 255, 0xFFFF),
         {"255", "255", "255", "4", "255", "255", "65535", "255", "255", "MORNING"}},
        {"typical values, recipe 0", 0, Status(93, 41, 118, 17, 0x21, 0, 96, 3, 0x1234),
         {"93", "41", "118", "4", "3", "96", "4660", "17", "93", "MORNING"}},
        {"Cyrillic name of recipe 1", 1, Status(20, 30, 40, 5, 0, 1, 90, 7, 12),
         {"20", "30", "40", "5", "7", "90", "12", "5", "20", QStringLiteral("Латте")}},
        {"sixteen-byte name of recipe 2", 0, Status(1, 2, 3, 4, 0, 2, 5, 6, 7),
         {"1", "2", "3", "6", "6", "5", "7", "4", "1", "ABCDEFGHIJKLMNOP"}},
        {"markup in the name of recipe 3", 0, Status(1, 2, 3, 4, 0, 3, 5, 6, 256),
         {"1", "2", "3", "7", "6", "5", "256", "4", "1", "<b>Bold</b> & co"}},
        {"traditional, Russian", 1, Status(94, 40, 100, 9, 0, 4, 94, 2, 1),
         {"94", "40", "100", "1", "2", "94", "1", "9", "94", QStringLiteral("КОФЕ ТРАДИЦИОННЫЙ")}},
        {"traditional, English", 0, Status(94, 40, 100, 9, 0, 4, 94, 2, 1),
         {"94", "40", "100", "1", "2", "94", "1", "9", "94", "COFFEE TRADITIONAL"}},
        {"traditional, language 2 is English", 2, Status(94, 40, 100, 9, 0, 4, 94, 2, 1),
         {"94", "40", "100", "1", "2", "94", "1", "9", "94", "COFFEE TRADITIONAL"}},
        {"fast, Russian", 1, Status(80, 40, 90, 9, 0, 5, 85, 1, 2),
         {"80", "40", "90", "2", "1", "85", "2", "9", "80", QStringLiteral("ВОДА/КОФЕ БЫСТРЫЙ")}},
        {"fast, English", 0, Status(80, 40, 90, 9, 0, 5, 85, 1, 2),
         {"80", "40", "90", "2", "1", "85", "2", "9", "80", "WATER/COFFEE FAST"}},
        {"milk, Russian", 1, Status(60, 40, 70, 9, 0, 6, 65, 4, 3),
         {"60", "40", "70", "3", "4", "65", "3", "9", "60", QStringLiteral("МОЛОКО")}},
        {"milk, English", 0, Status(60, 40, 70, 9, 0, 6, 65, 4, 3),
         {"60", "40", "70", "3", "4", "65", "3", "9", "60", "MILK"}},
        {"program 7: number only", 1, Status(10, 11, 12, 13, 0, 7, 14, 15, 16),
         {"10", "11", "12", "7", "15", "14", "16", "13", "10", sentinel}},
        {"program 200: number only", 0, Status(10, 11, 12, 13, 0, 200, 14, 15, 16),
         {"10", "11", "12", "200", "15", "14", "16", "13", "10", sentinel}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Form1->UiLanguage = c.language;
        // Reset before each case, so that a name left by the case before cannot pass for a fresh
        // one, and so that programs without a name can be seen to leave the label untouched.
        Form1->RecipeNameLabel->SetCaption(sentinel);
        PutStatus(c.status);
        Form1->ShowStatus(true);
        EXPECT_EQ(ShownNow(), c.shown);
        EXPECT_EQ(LampStates(), LampsFor(c.status[5]));
    }
}

TEST_F(StatusDisplayTest, EachLampFollowsItsBitAndBitsSixAndSevenAreIgnored)
{
    // The six single bits catch lamps that are swapped. 0x40, 0x80 and 0xC0 must light nothing,
    // and 0xE4 must light just bits 2 and 5 although bits 6 and 7 are set as well.
    for (unsigned bits : {0x01u, 0x02u, 0x04u, 0x08u, 0x10u, 0x20u, 0x3Fu, 0x40u, 0x80u, 0xC0u, 0xE4u, 0xFFu}) {
        SCOPED_TRACE(bits);
        PutStatus(Status(1, 2, 3, 4, static_cast<std::uint8_t>(bits), 0, 5, 6, 7));
        Form1->ShowStatus(true);
        EXPECT_EQ(LampStates(), LampsFor(bits & 0x3Fu));
        EXPECT_EQ(Form1->Protocol.FrameBuffer[5], bits) << "an answer's lamp bits stay in the buffer";
    }
}

TEST_F(StatusDisplayTest, LampsTakeCopiesOfThePictureSources)
{
    PutStatus(Status(0, 0, 0, 0, 0x3F, 0, 0, 0, 0));
    Form1->ShowStatus(true);
    // Redrawing a picture source afterwards does not reach the lamps.
    QPixmap other(10, 10);
    other.fill(Qt::blue);
    // Taken before the source is replaced, because afterwards RedImage holds the blue picture and
    // could no longer tell what the lamps should show.
    const QImage before = Form1->RedImage->Picture().toImage();
    Form1->RedImage->SetPicture(other);
    for (const Lamp &lamp : Lamps)
        EXPECT_EQ((Form1->*lamp.image)->Picture().toImage(), before) << lamp.name;
}

// Draws the same buffer twice, first as an answer and then as no answer. All lamps are lit first,
// since going dark proves something only if they were on. The labels must keep their values, for
// they are read from the buffer in both cases.
TEST_F(StatusDisplayTest, WithoutAnAnswerTheLampsGoOutAndTheRestIsShownFromTheBuffer)
{
    Form1->UiLanguage = 0;
    PutStatus(Status(93, 41, 118, 17, 0x3F, 5, 96, 3, 4660, 0x77));
    Form1->ShowStatus(true);
    ASSERT_EQ(LampStates(), LampsFor(0x3F));

    Form1->ShowStatus(false);
    EXPECT_EQ(LampStates(), LampsFor(0));
    EXPECT_EQ(Form1->Protocol.FrameBuffer[5], 0) << "byte 5 of the buffer is cleared";
    EXPECT_EQ(ShownNow(), (Shown{"93", "41", "118", "2", "3", "96", "4660", "17", "93", "WATER/COFFEE FAST"}));
    // The whole frame is compared, with only the lamp byte set to 0. The device byte 0x77 is there
    // so that clearing byte 13 by mistake would show too.
    StatusBytes expected = Status(93, 41, 118, 17, 0, 5, 96, 3, 4660, 0x77);
    EXPECT_EQ(Form1->Protocol.FrameBuffer, expected) << "no other byte of the buffer changes";
}

TEST_F(StatusDisplayTest, EveryCallWritesSettingsBytes12To15AndNothingElse)
{
    for (bool fromAnswer : {true, false}) {
        SCOPED_TRACE(fromAnswer);
        pultara::SettingsBytes &settings = Form1->Records.SettingsBlock;
        // Fills the block with a running pattern, so that a write outside bytes 12 to 15 shows up
        // as a difference. Byte 13 starts as 0xAD, so the expected 1 has to be written by the call
        // itself.
        for (std::size_t i = 0; i < settings.size(); ++i)
            settings[i] = static_cast<std::uint8_t>(0xA0 + i);
        // A copy, while `settings` is a reference to the live block that ShowStatus changes. It
        // has to be taken after the fill and before the call.
        pultara::SettingsBytes expected = settings;
        StatusBytes status = Status(0, 0, 0, 0, 0, 0, 0, 0, 0x1234, 0x5A);
        status[12] = 0xEE; // not read
        // Bytes 12 and 16 lie on either side of the ones that are used; their odd values would
        // turn up in the settings if the reading were off by one place.
        status[16] = 0xDD;
        PutStatus(status);
        Form1->ShowStatus(fromAnswer);
        expected[12] = 0x5A; // status byte 13
        expected[13] = 1;
        expected[14] = 0x34; // cup count, little-endian, as it came
        expected[15] = 0x12;
        EXPECT_EQ(settings, expected);
        EXPECT_EQ(Form1->CupsNumberLabel->Caption(), QStringLiteral("4660"));
    }
}

// Changing UiLanguage does not redraw the label by itself; the fixed name is chosen anew inside
// ShowStatus. The last call passes false, which shows that the name is also refreshed when there
// was no answer.
TEST_F(StatusDisplayTest, AFixedNameKeepsItsLanguageUntilTheNextCall)
{
    PutStatus(Status(0, 0, 0, 0, 0, 6, 0, 0, 0));
    Form1->UiLanguage = 1;
    Form1->ShowStatus(true);
    EXPECT_EQ(Form1->RecipeNameLabel->Caption(), QStringLiteral("МОЛОКО"));
    Form1->UiLanguage = 0;
    EXPECT_EQ(Form1->RecipeNameLabel->Caption(), QStringLiteral("МОЛОКО"));
    Form1->ShowStatus(false);
    EXPECT_EQ(Form1->RecipeNameLabel->Caption(), QStringLiteral("MILK"));
}

// The status frame stays the same between the two calls and only the recipe block changes, so the
// new caption can come only from reading the record again. The number remains 5, the one shown for
// program byte 1.
TEST_F(StatusDisplayTest, ACustomNameIsReadFromTheRecipeRecordsAtEachCall)
{
    PutStatus(Status(0, 0, 0, 0, 0, 1, 0, 0, 0));
    Form1->ShowStatus(true);
    EXPECT_EQ(Form1->RecipeNameLabel->Caption(), QStringLiteral("Латте"));
    // "Эспрессо" in Windows-1251, as a recipe read from the appliance brings it.
    PutNameBytes(Form1->Records.RecipeBlock, 1, {0xDD, 0xF1, 0xEF, 0xF0, 0xE5, 0xF1, 0xF1, 0xEE});
    Form1->ShowStatus(true);
    EXPECT_EQ(Form1->RecipeNameLabel->Caption(), QStringLiteral("Эспрессо"));
    EXPECT_EQ(Form1->RecipeLabel->Caption(), QStringLiteral("5"));
}

// The display at start, before any answer: built from the zero-filled buffer.
TEST_F(ProgramTest, AtStartTheDisplayShowsTheEmptyBuffer)
{
    // No names are put in by this test, so "MORNING" comes from the program's own start records.
    // The zero program byte selects custom recipe 0, which is shown as number 4.
    Start();
    EXPECT_EQ(ShownNow(), (Shown{"0", "0", "0", "4", "0", "0", "0", "0", "0", "MORNING"}))
        << "program 4 with the name of custom recipe 0";
    EXPECT_EQ(LampStates(), LampsFor(0));
    const pultara::SettingsBytes &settings = Form1->Records.SettingsBlock;
    EXPECT_EQ(settings[12], 0);
    EXPECT_EQ(settings[13], 1) << "the device flag is 1 from the start on";
    EXPECT_EQ(settings[14], 0);
    EXPECT_EQ(settings[15], 0);
    for (TLabel *label : {Form1->Label2, Form1->Label15, Form1->Label16, Form1->RecipeLabel, Form1->StepLabel,
                          Form1->TargetTemperaturaLabel, Form1->CupsNumberLabel, Form1->SoftwareVersionLabel,
                          Form1->Label11, Form1->RecipeNameLabel}) {
        // By default a QLabel guesses whether its text is rich text, and a name such as
        // "<b>Bold</b> & co" would then lose its tags on screen. Caption() alone would not reveal
        // that, so the format is checked.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
}

// ---------------------------------------------------------------- with the appliance

namespace {

// Runs the whole path: the program finds the simulated appliance over the radio, reads its
// records, and draws the status answers that come back. The appliance's records, status and radio
// are set before Start, because the program begins reading once it is linked.
class ApplianceStatusTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The appliance keeps the program's own start records.
        appliance->A.Recipes() = {};
        // The defaults are loaded into a cleared block, and the name of recipe 1 is replaced after
        // that, or the defaults could overwrite it. That name is how a test can tell that the
        // recipes came from the appliance.
        pultara::LoadDefaultCustomRecipes(appliance->A.Recipes());
        appliance->A.Settings() = pultara::StartSettingsBlock();
        // The appliance's recipe 1 is called "Латте" (Windows-1251).
        PutNameBytes(appliance->A.Recipes(), 1, {0xCB, 0xE0, 0xF2, 0xF2, 0xE5});
        appliance->A.Status() = Status(0, 0, 0, 0, 0, 0, 0, 0, 0);
        bluetooth->Radios = {RadioWithAppliance(appliance)};
        Start();
        ASSERT_TRUE(PumpUntil(
            [this] {
                // Being connected is not enough: the start-up reads must be answered, the queue
                // empty and the engine idle, so that no start-up exchange gets mixed up with what
                // a test does next.
                return Form1->IsConnected && appliance->A.AnswersSent() >= 2 && Form1->Protocol.QueueEmpty()
                       && Form1->Protocol.ExchangeState == pultara::EngineState::Idle;
            },
            10000))
            << "the program links up and reads the recipes and the settings";
    }

    std::shared_ptr<AppliancePeer> appliance = std::make_shared<AppliancePeer>();
};

} // namespace

// Switching to page 5 is the only trigger here; no read button is pressed. The limit of 4500 ms
// stays below the slower 5-second poll, so that poll alone could not satisfy the wait in time.
TEST_F(ApplianceStatusTest, TheManualPagePollsWithinASecondAndShowsTheAnswer)
{
    Form1->UiLanguage = 1;
    appliance->A.Status() = Status(93, 41, 118, 17, 0x20, 1, 96, 3, 4660, 0x07);
    Form1->MainPageControl->SetActivePageIndex(5);
    ASSERT_TRUE(PumpUntil([] { return Form1->Label11->Caption() == QStringLiteral("93"); }, 4500))
        << "within a second, not at the 5-second poll";
    EXPECT_EQ(ShownNow(), (Shown{"93", "41", "118", "5", "3", "96", "4660", "17", "93", QStringLiteral("Латте")}));
    EXPECT_EQ(LampStates(), LampsFor(0x20));
    const pultara::SettingsBytes &settings = Form1->Records.SettingsBlock;
    EXPECT_EQ(settings[12], 0x07);
    EXPECT_EQ(settings[13], 1);
    EXPECT_EQ(settings[14], 0x34);
    EXPECT_EQ(settings[15], 0x12);
}

// First a real answer fills the buffer, then a start command goes unanswered. The frame buffer is
// shared by commands and answers, so the final display mixes the two.
TEST_F(ApplianceStatusTest, AfterGivingUpTheDisplayShowsTheUnansweredFrame)
{
    Form1->UiLanguage = 0;
    appliance->A.Status() = Status(93, 41, 118, 17, 0x21, 2, 96, 3, 4660);
    Form1->ReadStatusButton->Click();
    // The start key must wait until this answer has been drawn, since its target, step and cup
    // count are what the last check expects to find still in the buffer.
    ASSERT_TRUE(PumpUntil([] { return Form1->CupsNumberLabel->Caption() == QStringLiteral("4660"); }));

    // The start key is never answered: five attempts, then the link is given up.
    appliance->A.InjectFault(pultara::AnswerFault::Lose, 100, pultara::CmdStart);
    Form1->StartButton->Click();
    ASSERT_TRUE(PumpUntil([] { return !Form1->IsConnected; }, 10000));
    // The answer's program 2 would show as 6 with a custom name. The expected 1 and "COFFEE
    // TRADITIONAL" belong to program byte 4, which comes from the start frame, as do the zero
    // temperatures and version.
    EXPECT_EQ(ShownNow(), (Shown{"0", "0", "0", "1", "3", "96", "4660", "0", "0", "COFFEE TRADITIONAL"}))
        << "temperatures and version from the frame, target, step and cups from the last answer";
    // The answer carried 0x21, lamps 0 and 5; after the give-up they must be out again.
    EXPECT_EQ(LampStates(), LampsFor(0));
}
