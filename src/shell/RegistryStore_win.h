// The settings store in the registry: key Software\Tarvex\DAZuzer\1.0.
// Settings are written for the current user (a standard user may not write
// machine-wide keys); they are read from the current user's key when it
// exists, otherwise from the machine-wide key an older installation wrote.
#pragma once

#include <windows.h>

#include "base/Settings.h"

inline constexpr const char* kSettingsKey = "Software\\Tarvex\\DAZuzer\\1.0";

class RegistryStore : public SettingsStore {
public:
    RegistryStore() = default;
    ~RegistryStore() override { Close(); }
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    bool OpenRead() override;
    int Query(const char* name, void* buffer, int capacity) override;
    bool OpenWrite() override;
    void Set(const char* name, Type type, const void* data, int size) override;
    void Close() override;

private:
    HKEY key_ = nullptr;  // open key of the current pass, owned here
};
