// The recipe file reader against the former straightforward one
// (csv_reader_reference.h): every file gives the same rows, or the same
// error, and a read with limits gives exactly the whole file's rows cut to
// them. Checked on the reader's files, on the tables of recipe_csv_test.cpp
// and on many generated texts full of the characters the rules look at.
#include "csv_reader_reference.h"
#include "recipes/recipe_csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace pultara {
namespace {

using Rows = std::vector<CsvRow>;
// The rows of a file, or the text of the error it raised.
using Outcome = std::variant<Rows, std::string>;

template <class Reader> Outcome OutcomeOf(Reader read)
{
    try {
        return read();
    } catch (const RecipeFileError &e) {
        return std::string(e.what());
    }
}

Outcome Cut(Outcome outcome, CsvReadLimits limits)
{
    if (Rows *rows = std::get_if<Rows>(&outcome)) {
        if (rows->size() > limits.rows)
            rows->resize(limits.rows);
        for (CsvRow &row : *rows) {
            if (row.size() > limits.fields)
                row.resize(limits.fields);
            for (std::size_t f = 0; f < row.size() && f < limits.firstFieldWithText; ++f)
                row[f].clear();
        }
    }
    return outcome;
}

std::string Printable(const std::string &bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(char(c));
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

const CsvReadLimits SomeLimits[] = {{28, 6, 1}, {28, 6}, {0, 6}, {1, 1}, {2, 0}, {3, 2, 2}, {5, SIZE_MAX}, {SIZE_MAX, 3, 9}};

// The whole read equals the former reader's, every read with limits equals
// it cut to them.
void ExpectSameAsReference(const std::string &bytes)
{
    const Outcome expected = OutcomeOf([&] { return reference::ReadCsvRows(bytes); });
    ASSERT_EQ(OutcomeOf([&] { return ReadCsvRows(bytes); }), expected) << Printable(bytes);
    for (const CsvReadLimits &limits : SomeLimits)
        ASSERT_EQ(OutcomeOf([&] { return ReadCsvRows(bytes, limits); }), Cut(expected, limits))
            << Printable(bytes) << " limits " << limits.rows << " rows, " << limits.fields << " fields";
}

// The seeds of both fuzz targets of the reader.
TEST(CsvReaderDifferential, EveryFileOfTheCorpus)
{
    std::size_t files = 0;
    for (const char *folder : {PULTARA_CSV_FILES, PULTARA_CSV_DIFFERENTIAL_FILES}) {
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            SCOPED_TRACE(entry.path().string());
            ExpectSameAsReference(bytes);
            ++files;
        }
    }
    EXPECT_GE(files, 32u);
}

TEST(CsvReaderDifferential, TheTextsOfTheReaderTables)
{
    const std::string texts[] = {
        "", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\r\n", "\n", "\r", "\r\r\n\n",
        "\xEF\xBB\xBF" "a\xFF" "b", std::string("\xFF\xFE\x00\xD8\x41\x00\x3D\xD8\x00\xDE\x42", 11),
        "a;b,c;d\r\ne;f;g", "\"a,b\";c\r\nd,e;f", "'a,b';c\nd,e;f", "a;,\"b,c\nd;e,f,g",
        "\"x,y\",z;;;\ra,b,c", "a;b;c\nd,e", "a,b;c\nd,e;f", "a\tb\nc\td", "a&b\nc&d", "abc\ndef",
        "\"a \"\"b\"\"\"", "1, ", "1,,\"\",x", " ", "  ", " ,", "\"", "\"\"", "\"\"\"", "\"\r\n\"\r\n\"",
        "\"\n\n\n\n", "\"a\nb\"\nc", "1,\"open\n2,x\n3,y", "\x0B,\"\x0B\"\r\n\x0B",
        "\xEF\xBB\xBF" "1,\"Heating, power 50%.\",50,50,0,12\r\n2,Pause 2 sec.,117,0,128,-1\r\n",
    };
    for (const std::string &text : texts)
        ExpectSameAsReference(text);
}

// Texts of the characters the rules look at, some others, malformed UTF-8
// and lone surrogates, under each of the marks.
std::string GeneratedText(std::mt19937 &random)
{
    using namespace std::string_literals;
    static const std::string pieces[] = {
        "\"", "\"", "\"\"", "'", ",", ",", ";", "#", "\t", "|", "@", "*", "-", "+", "&", " ", " ", "\r",
        "\n", "\r\n", "\r\n", "\x0B", "a", "1", "-1", "Пауза", "\xFF", "\xC3", "\xE2\x82", "\xF0\x9F\x98\x80",
        "\0"s, "\x0D\0"s, "\x0A\0"s, "\x22\0"s, "\0\xD8"s, "\0\xDC"s, "\xD8\0"s, "\0\x0D"s,
    };
    static const std::string marks[] = {"", "", "\xEF\xBB\xBF", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB"};
    std::string text = marks[random() % std::size(marks)];
    const std::size_t count = random() % 40;
    for (std::size_t i = 0; i < count; ++i)
        text += pieces[random() % std::size(pieces)];
    return text;
}

TEST(CsvReaderDifferential, GeneratedTexts)
{
    std::mt19937 random(20261217);
    for (int i = 0; i < 20000; ++i)
        ExpectSameAsReference(GeneratedText(random));
}

// Many short lines (so that limits cut into them), joins across lines and
// lines of many fields.
TEST(CsvReaderDifferential, GeneratedFilesOfManyLines)
{
    std::mt19937 random(1108);
    static const std::string fields[] = {"1", "", "\"\"", "\"a,b\"", "\"x", "y\"", " 7 ", "'q;r'", "Нагрев, 20%"};
    static const std::string separators[] = {",", ",", ";", "\t", "|"};
    static const std::string breaks[] = {"\r\n", "\r\n", "\n", "\r"};
    for (int i = 0; i < 2000; ++i) {
        std::string text = random() % 2 ? "\xEF\xBB\xBF" : "";
        const std::size_t lines = random() % 45;
        for (std::size_t l = 0; l < lines; ++l) {
            const std::string &separator = separators[random() % std::size(separators)];
            const std::size_t count = random() % 9;
            for (std::size_t f = 0; f < count; ++f)
                text += (f ? separator : "") + fields[random() % std::size(fields)];
            text += breaks[random() % std::size(breaks)];
        }
        ExpectSameAsReference(text);
    }
}

// The rows a load takes end where the rules say, whatever follows: a file
// whose first lines are followed by a great deal of anything gives the same
// first rows as those lines alone, looked at no further than the two lines
// after them (those decide whether the last one is joined).
TEST(CsvReaderDifferential, WhatFollowsTheUsedLinesDoesNotChangeThem)
{
    std::string head = "\xEF\xBB\xBF";
    for (int i = 1; i <= 30; ++i)
        head += std::to_string(i) + ",\"Pause, 2 sec.\",117,0,128,-1\r\n";
    const std::string tails[] = {
        std::string(8 << 20, '\n'),
        std::string(8 << 20, ','),
        "\"" + std::string(8 << 20, '\n'),
        std::string(8 << 20, '\xFF'),
    };
    const CsvReadLimits load{28, 6, 1};
    const Outcome expected = OutcomeOf([&] { return ReadCsvRows(head, load); });
    ASSERT_EQ(std::get<Rows>(expected).size(), 28u);
    for (const std::string &tail : tails)
        EXPECT_EQ(OutcomeOf([&] { return ReadCsvRows(head + tail, load); }), expected);
}

} // namespace
} // namespace pultara
