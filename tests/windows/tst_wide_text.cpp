/*
 * Checks the conversions between UTF-16 and UTF-8, the splitting of a command line, and the copy
 * into fixed buffers for balloon texts. Conversion to UTF-8 answers bad input with an empty text,
 * while the balloon copy fails with an exception. Both cut long input, each at its own length.
 */
#include <string>

#include "platform/windows/wide_text.h"
#include "win_test.h"

using namespace win32;

namespace {

void convertsStrictly() {
    CHECK(wideToUtf8(nullptr).empty());
    CHECK(wideToUtf8(L"").empty());
    CHECK(wideToUtf8(L"vyr") == "vyr");
    CHECK(wideToUtf8(L"\u0698\u0648\u06A9") == "\xDA\x98\xD9\x88\xDA\xA9");
    CHECK(wideToUtf8(L"\U0001F600") == "\xF0\x9F\x98\x80");
    // A high surrogate followed by an ordinary letter: the whole text is dropped, not just the bad
    // unit.
    const wchar_t unpaired[] = {L'a', 0xD800, L'b', 0};
    CHECK(wideToUtf8(unpaired).empty());
}

void cutsAt32767Units() {
    const std::wstring longText(40000, L'a');
    CHECK(wideToUtf8(longText.c_str()) == std::string(32767, 'a'));
    // A cut through a surrogate pair leaves an unpaired half: the whole text converts to nothing.
    const std::wstring split = std::wstring(32766, L'a') + L"\U0001F600";
    // 32766 letters and a pair make 32768 units, so the cut at 32767 keeps only the first half of
    // the pair.
    CHECK(wideToUtf8(split.c_str()).empty());
}

void splitsLaunchArguments() {
    CHECK(splitLaunchArguments(L"C:\\vyr\\vyr.exe").empty());
    const auto two = splitLaunchArguments(L"\"C:\\Program Files\\vyr\\vyr.exe\" first \"second one\"");
    CHECK(two.size() == 2 && two[0] == "first" && two[1] == "second one");
    // The cut applies to each argument, not to the line: a line cut at 32767 units would leave
    // only 32759 after the 8 of "vyr.exe ".
    const std::wstring longLine = L"vyr.exe " + std::wstring(33000, L'x');
    const auto cut = splitLaunchArguments(longLine.c_str());
    CHECK(cut.size() == 1 && cut[0] == std::string(32767, 'x'));
    const auto persian = splitLaunchArguments(L"vyr.exe \u0633\u0644\u0627\u0645");
    CHECK(persian.size() == 1 && persian[0] == "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85");
}

void copiesBalloonTexts() {
    wchar_t title[64];
    copyUtf8ToWideBuffer(std::string(100, 't'), title, 64);
    CHECK(std::wstring(title) == std::wstring(63, L't'));
    copyUtf8ToWideBuffer("\xD8\xB3", title, 64);
    CHECK(std::wstring(title) == L"\u0633");
    wchar_t body[256];
    copyUtf8ToWideBuffer(std::string(9999, 'b'), body, 256);
    CHECK(std::wstring(body) == std::wstring(255, L'b'));
    // Length is refused before it is cut: 9999 characters are shortened to fit, 10000 fail.
    CHECK_FAILS(copyUtf8ToWideBuffer(std::string(10000, 'b'), body, 256));
    CHECK_FAILS(copyUtf8ToWideBuffer("", body, 256));
    CHECK_FAILS(copyUtf8ToWideBuffer("a\xFF", body, 256));
    CHECK_FAILS(copyUtf8ToWideBuffer("\xED\xA0\x80", body, 256));  // an encoded surrogate
}

}  // namespace

int main() {
    return wintest::runAll({
        {"convertsStrictly", convertsStrictly},
        {"cutsAt32767Units", cutsAt32767Units},
        {"splitsLaunchArguments", splitsLaunchArguments},
        {"copiesBalloonTexts", copiesBalloonTexts},
    });
}
