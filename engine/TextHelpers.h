// Small text helpers shared by the engine, the window and the export.
#pragma once

#include "engine/DuplicateTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

// Trimmed = characters with code 32 or lower removed from both ends.
std::string Trimmed(std::string_view text);

// Mask entries are kept as "description | mask"; both look for the last "|".
std::string ExtractMask(std::string_view entry);
std::string ExtractDescription(std::string_view entry);

// Not empty, no control character and none of  " < > | * / \ ? :
bool IsValidFileName(std::string_view name);
// A NUL would cut a name or path at the system call; no other control
// character belongs in one typed or pasted into a dialog.
bool HasControlCharacter(std::string_view text);

bool IntArrContains(const TIntArr& array, int32_t value);

// "1.000 GB", "1.00 MB", "1 KB", "1023 B" with the locale's decimal separator.
std::string SizeToStr(int64_t bytes, const LocaleFormat& format);

// A decimal number written with `decimalSeparator`: [sign] digits
// [separator digits] [E [sign] digits], spaces around it allowed. False
// (value untouched) for anything else. The one reader of numbers typed or
// stored as text: size bounds, settings values, the command line.
bool TextToNumber(std::string_view text, std::string_view decimalSeparator, double& value);

// A count with the pattern "#,##0".
std::string FormatCount(int64_t value, const LocaleFormat& format);

} // namespace quorvel
