/*
 * Writes the AppsUseLightTheme value of the current user in several forms and checks what
 * darkAppTheme makes of each: dark, light or no answer.
 */
#include <windows.h>

#include "platform/windows/desktop_setup.h"
#include "win_test.h"

using namespace win32;

namespace {

const wchar_t* const kPersonalize = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// The type is a parameter so that the same four bytes can also be stored as something other than a
// DWORD.
void setTheme(DWORD type, DWORD value) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalize, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    RegSetValueExW(key, L"AppsUseLightTheme", 0, type, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

void darkTitleBarFollowsTheAppTheme() {
    setTheme(REG_DWORD, 0);
    CHECK(darkAppTheme() == true);
    setTheme(REG_DWORD, 1);
    CHECK(darkAppTheme() == false);
    // Only 0 means dark; any other number, such as 2, counts as light.
    setTheme(REG_DWORD, 2);
    CHECK(darkAppTheme() == false);
    setTheme(REG_BINARY, 0);  // another type: the title bar is left as it is
    CHECK(!darkAppTheme().has_value());
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
    CHECK(!darkAppTheme().has_value());
}

}  // namespace

int main() {
    return wintest::runAll({
        {"darkTitleBarFollowsTheAppTheme", darkTitleBarFollowsTheAppTheme},
    });
}
