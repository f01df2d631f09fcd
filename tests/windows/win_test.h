/*
 * Runs a list of test cases and turns the outcome into an exit code. Checks add to one shared
 * failure count and let the case go on; runAll compares the count before and after each case to
 * print PASS or FAIL.
 */
#pragma once

#include <cstdio>
#include <initializer_list>

#include "platform/windows/platform_failure.h"

// A small harness for the tests that run under Wine (no Qt there): CHECK notes a failure and goes on.
namespace wintest {

// A static inside an inline function is one counter for the whole program, with no separate
// definition needed.
inline int& failures() {
    static int count = 0;
    return count;
}

inline void check(bool ok, const char* expression, const char* file, int line) {
    if (!ok) {
        std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, expression);
        ++failures();
    }
}

struct Case {
    const char* name;
    void (*run)();
};

inline int runAll(std::initializer_list<Case> cases) {
    for (const Case& test : cases) {
        const int before = failures();
        // An exception ends only its own case and counts as a failure; the next case still runs.
        try {
            test.run();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "unexpected exception: %s\n", error.what());
            ++failures();
        }
        std::printf("%s %s\n", failures() == before ? "PASS" : "FAIL", test.name);
    }
    std::fflush(stdout);
    return failures() == 0 ? 0 : 1;
}

}  // namespace wintest

#define CHECK(expression) ::wintest::check(static_cast<bool>(expression), #expression, __FILE__, __LINE__)
// Only a PlatformFailure counts as the expected failure. Any other exception passes through to
// runAll and ends the case.
#define CHECK_FAILS(expression)                                              \
    do {                                                                     \
        bool failed = false;                                                 \
        try {                                                                \
            (void)(expression);                                              \
        } catch (const ::win32::PlatformFailure&) {                          \
            failed = true;                                                   \
        }                                                                    \
        ::wintest::check(failed, "fails: " #expression, __FILE__, __LINE__); \
    } while (false)
