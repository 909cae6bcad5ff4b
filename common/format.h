#pragma once
// Text forms of durations, sizes and small values, shown as they are in lists,
// balloons and reports.

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrine {

// The translated unit words, looked up once by the caller.
struct DurationLabels {
    std::string months, days, hours, minutes, seconds;
};

// Largest unit strictly exceeded first, each part "NN label " (two digits at least),
// then the remainder the same way; 1000 ms or less (and negatives) give "".
std::string FormatDuration(std::int64_t ms, const DurationLabels& labels);
// The settings program's twin; the same text.
std::string DurationText(std::int64_t ms, const DurationLabels& labels);

inline constexpr std::int64_t kMonthMs = 2'592'000'000;
inline constexpr std::int64_t kDayMs = 86'400'000;
inline constexpr std::int64_t kHourMs = 3'600'000;
inline constexpr std::int64_t kMinuteMs = 60'000;
inline constexpr std::int64_t kSecondMs = 1'000;

struct NumberSeparators {
    char thousands = ',';
    char decimal = '.';
};

// size -1 (and any other negative, an unknown size) gives ""; 0 gives "0 KB".
// wholeKilobytes rounds up to kilobytes grouped by threes; otherwise two decimals
// in KB, MB or GB.
std::string FileSizeText(bool wholeKilobytes, std::int64_t size, NumberSeparators separators = {});

std::string YesNoText(bool flag, std::string_view yesWord, std::string_view noWord);

// Decimal text of a non-negative number, zeros in front up to width characters.
std::string ZeroPad(std::uint64_t number, int width);

// Returns s before the first ch and leaves the rest after ch in s; without ch
// returns all of s and empties it.
std::string SplitAt(std::string& s, char ch);

// The path separator of this platform is "/"; the name stays the system's.
inline constexpr char kPathSeparator = '/';
std::string WithTrailingBackslash(std::string_view path);

}  // namespace kestrine
