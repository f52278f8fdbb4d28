#include "base/Utf8Text.h"

#include <cstring>

namespace {

// How many bytes a character that starts with `lead` takes; 1 for a byte
// that cannot start a longer character.
size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return lead <= 0xF4 ? 4 : 1;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

size_t Utf8PrefixLength(const char* text, size_t maxBytes) {
    const size_t n = strnlen(text, maxBytes);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // A cut before a byte that starts a character, or at the text's end,
    // splits nothing.
    if (n < maxBytes || !IsUtf8Continuation(bytes[n])) return n;
    // Otherwise step back over the kept continuation bytes (a character has
    // at most three) to the lead byte, and drop its character when it
    // reaches past the cut.
    size_t lead = n;
    while (lead > 0 && n - lead < 3 && IsUtf8Continuation(bytes[lead - 1])) --lead;
    if (lead == 0) return n;
    --lead;
    if (IsUtf8Continuation(bytes[lead])) return n;
    return SequenceLength(bytes[lead]) > n - lead ? lead : n;
}
