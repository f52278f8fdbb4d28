/*
 * Holds at most one open key, which OpenRead or OpenWrite replaces and Query or Set then works on.
 * An open that fails leaves key_ null. After that Query returns -1 and Set does nothing until
 * another open succeeds.
 */
#include "shell/RegistryStore_win.h"

#include <initializer_list>

bool RegistryStore::OpenRead() {
    Close();
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        if (RegOpenKeyExA(root, kSettingsKey, 0, KEY_READ, &key_) == ERROR_SUCCESS) return true;
    }
    key_ = nullptr;
    return false;
}

int RegistryStore::Query(const char* name, void* buffer, int capacity) {
    if (!key_) return -1;
    DWORD size = static_cast<DWORD>(capacity);
    // The stored type is not examined: a REG_DWORD reads like REG_BINARY.
    if (RegQueryValueExA(key_, name, nullptr, nullptr, static_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) return -1;
    // The size is in bytes and, for a string, counts the terminating zero if one was stored. A
    // value larger than capacity makes the call above fail, so it gives -1.
    return static_cast<int>(size);
}

bool RegistryStore::OpenWrite() {
    Close();
    char noClass[] = "";
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, noClass, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr, &key_, nullptr) == ERROR_SUCCESS)
        return true;
    key_ = nullptr;
    return false;
}

void RegistryStore::Set(const char* name, Type type, const void* data, int size) {
    if (!key_) return;
    RegSetValueExA(key_, name, 0, type == Type::String ? REG_SZ : REG_BINARY, static_cast<const BYTE*>(data),
                   static_cast<DWORD>(size));
}

void RegistryStore::Close() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
}
