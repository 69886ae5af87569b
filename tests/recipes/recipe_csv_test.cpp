// The recipe file's format: the writer's quoting, the reader's decoding, line
// joining, separator choice and field rules, from the small files that are
// also the reader's fuzzing corpus.
#include "recipes/recipe_csv.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pultara {
namespace {

using Rows = std::vector<CsvRow>;

// Binary mode keeps CR, LF and UTF-16 bytes exactly as stored. The check is an EXPECT because
// ASSERT cannot be used in a function that returns a value; a file that fails to open is reported
// by name and the test goes on.
std::string FileBytes(const std::string &name)
{
    std::ifstream in(std::string(PULTARA_CSV_FILES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------- writer

struct FieldCase {
    // Becomes part of the test's name, so it has to be unique within the suite and made of letters
    // and digits.
    const char *name;
    std::string field;
    std::string written;
};
// GoogleTest finds this by the argument's namespace and prints the short name in place of the raw
// bytes of the struct.
void PrintTo(const FieldCase &c, std::ostream *os) { *os << c.name; }

class CsvFieldWriting : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CsvFieldWriting, QuotesAsTheFileNeeds)
{
    EXPECT_EQ(CsvFieldText(GetParam().field), GetParam().written);
}

// A comma, a quote or a line break forces quoting, and an empty field is written as a pair of
// quotes. A line break becomes a vertical tab, but a plain LF when the field also holds a quote.
// The split literal before the last b is needed because b is a hex digit and would otherwise be
// read as part of the \x0B escape.
INSTANTIATE_TEST_SUITE_P(
    Fields, CsvFieldWriting,
    ::testing::Values(FieldCase{"Number", "-1", "-1"}, FieldCase{"Plain", "Pause 2 sec.", "Pause 2 sec."},
                      FieldCase{"Empty", "", "\"\""},
                      FieldCase{"Comma", "Heating, power 20%.", "\"Heating, power 20%.\""},
                      FieldCase{"CyrillicWithComma", "Нагрев, мощность 20%.", "\"Нагрев, мощность 20%.\""},
                      FieldCase{"QuoteWithoutComma", "say \"hi\"", "\"say \"\"hi\"\"\""},
                      FieldCase{"QuoteAndComma", "a, \"b\"", "\"a, \"\"b\"\"\""},
                      FieldCase{"TwoLines", "two\r\nlines", "\"two\x0Blines\""},
                      FieldCase{"TwoLinesWithComma", "a,\r\nb", "\"a,\x0B" "b\""},
                      FieldCase{"TwoLinesWithQuote", "\"a\"\r\nb", "\"\"\"a\"\"\nb\""}),
    [](const auto &info) { return std::string(info.param.name); });

// The last line gets its CR LF as well. The bare mark written for a recipe without steps is a text
// without a line, which the reader refuses as an empty file.
TEST(CsvFileWriting, MarkCommasAndCrLfAfterEveryLine)
{
    const Rows rows = {{"1", "Heating, power 50%.", "50", "50", "0", "12"}, {"2", "Pause 2 sec.", "117", "0", "128", "-1"}};
    EXPECT_EQ(CsvFileText(rows), "\xEF\xBB\xBF"
                                 "1,\"Heating, power 50%.\",50,50,0,12\r\n"
                                 "2,Pause 2 sec.,117,0,128,-1\r\n");
    // A recipe without steps: only the mark.
    EXPECT_EQ(CsvFileText({}), "\xEF\xBB\xBF");
}

// The rows mix all the ways of writing a line break, with a comma, with a quote and alone. The
// empty last field of the second row survives because it is written as two quotes; a bare trailing
// separator would lose it.
TEST(CsvFileWriting, WhatIsWrittenReadsBackFieldForField)
{
    const Rows rows = {
        {"1", "Heating, power 50%, to temperature 50 deg С .", "50", "50", "0", "12"},
        {"2", "two\r\nlines", "a,\r\nb", "\"q\"\r\nr", "Нагрев", ""},
        {"3", "say \"hi\", then", "117", "", "128", "say \"bye\""},
    };
    EXPECT_EQ(ReadCsvRows(CsvFileText(rows)), rows);
}

// ---------------------------------------------------------------- reader

struct FileCase {
    const char *name;
    std::string file;
    Rows rows;
};
void PrintTo(const FileCase &c, std::ostream *os) { *os << c.name; }

class CsvFileReading : public ::testing::TestWithParam<FileCase> {};

// Reads without limits, so every row and every field of the file is compared.
TEST_P(CsvFileReading, GivesTheFieldsOfEveryLine)
{
    EXPECT_EQ(ReadCsvRows(FileBytes(GetParam().file)), GetParam().rows);
}

// Shared by the UTF-16 files of both byte orders and the Windows-1251 file: whatever the encoding,
// the rows come out as the same UTF-8 text.
const Rows PauseAndCremaOff = {{"1", "Пауза 2 сек.", "117", "0", "128", "5"},
                               {"2", "Датчик пенки выключить", "114", "0", "0", "5"}};
const Rows TwoShortSteps = {{"1", "a", "117", "0", "128", "-1"}, {"2", "b", "114", "0", "0", "-1"}};

// Each case pairs a file with all of its rows. With semicolons as separator, the comma in "120,00"
// stays inside its field. A vertical tab turns back into CR LF, which undoes what the writer does
// with a line break.
INSTANTIATE_TEST_SUITE_P(
    Files, CsvFileReading,
    ::testing::Values(
        FileCase{"WrittenByTheProgram", "program_english.csv",
                 {{"1", "Heating, power 50%, to temperature 50 deg С .", "50", "50", "0", "12"},
                  {"2", "Pause 2 sec.", "117", "0", "128", "30"}}},
        FileCase{"SemicolonsWithDecimalCommas", "semicolons_decimal_commas.csv",
                 {{"1", "Нагрев, мощность 20%, до температуры 94 град С , продолжительность 120,00 сек.", "94", "20",
                   "7680", "-1"},
                  {"2", "Пауза 2 сек.", "117", "0", "128", "-1"}}},
        FileCase{"OneLineFindsItsSeparatorInPassThree", "one_line.csv",
                 {{"7", "Switch off the crema sensor", "114", "0", "0", "-1"}}},
        FileCase{"DoubledQuotes", "quotes_doubled.csv",
                 {{"1", "Say \"hi\", then", "3"}, {"2", "x", "a \"b\""}}},
        // The first line is joined with the second only (one line must
        // remain after it); its quoted field never closes and reads empty.
        FileCase{"UnclosedQuote", "quote_unclosed.csv", {{"1", ""}, {"3", "y"}}},
        FileCase{"QuotedLineBreak", "quoted_line_break.csv",
                 {{"1", "two\r\nlines", "3"}, {"2", "b", "4"}, {"3", "c", "5"}}},
        FileCase{"VerticalTabBecomesCrLf", "vertical_tab.csv", {{"1", "a\r\nb", "2"}, {"2", "c", "d\r\ne"}}},
        FileCase{"Utf16LittleEndian", "utf16_le.csv", PauseAndCremaOff},
        FileCase{"Utf16BigEndian", "utf16_be.csv", PauseAndCremaOff},
        FileCase{"Windows1251WithoutMark", "windows1251.csv", PauseAndCremaOff},
        FileCase{"CrOnlyLineEnds", "cr_only.csv", TwoShortSteps},
        FileCase{"LfOnlyLineEnds", "lf_only.csv", TwoShortSteps},
        // Leading blanks dropped, text after a closing quote dropped, a
        // trailing separator writes no last field.
        FileCase{"BlanksAndTrailingSeparator", "blanks_and_trailing_separator.csv",
                 {{"1", "x", "q, r", "z"}, {"2", "3"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Without limits the reader goes on past the 28 lines a load would use.
TEST(CsvFileReading, FortyLinesGiveFortyRows)
{
    const Rows rows = ReadCsvRows(FileBytes("forty_lines.csv"));
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_EQ(rows[39], (CsvRow{"40", "Pause 2 sec.", "117", "0", "39", "-1"}));
}

// A file's bytes followed by a megabyte that cannot be read at all: any look
// past `readable` ends the test program.
class BytesBeforeAWall {
public:
    // The text is placed so that its last byte touches the wall. With pages of 4096 bytes, 700
    // bytes get one page in front and 4096 bytes get two, so there is always room for the text,
    // even an empty one.
    explicit BytesBeforeAWall(const std::string &readable)
    {
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        const std::size_t front = (readable.size() / page + 1) * page;
        size_ = front + Wall;
        memory_ = static_cast<char *>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(memory_, MAP_FAILED);
        // The protected range has to start on a page boundary, which is why the front part is
        // rounded to whole pages.
        EXPECT_EQ(mprotect(memory_ + front, Wall, PROT_NONE), 0);
        bytes_ = memory_ + front - readable.size();
        std::memcpy(bytes_, readable.data(), readable.size());
        // The view claims the wall as part of the file, so a reader that trusts the length and
        // runs on will hit it.
        view_ = std::string_view(bytes_, readable.size() + Wall);
    }
    // Releases the front part and the wall together; a view taken from bytes() must not be used
    // after this.
    ~BytesBeforeAWall() { munmap(memory_, size_); }
    std::string_view bytes() const { return view_; }

private:
    static constexpr std::size_t Wall = 1 << 20;
    char *memory_ = nullptr;
    char *bytes_ = nullptr;
    std::size_t size_ = 0;
    std::string_view view_;
};

// A load reads 28 lines of six fields: the reader looks no further into the
// file than those lines, and the two after the last one when that one has an
// odd count of quotes (they decide whether it is joined).
TEST(CsvFileReading, ALoadLooksNoFurtherThanTheLinesItUses)
{
    const CsvReadLimits load{28, 6};
    std::string lines;
    for (int i = 1; i <= 27; ++i)
        lines += std::to_string(i) + ",\"Pause, 2 sec.\",117,0,128,-1,more,fields\r\n";
    const std::string files[] = {
        "\xEF\xBB\xBF" + lines + "28,x,1,2,3\r\n",
        lines + "28,\"open,1,2,3\r\n29,\"closed\r\n30,x\r\n",
        "\xEF\xBB\xBF" + std::string(28, '\n'),
    };
    for (const std::string &file : files) {
        Rows expected = ReadCsvRows(file);
        ASSERT_EQ(expected.size(), file == files[1] ? 29u : 28u);
        expected.resize(28);
        for (CsvRow &row : expected)
            row.resize(std::min<std::size_t>(row.size(), 6));
        const BytesBeforeAWall walled(file);
        EXPECT_EQ(ReadCsvRows(walled.bytes(), load), expected);
    }
}

// A byte order mark does not count as text, whichever encoding it announces. Reaching the line
// after the call means nothing was thrown, and an exception of another type leaves the loop and
// fails the test.
TEST(CsvFileReading, TextWithoutALineIsEmpty)
{
    for (const std::string &bytes : {std::string(), std::string("\xEF\xBB\xBF"), std::string("\xFF\xFE"),
                                    std::string("\xFE\xFF"), FileBytes("only_mark.csv")}) {
        try {
            ReadCsvRows(bytes);
            ADD_FAILURE() << "no error for " << testing::PrintToString(bytes);
        } catch (const RecipeFileError &e) {
            EXPECT_STREQ(e.what(), "File is empty");
        }
    }
    // One line break is one empty line: a row without fields.
    EXPECT_EQ(ReadCsvRows("\r\n"), (Rows{{}}));
}

// Each bad unit gives one U+FFFD and decoding goes on after it, while the odd last byte is dropped
// without one. The length 11 is passed because the text contains zero bytes, at which a plain
// literal would end.
TEST(CsvDecoding, MalformedTextBecomesReplacementCharacters)
{
    EXPECT_EQ(DecodeCsvBytes("\xEF\xBB\xBF" "a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    // An unpaired surrogate, then a pair (U+1F600), then an odd last byte.
    EXPECT_EQ(DecodeCsvBytes(std::string("\xFF\xFE\x00\xD8\x41\x00\x3D\xD8\x00\xDE\x42", 11)),
              "\xEF\xBF\xBD" "A\xF0\x9F\x98\x80");
}

// ---------------------------------------------------------------- separator

struct SeparatorCase {
    const char *name;
    std::string first;
    std::string second;
    // Empty when neither line contains any of the candidates.
    std::optional<char> separator;
};
void PrintTo(const SeparatorCase &c, std::ostream *os) { *os << c.name; }

class CsvSeparatorChoice : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(CsvSeparatorChoice, PicksByThePasses)
{
    EXPECT_EQ(ChooseCsvSeparator(GetParam().first, GetParam().second), GetParam().separator);
}

// The first pass compares the counts outside quoted stretches. In "QuotedCommasDoNotCount" the
// semicolons match at 1 and 1 but the commas are 0 and 1; counting the quoted comma would tie them
// and the comma, the earlier candidate, would win. In "UnclosedStretchCountsAll" the open quote
// hides nothing, so the commas stand at 2 and 2 and beat the semicolons at 1 and 1.
INSTANTIATE_TEST_SUITE_P(
    Lines, CsvSeparatorChoice,
    ::testing::Values(
        SeparatorCase{"EqualCountsWin", "a;b,c;d", "e;f;g", ';'},
        SeparatorCase{"QuotedCommasDoNotCount", "\"a,b\";c", "d,e;f", ';'},
        SeparatorCase{"ApostropheOpensAStretch", "'a,b';c", "d,e;f", ';'},
        SeparatorCase{"UnclosedStretchCountsAll", "a;,\"b,c", "d;e,f,g", ','},
        // Pass 1 finds no equal counts outside quotes; pass 2 the commas.
        SeparatorCase{"PassTwoAllOccurrences", "\"x,y\",z;;;", "a,b,c", ','},
        SeparatorCase{"PassThreeGreatestInEitherLine", "a;b;c", "d,e", ';'},
        SeparatorCase{"TieGoesToTheEarlierCandidate", "a,b;c", "d,e;f", ','},
        SeparatorCase{"Tab", "a\tb", "c\td", '\t'},
        SeparatorCase{"Ampersand", "a&b", "c&d", '&'},
        SeparatorCase{"NoneOfTheTen", "abc", "def", std::nullopt},
        SeparatorCase{"OneEmptyLine", "", "", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// Quotes are still taken off and doubled ones halved when there is no separator, and an empty line
// gives no field at all rather than one empty field.
TEST(CsvLineReading, WithoutSeparatorTheLineIsOneField)
{
    EXPECT_EQ(ReadCsvLine("\"a \"\"b\"\"\"", std::nullopt), (CsvRow{"a \"b\""}));
    EXPECT_EQ(ReadCsvLine("", std::nullopt), CsvRow{});
    // A lone blank stays: no more than one character would remain.
    EXPECT_EQ(ReadCsvLine("1, ", ','), (CsvRow{"1", " "}));
    // Nothing between two separators and a pair of quotes both read as an empty field, so the
    // later fields keep their positions.
    EXPECT_EQ(ReadCsvLine("1,,\"\",x", ','), (CsvRow{"1", "", "", "x"}));
}

} // namespace
} // namespace pultara
