// The texts that the protocol itself shows: debug label, log tags, the
// messages of the exchange engine and of a failed write, and the progress
// window's texts while the engine reads or writes. Where a text exists in two
// languages the Russian one is used when the interface language is 1.
#pragma once

#include <cstdint>
#include <string>

namespace pultara {

// Debug label Label1 (same in both languages).
inline const std::u16string LabelStart = u"OK";
inline const std::u16string LabelSend = u"Send...";
inline const std::u16string LabelCorrectData = u"CORRECT_DATA";
inline const std::u16string LabelNoConnectionAttempt = u"NO_CONNECTION attempt=";

// Tags that the engine appends to the log memo.
inline const std::u16string LogTagCorrectData = u"/**CORRECT_DATA**/";
inline const std::u16string LogTagNoConnection = u"/**NO_CONNECTION**/";

// Message texts (Russian, English).
inline const std::u16string NoConnectionToDeviceRu = u"Нет связи с устройством";
inline const std::u16string NoConnectionToDeviceEn = u"No connection to device";
inline const std::u16string WriteFailedRu = u"Нет связи, ошибка: 0x";
inline const std::u16string WriteFailedEn = u"No communication, error: 0x";
// The refusal box: English in both languages and nothing after the "0x".
inline const std::u16string BadDataResultText = u"BAD_DATA_RESULT: 0x";

// The progress window texts that the engine asks for.
enum class ProgressText {
    ReadingUserRecipes, // CmdReadCustomRecipes
    ReadingSettings,    // CmdReadTraditionalRecipe
    Recording,          // the two write commands
};

enum class MessageType { Error, Warning, Information };

// Russian when uiLanguage is 1, English for any other value.
const std::u16string &PickText(int uiLanguage, const std::u16string &russian,
                               const std::u16string &english);

std::u16string ProgressWindowText(ProgressText text, int uiLanguage);

// "No communication, error: 0x" (or the Russian text) followed by the code's
// 32-bit value as eight upper-case hexadecimal digits.
std::u16string WriteFailedMessage(std::int32_t code, int uiLanguage);

// Eight upper-case hexadecimal digits of the code's 32-bit two's complement.
std::u16string Hex8(std::int32_t code);

// Decimal text of a number, for the label "NO_CONNECTION attempt=" + n.
std::u16string DecimalText(unsigned value);

} // namespace pultara
