#include "shell/CommandLine.h"

namespace {

bool IsSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

}  // namespace

void ParseCommandLineFile(const char* text, char (&name)[kTextBytes]) {
    int length = 0;
    bool quoted = false;
    int i = 0;
    while (i < kTextBytes && text[i] != '\0' && IsSpace(static_cast<unsigned char>(text[i]))) ++i;
    for (; i < kTextBytes && length < kTextBytes - 1; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c == '\0' || (IsSpace(c) && !quoted) || (IsControl(c) && c != ' ' && c != '\t')) break;
        name[length++] = static_cast<char>(c);
    }
    name[length] = '\0';
}
