#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace win32 {

// The longest UTF-16 text converted; longer ones are cut.
inline constexpr std::size_t kMaxConvertedUnits = 32767;

// UTF-16 to UTF-8. A null text gives ""; only the first kMaxConvertedUnits units are converted; the
// conversion is strict, so an unpaired surrogate (also one left by the cut) gives "", as does a text that
// converts to nothing.
std::string wideToUtf8(const wchar_t* text);

// The arguments of a command line split by the system's rule, the program path left out, each as UTF-8.
// Empty when the line cannot be split.
std::vector<std::string> splitLaunchArguments(const wchar_t* commandLine);
std::vector<std::string> collectLaunchArguments();

// Decodes UTF-8 strictly into a buffer of bufferUnits units, cut to bufferUnits - 1 and terminated.
// Throws PlatformFailure for invalid UTF-8 or a decoded length outside 1 to 9,999 units.
void copyUtf8ToWideBuffer(const std::string& text, wchar_t* buffer, std::size_t bufferUnits);

}  // namespace win32
