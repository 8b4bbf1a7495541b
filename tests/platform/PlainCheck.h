#pragma once
// The check of the plain tests, which have no Qt so that they run in the
// Windows build too: a failed check prints its line and is counted; the test
// ends with a summary line and exit code 1 when `failures` is not 0.

#include <cstdio>
#include <string>

inline int failures = 0;

inline void check(bool ok, const std::string& what) {
    if (!ok) {
        std::printf("FAIL: %s\n", what.c_str());
        ++failures;
    }
}
