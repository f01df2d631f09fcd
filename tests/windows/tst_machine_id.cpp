/*
 * Checks the registry text reader in two ways: readMachineId against a direct read of the
 * machine's own value, and readRegistryText against values of different types and lengths planted
 * under a test key. A value that is missing, empty, too long or not REG_SZ must fail instead of
 * giving an empty text.
 */
#include <windows.h>

#include <string>

#include "platform/windows/registry.h"
#include "win_test.h"

using namespace win32;

namespace {

const wchar_t* const kKeyPath = L"Software\\Domvar\\VyrTests\\MachineId";

void putText(const wchar_t* valueName, DWORD type, const std::wstring& text) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    // The size is in bytes and includes the terminator, so even an empty text stores two bytes.
    RegSetValueExW(key, valueName, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

std::string readTest(const wchar_t* valueName) {
    // The limit of 256 units includes the terminator: 255 characters still fit and 256 fail.
    return readRegistryText(HKEY_CURRENT_USER, kKeyPath, valueName, 0, 256);
}

void readsTheMachineGuid() {
    const std::string id = readMachineId();
    // A GUID without braces: 32 hex digits and 4 hyphens.
    CHECK(id.size() == 36);
    wchar_t direct[256] = {};
    DWORD size = sizeof(direct);
    HKEY key = nullptr;
    // The 64-bit view is asked for by name, since a 32-bit process would otherwise be redirected
    // to another branch of the registry.
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0, KEY_READ | KEY_WOW64_64KEY,
                  &key);
    RegGetValueW(key, nullptr, L"MachineGuid", RRF_RT_REG_SZ, nullptr, direct, &size);
    RegCloseKey(key);
    CHECK(id == std::string(direct, direct + std::wstring(direct).size()));
}

void readsOnlyNonEmptyStrings() {
    putText(L"Plain", REG_SZ, L"  AbC-123  ");
    CHECK(readTest(L"Plain") == "  AbC-123  ");  // as stored: the caller trims
    putText(L"Longest", REG_SZ, std::wstring(255, L'f'));
    CHECK(readTest(L"Longest") == std::string(255, 'f'));
    putText(L"TooLong", REG_SZ, std::wstring(256, L'f'));
    CHECK_FAILS(readTest(L"TooLong"));
    putText(L"Empty", REG_SZ, L"");
    CHECK_FAILS(readTest(L"Empty"));
    putText(L"Expandable", REG_EXPAND_SZ, L"abc");
    CHECK_FAILS(readTest(L"Expandable"));
    DWORD number = 7;
    HKEY key = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, KEY_SET_VALUE, &key);
    RegSetValueExW(key, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    RegCloseKey(key);
    CHECK_FAILS(readTest(L"Number"));
    CHECK_FAILS(readTest(L"Missing"));
    CHECK_FAILS(readRegistryText(HKEY_CURRENT_USER, L"Software\\Domvar\\NoSuchKey", L"X", 0, 256));
}

}  // namespace

int main() {
    const int result = wintest::runAll({
        {"readsTheMachineGuid", readsTheMachineGuid},
        {"readsOnlyNonEmptyStrings", readsOnlyNonEmptyStrings},
    });
    // Removed only after both cases have run, with the result already kept for the exit code.
    RegDeleteTreeW(HKEY_CURRENT_USER, kKeyPath);
    return result;
}
