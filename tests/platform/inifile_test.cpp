/*
 * Tests the ini file class, its integer parser and ChangeFileExt on real files in temporary
 * folders. The helpers read and write raw bytes, so the tests can compare line ends and untouched
 * lines exactly. Reading falls back to the default when the file, section or key is missing or the
 * value is no integer, but a path that cannot be read raises. Writing changes or adds one key and
 * must leave the other lines as they were.
 */
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives an empty array when the file cannot be opened, so a missing file looks like an empty one.
// No text mode is used, so CR LF arrives unchanged.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Replaces the whole content; the file is closed, and so flushed, when the function returns.
// ASSERT_TRUE needs a void function and leaves just this helper, so the calling test goes on after
// a failure.
void WriteAll(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

TEST(TIniFile, IntegerTexts)
{
    struct Case {
        const char *text;
        bool ok;
        int value;
    };
    // Hexadecimal is accepted with 0x, 0X or $. It may fill all 32 bits, so 0xFFFFFFFF becomes -1,
    // while 0x100000000 needs a 33rd bit and is refused. Decimal text must fit a signed int, so
    // 2147483648 is refused. A prefix without digits is no number.
    const Case cases[] = {
        {"1", true, 1},           {"0", true, 0},           {" 5 ", true, 5},        {"-2", true, -2},
        {"+3", true, 3},          {"0x10", true, 16},       {"0X1f", true, 31},      {"$10", true, 16},
        {"0xFFFFFFFF", true, -1}, {"2147483647", true, 2147483647},                   {"2147483648", false, 0},
        {"0x100000000", false, 0}, {"0x", false, 0},        {"", false, 0},          {"abc", false, 0},
        {"1.0", false, 0},        {"1 2", false, 0},        {"0xG", false, 0},
    };
    for (const Case &c : cases) {
        // A start value that no case expects, so a parser that reports success without storing a
        // result is noticed.
        int value = 12345;
        EXPECT_EQ(pultara::platform::ParseIniInteger(QString::fromLatin1(c.text), &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(TIniFile, ReadGivesTheDefaultWhenAnythingIsMissingOrNoInteger)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pultara.ini"));
    // Made before the file exists and used for all cases below, so the expected values also
    // require that each read sees the file's present content.
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("ApplicationLanguage"), QStringLiteral("Language"), 1), 1);
    EXPECT_FALSE(QFile::exists(path)) << "reading creates no file";

    struct Case {
        const char *content;
        int expected;
    };
    // Section and key match without regard to case and surrounding blanks, and quotes around the
    // value are dropped. A key above the first section header or behind a semicolon does not
    // count. When a section appears twice, the first one wins, so 3 is read and not 4.
    const Case cases[] = {
        {"[ApplicationLanguage]\nLanguage=0\n", 0},
        {"[ApplicationLanguage]\r\nLanguage=2\r\n", 2},
        {"[applicationlanguage]\n language = 5 \n", 5},
        {"[ApplicationLanguage]\nLanguage=\"0\"\n", 0},
        {"[ApplicationLanguage]\nLanguage=0x10", 16},
        {"[ApplicationLanguage]\nLanguage=english\n", 1},
        {"[ApplicationLanguage]\nOther=0\n", 1},
        {"[Other]\nLanguage=0\n", 1},
        {"Language=0\n[ApplicationLanguage]\n", 1},
        {"[ApplicationLanguage]\n;Language=0\nLanguage=7\n", 7},
        {"[ApplicationLanguage]\nLanguage=3\n[ApplicationLanguage]\nLanguage=4\n", 3},
        {"", 1},
    };
    for (const Case &c : cases) {
        WriteAll(path, QByteArray(c.content));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("ApplicationLanguage"), QStringLiteral("Language"), 1), c.expected)
            << c.content;
    }
}

TEST(TIniFile, AFileThatCannotBeReadRaises)
{
    QTemporaryDir dir;
    const TIniFile ini(dir.path()); // a folder, not a file
    // Unlike a missing file, which gives the default, a path that exists but cannot be read as a
    // file is an error.
    EXPECT_THROW(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 1), EIniFileException);
}

