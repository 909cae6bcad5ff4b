/*
 * Turns numbers into short display texts, and cuts or completes strings. The functions keep no
 * state between calls; ZeroPad writes the number in each duration part, while Grouped and
 * TwoDecimals are the two number forms FileSizeText chooses between.
 */
#include "common/format.h"

#include <array>
#include <cstdio>

namespace kestrine {

std::string FormatDuration(std::int64_t ms, const DurationLabels& labels) {
    const std::array<std::pair<std::int64_t, const std::string*>, 5> units{{
        {kMonthMs, &labels.months},
        {kDayMs, &labels.days},
        {kHourMs, &labels.hours},
        {kMinuteMs, &labels.minutes},
        {kSecondMs, &labels.seconds},
    }};
    std::string out;
    // Each remainder is below its unit, so the loop walks down like the recursion would.
    for (const auto& [size, label] : units) {
        // Strictly greater, so an exact unit falls to the next smaller one: 60000 ms gives 60
        // seconds, not 01 minutes, while 90000 ms gives 01 minutes and 30 seconds. A remainder of
        // exactly 1000 ms is dropped.
        if (ms > size) {
            out += ZeroPad(static_cast<std::uint64_t>(ms / size), 2);
            out += ' ';
            out += *label;
            out += ' ';
            ms %= size;
        }
    }
    return out;
}

std::string DurationText(std::int64_t ms, const DurationLabels& labels) {
    return FormatDuration(ms, labels);
}

namespace {

std::string Grouped(std::uint64_t n, char separator) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in when the digits left are a multiple of three: 1234567 gets one with
        // six left and one with three left, giving 1,234,567.
        if (i != 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

std::string TwoDecimals(double value, char decimal) {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.2f", value);
    std::string text(buffer.data());
    for (auto& c : text) {
        if (c == '.') c = decimal;
    }
    return text;
}

}  // namespace

std::string FileSizeText(bool wholeKilobytes, std::int64_t size, NumberSeparators separators) {
    if (size < 0) return {};
    if (size == 0) return "0 KB";
    if (wholeKilobytes) {
        // Adding 1023 rounds up, so 1 byte is 1 KB and 1025 bytes are 2 KB. The sum is unsigned,
        // so the largest size cannot overflow it.
        const auto kb = (static_cast<std::uint64_t>(size) + 1023) / 1024;
        return Grouped(kb, separators.thousands) + " KB";
    }
    const auto bytes = static_cast<double>(size);
    // The unit is chosen from the byte count before rounding, so 1048575 bytes read "1024.00 KB".
    if (size < 1'048'576) return TwoDecimals(bytes / 1024.0, separators.decimal) + " KB";
    if (size < 1'073'741'824) return TwoDecimals(bytes / 1'048'576.0, separators.decimal) + " MB";
    return TwoDecimals(bytes / 1'073'741'824.0, separators.decimal) + " GB";
}

std::string YesNoText(bool flag, std::string_view yesWord, std::string_view noWord) {
    return std::string(flag ? yesWord : noWord);
}

std::string ZeroPad(std::uint64_t number, int width) {
    std::string digits = std::to_string(number);
    if (width > 0 && digits.size() < static_cast<std::size_t>(width)) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return digits;
}

std::string SplitAt(std::string& s, char ch) {
    const std::size_t at = s.find(ch);
    if (at == std::string::npos) {
        std::string all = std::move(s);
        s.clear();
        return all;
    }
    std::string head = s.substr(0, at);
    s.erase(0, at + 1);
    return head;
}

std::string WithTrailingBackslash(std::string_view path) {
    std::string out(path);
    // An empty path stays empty, as a lone separator would name the root folder.
    if (!out.empty() && out.back() != kPathSeparator) out += kPathSeparator;
    return out;
}

}  // namespace kestrine
