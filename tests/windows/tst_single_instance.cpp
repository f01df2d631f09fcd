#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/windows/single_instance.h"
#include "win_test.h"

using namespace win32;

namespace {

// How long the second process may take to start under Wine and answer: many times what a machine
// busy with other builds needs.
constexpr DWORD kSecondProcessWaitMs = 60'000;

// What the second process saw, as its exit code.
enum SecondOutcome : DWORD { kOwner = 10, kRaised = 20, kNoWindow = 21, kFailed = 30 };

int runSecond() {
    const SingleInstanceMutex instance;
    switch (instance.claim()) {
        case SingleInstanceMutex::Claim::Owner:
            return kOwner;
        case SingleInstanceMutex::Claim::AlreadyRunning:
            return activateWindowTitled(L"vyr") ? kRaised : kNoWindow;
        case SingleInstanceMutex::Claim::Failed:
            break;
    }
    return kFailed;
}

// A desktop of this run's own (its name carries the process id), so the window lands on the display
// this run was given rather than on one an earlier process chose.
std::wstring desktopName = L"vyr-tests-" + std::to_wstring(GetCurrentProcessId());

DWORD startSecond() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(path) + L"\" --second";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.lpDesktop = desktopName.data();
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(path, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return 0;
    }
    // Keep serving this thread's windows meanwhile: the second process restores them by sent messages.
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, kSecondProcessWaitMs, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    if (code == STILL_ACTIVE) {
        // Stuck: end it, so no process of this run outlives the test.
        TerminateProcess(process.hProcess, 0);
        WaitForSingleObject(process.hProcess, 5000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

void secondProcessSeesTheMutex() {
    {
        const SingleInstanceMutex first;
        CHECK(first.claim() == SingleInstanceMutex::Claim::Owner);
        CHECK(startSecond() == kNoWindow);
    }
    // Released with the first owner: the next start owns it.
    CHECK(startSecond() == kOwner);
}

void secondProcessRaisesTheWindow() {
    HDESK desktop = CreateDesktopW(desktopName.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (desktop == nullptr || !SetThreadDesktop(desktop)) {
        std::printf("SKIP secondProcessRaisesTheWindow: no desktop of its own\n");
        return;
    }
    const SingleInstanceMutex first;
    HWND window = CreateWindowExW(0, L"STATIC", L"vyr", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    if (window == nullptr) {
        std::printf("SKIP secondProcessRaisesTheWindow: no display to create a window on\n");
        return;
    }
    CHECK(!IsWindowVisible(window));
    CHECK(startSecond() == kRaised);
    CHECK(IsWindowVisible(window));
    DestroyWindow(window);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--second") {
        return runSecond();
    }
    return wintest::runAll({
        {"secondProcessSeesTheMutex", secondProcessSeesTheMutex},
        {"secondProcessRaisesTheWindow", secondProcessRaisesTheWindow},
    });
}
