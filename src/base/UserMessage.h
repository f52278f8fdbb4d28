// Failures that the user must hear about (the loader's and start-up's) go
// through one sink: the viewer shows a message box, the command-line tool
// prints to stderr, tests collect them.
#pragma once

using MessageSink = void (*)(const char* text);

// Installs the sink and returns the previous one. Without a sink messages go
// to stderr.
MessageSink SetMessageSink(MessageSink sink);

// Formats a message (printf rules) and hands it to the sink.
void ReportMessage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
