// colmaprc: writes the resource script that carries the viewer's palettes
// (resources/colmap.rc) from the palette tables of the core, so that the
// resources and the tables cannot drift apart. The native build runs it
// for the target colmap-rc; a unit test fails while the committed script
// differs from what this writes.
#include <cstdio>
#include <cstring>
#include <string>

#include "imaging/ColourMaps.h"

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))) {
        std::fputs("usage: colmaprc [OUT.rc]\n\nWrites the COLMAP resource script to OUT.rc, or to stdout.\n", stderr);
        return 2;
    }
    const std::string script = ColourMapResourceScript();
    FILE* out = argc == 2 ? std::fopen(argv[1], "wb") : stdout;
    if (!out) {
        std::fprintf(stderr, "colmaprc: can't write %s\n", argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(script.data(), 1, script.size(), out) == script.size();
    if (argc == 2 && std::fclose(out) != 0) return 1;
    return ok ? 0 : 1;
}
