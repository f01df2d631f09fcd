#pragma once

#include <windows.h>

#include <optional>

namespace win32 {

// Attaches to the parent's console; without one, and only under a debugger, opens a console of its own.
void attachConsole();
// Opens a new console and points standard output and error at it; false when none could be opened.
bool openDebugConsole();

// The user's app theme: true for dark (AppsUseLightTheme is 0), false for light, nullopt when the value
// cannot be read as a 32-bit number.
std::optional<bool> darkAppTheme();
// Sets the window's dark title bar from darkAppTheme(); leaves it alone when the theme is unknown.
void applyTitleBarTheme(HWND window);

}  // namespace win32
