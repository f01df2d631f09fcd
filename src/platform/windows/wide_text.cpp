/*
 * Converts between the UTF-16 of Win32 and the UTF-8 used elsewhere. Both directions call the
 * system twice, first to measure and then to fill. Towards UTF-8 a failure gives an empty text;
 * towards a wide buffer it throws.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <cwchar>

#include "platform/windows/platform_failure.h"

namespace win32 {

namespace {
constexpr int kMaxBalloonUnits = 9999;
}

std::string wideToUtf8(const wchar_t* text) {
    if (text == nullptr) {
        return {};
    }
    const int units = static_cast<int>(std::min(std::wcslen(text), kMaxConvertedUnits));
    // The length is passed explicitly, so the count leaves out a terminator.
    const int bytes =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string converted(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, converted.data(), bytes, nullptr,
                            nullptr) != bytes) {
        return {};
    }
    return converted;
}

std::vector<std::string> splitLaunchArguments(const wchar_t* commandLine) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
    if (arguments == nullptr) {
        return {};
    }
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i) {
        // An argument that cannot be converted stays in the list as an empty string, so the later
        // ones keep their positions.
        result.push_back(wideToUtf8(arguments[i]));
    }
    LocalFree(arguments);
    return result;
}

std::vector<std::string> collectLaunchArguments() {
    return splitLaunchArguments(GetCommandLineW());
}

void copyUtf8ToWideBuffer(const std::string& text, wchar_t* buffer, std::size_t bufferUnits) {
    // The API takes the length as an int, and a buffer of 0 units has no room even for the
    // terminator.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX) || bufferUnits == 0) {
        throw PlatformFailure("text cannot be shown");
    }
    const int length = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (units < 1 || units > kMaxBalloonUnits) {
        throw PlatformFailure("text cannot be shown");
    }
    std::wstring decoded(static_cast<std::size_t>(units), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, decoded.data(), units) !=
        units) {
        throw PlatformFailure("text cannot be shown");
    }
    // One unit is kept for the terminator: 100 decoded units in a buffer of 64 leave 63 and a
    // zero.
    const std::size_t kept = std::min(decoded.size(), bufferUnits - 1);
    decoded.copy(buffer, kept);
    buffer[kept] = L'\0';
}

}  // namespace win32
