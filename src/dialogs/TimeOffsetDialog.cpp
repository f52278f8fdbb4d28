#include "dialogs/TimeOffsetDialog.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/TimeOffsets.h"
#include "playback/TimeStep.h"

// The list keeps every offset that movies can be stepped by.
static_assert(kMostKeptOffsetMicroseconds == kMostOffsetMicroseconds);

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// Where the digits of a number's mantissa and exponent lie in its text.
struct NumberShape {
    std::string_view integer, fraction;  // digits before and after the point
    bool negativeExponent = false;
    std::string_view exponent;  // its digits; empty without one
};

// True when `text` is a number of the form the field takes, without the
// surrounding spaces and an optional sign.
bool Shape(std::string_view text, NumberShape& shape) {
    size_t i = 0;
    const auto digits = [&] {
        const size_t start = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        return text.substr(start, i - start);
    };
    shape.integer = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        shape.fraction = digits();
    }
    if (shape.integer.empty() && shape.fraction.empty()) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) shape.negativeExponent = text[i++] == '-';
        shape.exponent = digits();
        if (shape.exponent.empty()) return false;
    }
    return i == text.size();
}

// True when a number of this shape lies below 1: it can be too small to
// hold but never too large. Exponents are counted only as far as they
// matter.
bool BelowOne(const NumberShape& shape) {
    long exponent = 0;
    for (char c : shape.exponent) exponent = std::min(exponent * 10 + (c - '0'), 1000000L);
    if (shape.negativeExponent) exponent = -exponent;
    const size_t integer = shape.integer.find_first_not_of('0');
    if (integer != std::string_view::npos) return exponent + static_cast<long>(shape.integer.size() - integer) <= 0;
    const size_t fraction = shape.fraction.find_first_not_of('0');
    return fraction == std::string_view::npos || exponent - static_cast<long>(fraction) <= 0;
}

}  // namespace

std::string CheckOffsetText(std::string_view text, double& microseconds) {
    const size_t begin = std::find_if_not(text.begin(), text.end(), IsSpace) - text.begin();
    const size_t end = text.size() - (std::find_if_not(text.rbegin(), text.rend(), IsSpace) - text.rbegin());
    if (begin >= end) return kOffsetNotANumberText;
    std::string_view number = text.substr(begin, end - begin);
    const bool negative = number.front() == '-';
    if (number.front() == '+' || negative) number.remove_prefix(1);
    NumberShape shape;
    if (!Shape(number, shape)) return kOffsetNotANumberText;
    double value = 0;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        if (!BelowOne(shape)) return kOffsetOutOfRangeText;
        value = 0;
    } else if (r.ec != std::errc() || r.ptr != number.data() + number.size()) {
        return kOffsetNotANumberText;
    }
    if (!(value <= kMostOffsetMicroseconds)) return kOffsetOutOfRangeText;
    microseconds = negative && value != 0 ? -value : value;
    return {};
}

std::string OffsetFieldText(double microseconds) {
    return OffsetText(microseconds);
}

std::string MovieFileName(std::string_view path) {
    const size_t last = path.find_last_of("\\/:");
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}
