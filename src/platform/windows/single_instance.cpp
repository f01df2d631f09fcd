/*
 * Detects another running instance through a named mutex and brings a window to the front by its
 * title.
 */
#include "platform/windows/single_instance.h"

namespace win32 {

SingleInstanceMutex::SingleInstanceMutex(const wchar_t* name) {
    // A handle comes back even when the name is taken, so only the last error tells the two cases
    // apart; no other call may come in between.
    m_handle = CreateMutexW(nullptr, TRUE, name);
    if (m_handle == nullptr) {
        m_claim = Claim::Failed;
    } else if (GetLastError() == ERROR_ALREADY_EXISTS) {
        m_claim = Claim::AlreadyRunning;
    } else {
        m_claim = Claim::Owner;
    }
}

SingleInstanceMutex::~SingleInstanceMutex() {
    if (m_handle != nullptr) {
        CloseHandle(m_handle);
    }
}

bool activateWindowTitled(const wchar_t* title) {
    HWND window = FindWindowW(nullptr, title);
    if (window == nullptr) {
        return false;
    }
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return true;
}

}  // namespace win32
