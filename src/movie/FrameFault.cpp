/*
 * Builds the faults that carry details and turns a fault into its scope and its words. The three
 * factories fill only the fields their kind uses, and Reason later picks the same fields by Kind,
 * so the two must change together. Kinds without details need no factory, because the header's
 * constructor takes the kind alone.
 */
#include "movie/FrameFault.h"

#include <utility>

#include "movie/CodestreamCheck.h"

FrameFault FrameFault::ShortRecord(uint64_t recordBytes, uint64_t frameBytes) {
    FrameFault fault(FrameFaultKind::ShortRecord);
    fault.Have = recordBytes;
    fault.Need = frameBytes;
    return fault;
}

FrameFault FrameFault::NoMemory(uint64_t bytes) {
    FrameFault fault(FrameFaultKind::NoMemory);
    fault.Need = bytes;
    return fault;
}

// An empty finding is allowed; Reason then falls back to the general words for damaged data.
FrameFault FrameFault::Undecodable(std::string finding) {
    FrameFault fault(FrameFaultKind::Undecodable);
    fault.Finding = std::move(finding);
    return fault;
}

// Sorts each kind by whether other frames could still be read. NoMemory counts as the frame's own,
// since it concerns the bytes of that frame's data, while NoFrameBuffer leaves no place for any
// frame.
bool FrameFault::WholeMovie() const {
    switch (Kind) {
        case FrameFaultKind::NoSuchFrame:
        case FrameFaultKind::FileUnopenable:
        case FrameFaultKind::FileUnreadable:
        case FrameFaultKind::FileCutShort:
        case FrameFaultKind::NoFrameBuffer:
        case FrameFaultKind::NoDisplayImage:
            return true;
        case FrameFaultKind::None:
        case FrameFaultKind::ShortRecord:
        case FrameFaultKind::NoMemory:
        case FrameFaultKind::Undecodable:
        case FrameFaultKind::OutsideFrame:
            return false;
    }
    // Reached only if Kind holds a value outside the enumerators. With no default label above, a
    // compiler can warn when a new kind is left out of the switch.
    return false;
}

// The words are a fragment without capital or full stop, because they continue a sentence begun by
// the caller.
std::string FrameFault::Reason() const {
    switch (Kind) {
        case FrameFaultKind::None:
            return "";
        case FrameFaultKind::NoSuchFrame:
            return "the movie has no such frame";
        case FrameFaultKind::FileUnopenable:
            return "the movie's file cannot be opened any more";
        case FrameFaultKind::FileUnreadable:
            return "the movie's file cannot be read any more";
        case FrameFaultKind::FileCutShort:
            return "the movie's file has been cut short since it was opened";
        case FrameFaultKind::ShortRecord:
            return "its record holds " + std::to_string(Have) + " bytes, a frame needs " + std::to_string(Need);
        case FrameFaultKind::NoMemory:
            // A Need of 0 means the amount is unknown, so the number is left out rather than shown
            // as 0 bytes.
            return Need == 0 ? "there is not enough memory for its data"
                             : "there is not enough memory for its " + std::to_string(Need) + " bytes";
        case FrameFaultKind::Undecodable:
            return Finding.empty() ? std::string(kDamagedJpeg2000) : Finding;
        case FrameFaultKind::OutsideFrame:
            return "the area asked for lies outside the frame";
        case FrameFaultKind::NoFrameBuffer:
            return "no memory is set aside for frames";
        case FrameFaultKind::NoDisplayImage:
            return "no display image could be made";
    }
    return "";
}