TEST(TIniFile, FirstWriteMakesExactlyTwoLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pultara.ini"));
    TIniFile ini(path);
    ini.WriteInteger(QStringLiteral("ApplicationLanguage"), QStringLiteral("Language"), 1);
    EXPECT_EQ(ReadAll(path), QByteArray("[ApplicationLanguage]\nLanguage=1\n"));
}

TEST(TIniFile, WritingKeepsEveryOtherLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pultara.ini"));
    struct Case {
        const char *before;
        const char *after;
    };
    const Case cases[] = {
        // replaced in place, CR LF kept
        {"; settings\r\n[Window]\r\nLeft=5\r\n[ApplicationLanguage]\r\nLanguage=1\r\nOther=x\r\n",
         "; settings\r\n[Window]\r\nLeft=5\r\n[ApplicationLanguage]\r\nLanguage=0\r\nOther=x\r\n"},
        // key added at the end of its section, before the blank line
        {"[ApplicationLanguage]\nOther=x\n\n[Window]\nLeft=5\n",
         "[ApplicationLanguage]\nOther=x\nLanguage=0\n\n[Window]\nLeft=5\n"},
        // section added at the end, a missing last line break supplied
        {"[Window]\nLeft=5", "[Window]\nLeft=5\n[ApplicationLanguage]\nLanguage=0\n"},
        // the key is matched without regard to case and blanks
        {"[APPLICATIONLANGUAGE]\n  language = 1  \n", "[APPLICATIONLANGUAGE]\nLanguage=0\n"},
    };
    // Each case rewrites the file first and then makes a new TIniFile, so nothing carries over
    // from the case before.
    for (const Case &c : cases) {
        WriteAll(path, QByteArray(c.before));
        TIniFile ini(path);
        ini.WriteInteger(QStringLiteral("ApplicationLanguage"), QStringLiteral("Language"), 0);
        EXPECT_EQ(ReadAll(path), QByteArray(c.after)) << c.before;
    }
}

TEST(TIniFile, AWriteThatFailsRaisesAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    // The folder of the file is a regular file: nothing can be created there.
    const QString blocker = dir.filePath(QStringLiteral("notadir"));
    WriteAll(blocker, "x");
    TIniFile inFile(blocker + QStringLiteral("/pultara.ini"));
    EXPECT_THROW(inFile.WriteInteger(QStringLiteral("S"), QStringLiteral("K"), 1), EIniFileException);
    // The file's path is a folder.
    TIniFile folder(dir.path());
    EXPECT_THROW(folder.WriteInteger(QStringLiteral("S"), QStringLiteral("K"), 1), EIniFileException);
    // The failed write must not have replaced or truncated the regular file that stood in the way.
    EXPECT_EQ(ReadAll(blocker), QByteArray("x"));
}

TEST(ChangeFileExt, ReplacesFromTheLastDotOfTheName)
{
    struct Case {
        const char *path;
        const char *expected;
    };
    // Dots in folder names do not count, so /opt/a.b/pultara just gains the extension. Of several
    // dots in the name the last one counts: x.tar.gz becomes x.tar.ini. A name that begins with
    // its only dot is all extension, so .hidden becomes .ini.
    for (const Case &c : {Case{"/opt/pultara", "/opt/pultara.ini"}, Case{"/opt/pultara.exe", "/opt/pultara.ini"},
                          Case{"/opt/a.b/pultara", "/opt/a.b/pultara.ini"}, Case{"/opt/x.tar.gz", "/opt/x.tar.ini"},
                          Case{"pultara", "pultara.ini"}, Case{"/opt/.hidden", "/opt/.ini"}}) {
        EXPECT_EQ(ChangeFileExt(QString::fromLatin1(c.path), QStringLiteral(".ini")), QString::fromLatin1(c.expected));
    }
}
