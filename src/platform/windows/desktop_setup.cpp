/*
 * Gives the process a console for its output and a title bar in the user's theme. The theme is
 * read from the registry afresh on each call, so a repeated call picks up a change.
 */
#include "platform/windows/desktop_setup.h"

#include <dwmapi.h>
#include <io.h>

#include <cstdio>
#include <iostream>

namespace win32 {

namespace {
// Not in every SDK's headers: the immersive dark mode attribute of Windows 10 20H1 and later.
constexpr DWORD kImmersiveDarkModeAttribute = 20;

void reopenOnConsole(FILE* stream, int descriptor) {
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0) {
        _dup2(_fileno(stdout), descriptor);
    }
}
}  // namespace

void attachConsole() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
        openDebugConsole();
    }
}

bool openDebugConsole() {
    if (!AllocConsole()) {
        return false;
    }
    // CONOUT$ stands for the console's own screen buffer, so the streams can be reopened only
    // after AllocConsole has succeeded.
    reopenOnConsole(stdout, 1);
    reopenOnConsole(stderr, 2);
    std::ios::sync_with_stdio();
    return true;
}

std::optional<bool> darkAppTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type flag makes a value of another type fail instead of being taken for a number.
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value == 0;
}

void applyTitleBarTheme(HWND window) {
    if (const std::optional<bool> dark = darkAppTheme()) {
        const BOOL enabled = *dark ? TRUE : FALSE;
        // The result is ignored: a system that does not know the attribute keeps its title bar.
        DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &enabled, sizeof(enabled));
    }
}

}  // namespace win32
