// The recipe file: one custom recipe as CSV text, one line per row of the
// step grid, six fields per line.
//
// Writing: UTF-8 with the mark EF BB BF, fields separated by commas, CR LF
// after every line (the last one too), each field quoted by CsvFieldText.
//
// Reading accepts what we write and what spreadsheets and text editors write:
// the text is decoded by its mark (UTF-8, UTF-16 little- or big-endian; no
// mark: Windows-1251), split at CR LF, CR or LF, lines with an odd count of
// quotes are joined with the next ones, the separator is chosen from the
// first two lines among ten characters, and every line is cut into fields
// (see ReadCsvLine for the field rules). Nothing here knows the grid: a line
// gives the fields it writes, from column 0 on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pultara {

// A recipe file that cannot be loaded ("File is empty").
class RecipeFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using CsvRow = std::vector<std::string>;

// ---------------------------------------------------------------- writing

// One field as the file holds it, in this order: every quote doubled; a field
// with a quote but no comma enclosed in quotes; an empty field written as two
// quotes; a field with a comma or a line break: when enclosed for its quote,
// the CR of each CR LF pair removed, otherwise each CR LF pair replaced by
// 0x0B and the field enclosed in quotes.
std::string CsvFieldText(std::string_view field);

// The whole file (UTF-8 fields in, bytes out).
std::string CsvFileText(const std::vector<CsvRow> &rows);

// ---------------------------------------------------------------- reading

// The text of a file as UTF-8: by its mark UTF-8, UTF-16 LE or BE (the mark
// removed; malformed sequences and unpaired surrogates become U+FFFD, an odd
// last byte of UTF-16 is dropped); without a mark, Windows-1251.
std::string DecodeCsvBytes(std::string_view bytes);

// The ten characters a separator may be, in the order of preference.
inline constexpr std::string_view CsvSeparatorCandidates = ",;#\t|@*-+&";

// The separator taken from the first two lines (`second` empty when there is
// one line), or nothing when none of the ten characters occurs:
// pass 1: the candidate whose counts outside quoted stretches (a quote or an
//         apostrophe up to the same character; a line ending inside one
//         counts all its occurrences) are equal in both lines and greatest;
// pass 2: the same with all occurrences;
// pass 3: the candidate with the greatest count in either line.
// Earlier candidates win ties; counts of 0 never qualify.
std::optional<char> ChooseCsvSeparator(std::string_view first, std::string_view second);

// The fields one line writes, from column 0:
// - leading blanks of a field are dropped while more than one character of
//   the line remains;
// - while a separator is left in the line, a field that begins with a quote
//   runs to its closing quote (the quote that ends an odd run of quotes; a
//   doubled quote stands for one) and what follows up to the next separator
//   is dropped; with no closing quote the field is empty and ends the line;
//   any other field runs to the next separator;
// - the rest of the line without a separator is its last field: a leading and
//   a trailing quote removed, doubled quotes made single; a line that ends
//   with a separator has no last field;
// - in every field 0x0B becomes CR LF.
// Without a separator the whole line is its last field.
CsvRow ReadCsvLine(std::string_view line, std::optional<char> separator);

// How much of a file a reader needs: the first `rows` rows, of each the first
// `fields` fields, and the text of the fields from `firstFieldWithText` on
// (the fields before it are given empty). The rows and fields given are
// exactly those of the whole file's, cut to these counts.
struct CsvReadLimits {
    std::size_t rows = SIZE_MAX;
    std::size_t fields = SIZE_MAX;
    std::size_t firstFieldWithText = 0;
};

// The rows of a file's bytes, one per line: the text is split at CR LF, CR or
// LF (a line break at the very end adds no empty line), a line whose count of
// quotes is odd is joined with the next line (CR LF between them) until its
// count is even, as long as at least two lines follow it, the separator is
// chosen from the first two of these lines and every line is cut into fields
// by ReadCsvLine. A text without any line throws RecipeFileError("File is
// empty"). (A file of 0 bytes is the caller's case: it is not read at all.)
//
// The reader works on the file's bytes in place and decodes only the fields
// it gives. With limits it looks at no line after those it gives but the two
// that decide whether the last one is joined; the lines it gives it looks
// through to find their ends (the first two also to choose the separator),
// and into their fields only as far as the fields given. So a large file
// costs time for the lines used and memory for the text of the fields given
// only.
std::vector<CsvRow> ReadCsvRows(std::string_view bytes, CsvReadLimits limits = {});

} // namespace pultara
