/*
 * Reads one registry string into a fixed-size buffer and returns it as UTF-8, treating an absent,
 * empty or unconvertible value as a failure.
 */
#include "platform/windows/registry.h"

#include <vector>

#include "platform/windows/platform_failure.h"
#include "platform/windows/wide_text.h"

namespace win32 {

std::string readRegistryText(HKEY root, const wchar_t* subKey, const wchar_t* valueName, REGSAM view,
                             DWORD maxUnits) {
    RegistryKey key;
    if (RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE | view, key.receive()) != ERROR_SUCCESS) {
        throw PlatformFailure("registry key cannot be opened");
    }
    std::vector<wchar_t> buffer(maxUnits, L'\0');
    // For maxUnits 256 this offers 512 bytes; a longer value makes the call fail and is not cut.
    DWORD bytes = maxUnits * sizeof(wchar_t);
    if (RegGetValueW(key.get(), nullptr, valueName, RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr, buffer.data(),
                     &bytes) != ERROR_SUCCESS) {
        throw PlatformFailure("registry value cannot be read");
    }
    // The size includes the terminator, so 2 bytes or fewer hold no text.
    if (bytes <= sizeof(wchar_t) || buffer[0] == L'\0') {
        throw PlatformFailure("registry value is empty");
    }
    std::string text = wideToUtf8(buffer.data());
    if (text.empty()) {
        throw PlatformFailure("registry value cannot be converted");
    }
    return text;
}

std::string readMachineId() {
    // Without the 64-bit flag, a 32-bit process would be redirected to a different copy of this
    // key.
    return readRegistryText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                            KEY_WOW64_64KEY, 256);
}

}  // namespace win32
