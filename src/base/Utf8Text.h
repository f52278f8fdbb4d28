// Paths and texts are UTF-8 (the program runs with UTF-8 as its code page)
// and live in fixed buffers. A text that does not fit is cut between two
// characters, never inside one.
#pragma once

#include <cstddef>

// True for the second to last bytes of a multi-byte character.
inline bool IsUtf8Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Bytes of the longest start of `text` that holds at most `maxBytes` bytes
// and ends on a character boundary: the whole text when it is shorter (up
// to its NUL), else `maxBytes` less the lead and continuation bytes of a
// character the cut would split. Bytes that are not UTF-8 count as single
// characters.
size_t Utf8PrefixLength(const char* text, size_t maxBytes);
