/*
 * Prints each trace line under the stdout lock, so text and newline of concurrent callers stay
 * together.
 */
#include "HmiTrace.h"

#include <cstdarg>
#include <cstdio>

void HmiTrace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    flockfile(stdout);
    std::vfprintf(stdout, format, args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    funlockfile(stdout);
    va_end(args);
}
