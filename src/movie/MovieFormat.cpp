/*
 * Sorts a Codec field into a CodecKind by its leading bytes; `kind` stays unchanged when none
 * matches.
 */
#include <cstring>

#include "movie/MovieFormat.h"

bool ClassifyCodec(const char (&codec)[8], CodecKind& kind) {
    if (std::memcmp(codec, "JP2", 3) == 0) {
        kind = CodecKind::Jp2;
    } else if (std::memcmp(codec, "JPC", 3) == 0) {
        kind = CodecKind::Jpc;
    } else if (CodecIsRaw(codec)) {
        kind = CodecKind::Raw;
    } else {
        return false;
    }
    return true;
}
