// What can go wrong reading a frame of a movie, or a part of one, and the
// one place that words it. Every reader of frames (the viewer's, the
// exports', the traces', qmvtool's and the Python module's) says it alike,
// in words that follow "frame N cannot be shown: ".
#pragma once

#include <cstdint>
#include <string>

enum class FrameFaultKind {
    None,
    NoSuchFrame,     // "the movie has no such frame"
    FileUnopenable,  // "the movie's file cannot be opened any more"
    FileUnreadable,  // "the movie's file cannot be read any more"
    FileCutShort,    // "the movie's file has been cut short since it was opened"
    ShortRecord,     // a raw payload shorter than a frame: "its record holds 99 bytes, a frame needs 100"
    NoMemory,        // "there is not enough memory for its 5000 bytes"
    Undecodable,     // the JPEG-2000 payload was refused or could not be decoded
    OutsideFrame,    // "the area asked for lies outside the frame"
    NoFrameBuffer,   // "no memory is set aside for frames" (the viewer's buffers)
    NoDisplayImage,  // "no display image could be made"
};

struct FrameFault {
    FrameFaultKind Kind = FrameFaultKind::None;
    // What the words of some kinds carry: the record's and a frame's bytes
    // (ShortRecord), the bytes wanted (NoMemory; 0 when not known), the
    // decoder's own finding (Undecodable; empty for plain damage).
    uint64_t Have = 0;
    uint64_t Need = 0;
    std::string Finding;

    FrameFault() = default;
    FrameFault(FrameFaultKind kind) : Kind(kind) {}  // NOLINT: a kind is a fault
    static FrameFault ShortRecord(uint64_t recordBytes, uint64_t frameBytes);
    static FrameFault NoMemory(uint64_t bytes);
    static FrameFault Undecodable(std::string finding);

    explicit operator bool() const { return Kind != FrameFaultKind::None; }
    // Not the frame's own fault: the movie's file can no longer be read
    // (gone, unreadable, or cut short since it was opened), or there is
    // nowhere to read into, so no frame can be read now. Else the frame's
    // own data is at fault and the other frames may well read.
    bool WholeMovie() const;
    // The words ("the JPEG-2000 data is damaged"); empty for None.
    std::string Reason() const;
};
