/*
 * Formats messages in a stack buffer and hands them to the installed sink, which must not keep the
 * pointer.
 */
#include "base/UserMessage.h"

#include <cstdarg>
#include <cstdio>

namespace {

void ToStderr(const char* text) {
    std::fprintf(stderr, "%s\n", text);
}

MessageSink g_sink = ToStderr;

}  // namespace

MessageSink SetMessageSink(MessageSink sink) {
    MessageSink old = g_sink;
    // Null falls back to stderr, so g_sink is never null.
    g_sink = sink ? sink : ToStderr;
    return old;
}

void ReportMessage(const char* format, ...) {
    // Paths hold at most 255 characters, so every message fits.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_sink(text);
}
