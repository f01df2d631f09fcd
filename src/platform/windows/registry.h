#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// An open registry key, closed when it goes.
class RegistryKey {
public:
    RegistryKey() = default;
    explicit RegistryKey(HKEY key) : m_key(key) {}
    ~RegistryKey() { close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    HKEY get() const { return m_key; }
    HKEY* receive() {
        close();
        return &m_key;
    }
    void close() {
        if (m_key != nullptr) {
            RegCloseKey(m_key);
            m_key = nullptr;
        }
    }

private:
    HKEY m_key = nullptr;
};

// The string value (REG_SZ only) of a key as UTF-8, read into a buffer of maxUnits units including the
// terminator. A missing, unreadable, longer or empty value throws PlatformFailure. view is 0 or one of
// the KEY_WOW64_* flags.
std::string readRegistryText(HKEY root, const wchar_t* subKey, const wchar_t* valueName, REGSAM view,
                             DWORD maxUnits);

// The machine's identifier: MachineGuid under SOFTWARE\Microsoft\Cryptography in the 64-bit view, as stored.
std::string readMachineId();

}  // namespace win32
