// A settings store in memory for tests of what is read and written.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/Settings.h"

namespace testsupport {

// Values kept by name with their bytes, as the registry keeps them.
class MemoryStore : public SettingsStore {
public:
    std::map<std::string, std::vector<uint8_t>> values;
    std::map<std::string, Type> types;
    bool keyExists = true;
    bool writable = true;
    int closes = 0;

    bool OpenRead() override { return keyExists; }
    int Query(const char* name, void* buffer, int capacity) override {
        auto it = values.find(name);
        if (it == values.end() || static_cast<int>(it->second.size()) > capacity) return -1;
        std::memcpy(buffer, it->second.data(), it->second.size());
        return static_cast<int>(it->second.size());
    }
    bool OpenWrite() override { return writable; }
    void Set(const char* name, Type type, const void* data, int size) override {
        const auto* p = static_cast<const uint8_t*>(data);
        values[name] = std::vector<uint8_t>(p, p + size);
        types[name] = type;
        keyExists = true;
    }
    void Close() override { ++closes; }

    void PutNumber(const char* name, int32_t v) { Set(name, Type::Binary, &v, 4); }
    void PutText(const char* name, const std::string& text) {
        Set(name, Type::String, text.c_str(), static_cast<int>(text.size() + 1));
    }
    // A text value as stored, up to its first NUL; "<missing>" when absent.
    std::string Text(const char* name) const {
        auto it = values.find(name);
        if (it == values.end()) return "<missing>";
        const auto* p = reinterpret_cast<const char*>(it->second.data());
        return std::string(p, strnlen(p, it->second.size()));
    }
};

}  // namespace testsupport
