// Numbers shown to the user: fixed decimals in the user's decimal separator
// (QLocale()), without thousand separators, and the matching reader.
#pragma once

#include <QString>

namespace pultara::platform {

// `value` with exactly `decimals` digits after the user's decimal separator,
// to the nearest (ties away from zero), no thousand separators.
QString FormatFixed(double value, int decimals);

// Reads a number written in the user's format; thousand separators and
// surrounding blanks are ignored. `ok` tells whether the text was a number.
double ParseUserNumber(const QString &text, bool *ok);

// A printf-like float format of the form "%.Nf" (N digits after the point)
// applied with the user's decimal separator; other formats give 2 decimals.
QString FormatWithFloatFormat(const QString &format, double value);

} // namespace pultara::platform
