#pragma once

#include <windows.h>

namespace win32 {

// One instance per logon session: a named mutex in the session-local namespace, created as its owner
// and held for the object's life.
class SingleInstanceMutex {
public:
    static constexpr const wchar_t* kDefaultName = L"Local\\Domvar.Vyr.Desktop";
    enum class Claim { Owner, AlreadyRunning, Failed };

    explicit SingleInstanceMutex(const wchar_t* name = kDefaultName);
    ~SingleInstanceMutex();
    SingleInstanceMutex(const SingleInstanceMutex&) = delete;
    SingleInstanceMutex& operator=(const SingleInstanceMutex&) = delete;

    Claim claim() const { return m_claim; }

private:
    HANDLE m_handle = nullptr;
    Claim m_claim = Claim::Failed;
};

// Restores the top-level window of exactly that title (any class, visible or not) and brings it to the
// front; false when there is none.
bool activateWindowTitled(const wchar_t* title);

}  // namespace win32
