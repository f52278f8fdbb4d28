// Reads the entries of a zip archive, stored or deflated, as an unpacking
// tool would: through the central directory, each entry's data checked
// against its CRC. Enough for the portable zip the build makes.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace wintest {

// Loads a whole archive into memory and unpacks each entry into a ZipEntry, so it suits small
// archives. ReadZip searches backwards for the end record, takes the entry count and directory
// offset from it, then walks the central directory and follows each record to its local header and
// data. The first fault stops the walk with the reason in `problem`, and `entries` then keeps what
// was read before it.
struct ZipEntry {
    std::string name;  // with forward slashes; folders end in '/'
    std::string data;
};

// The entries of the archive at `path`; on failure `problem` says why.
inline bool ReadZip(const std::string& path, std::vector<ZipEntry>& entries, std::string& problem) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "cannot open " + path;
        return false;
    }
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string zip = whole.str();
    const auto u16 = [&](size_t at) -> uint32_t {
        // The casts through uint8_t keep bytes from 0x80 up from sign-extending; 0x34 0x12 gives
        // 0x1234. A read past the end gives 0, so the signature tests fail there.
        return at + 2 <= zip.size() ? uint8_t(zip[at]) | uint32_t(uint8_t(zip[at + 1])) << 8 : 0;
    };
    const auto u32 = [&](size_t at) -> uint32_t { return u16(at) | u16(at + 2) << 16; };

    // The end record: the last "PK\5\6" within the largest comment's reach.
    size_t end = std::string::npos;
    for (size_t at = zip.size() >= 22 ? zip.size() - 22 : 0; at + 22 <= zip.size(); --at) {
        if (u32(at) == 0x06054B50) {
            end = at;
            break;
        }
        // Leaves before --at could wrap below 0.
        if (at == 0 || zip.size() - at > 22 + 0xFFFF) break;
    }
    if (end == std::string::npos) {
        problem = "no end of central directory";
        return false;
    }
    const uint32_t count = u16(end + 10);
    size_t at = u32(end + 16);
    entries.clear();
    for (uint32_t i = 0; i < count; ++i) {
        if (u32(at) != 0x02014B50) {
            problem = "broken central directory";
            return false;
        }
        const uint32_t method = u16(at + 10), crc = u32(at + 16), packed = u32(at + 20), size = u32(at + 24);
        const uint32_t nameLength = u16(at + 28), extra = u16(at + 30), comment = u16(at + 32);
        const size_t local = u32(at + 42);
        ZipEntry entry{zip.substr(at + 46, nameLength), {}};
        at += 46 + nameLength + extra + comment;
        if (u32(local) != 0x04034B50) {
            problem = "broken local header of " + entry.name;
            return false;
        }
        // The local header has its own name and extra lengths, which may differ from the central
        // ones; a header at 100 with a 5-byte name and no extra puts the data at 135.
        const size_t data = local + 30 + u16(local + 26) + u16(local + 28);
        if (data + packed > zip.size()) {
            problem = "truncated " + entry.name;
            return false;
        }
        if (method == 0) {
            entry.data = zip.substr(data, packed);
        } else if (method == 8) {
            entry.data.resize(size);
            z_stream z = {};
            // Negative window bits select raw deflate, since zip data has no zlib header.
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
            z.avail_in = packed;
            z.next_out = reinterpret_cast<Bytef*>(entry.data.data());
            z.avail_out = size;
            const int rc = inflate(&z, Z_FINISH);
            inflateEnd(&z);
            // The output buffer is exactly `size` bytes, so a stream that is longer or shorter
            // than the directory says fails here.
            if (rc != Z_STREAM_END || z.total_out != size) {
                problem = "cannot inflate " + entry.name;
                return false;
            }
        } else {
            problem = "unknown method " + std::to_string(method) + " of " + entry.name;
            return false;
        }
        const uLong sum = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), uInt(entry.data.size()));
        if (entry.data.size() != size || sum != crc) {
            problem = "bad data of " + entry.name;
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace wintest
