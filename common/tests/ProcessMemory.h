#pragma once

// The memory of a process as the kernel counts it (/proc/<pid>/status), for tests and
// benchmarks that bound what a program holds: resident now, and its peak since the
// start or since the peak was last reset.

#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VQX_SANITIZED_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VQX_SANITIZED_MEMORY 1
#endif
#endif

namespace vqxtest
{
// Whether this program, and the programs built with it, hold memory as the system's
// allocator does: a sanitizer's allocator keeps freed memory back for a while and
// adds shadow memory to what is touched, so memory figures of a bound mean nothing.
#ifdef VQX_SANITIZED_MEMORY
inline constexpr bool kPlainMemory = false;
#else
inline constexpr bool kPlainMemory = true;
#endif

// A field of the status file in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
// Pid 0 reads this process.
inline long StatusKb(const char* field, pid_t pid = 0)
{
    std::ifstream status(pid == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(pid) + "/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::atol(line.c_str() + prefix.size());
    return -1;
}

inline long ResidentKb(pid_t pid = 0)
{
    return StatusKb("VmRSS", pid);
}

inline long PeakKb(pid_t pid = 0)
{
    return StatusKb("VmHWM", pid);
}

// Sets the peak to what is resident now (/proc/<pid>/clear_refs); false when the
// system refuses.
inline bool ResetPeak(pid_t pid = 0)
{
    std::ofstream refs(pid == 0 ? std::string("/proc/self/clear_refs")
                                : "/proc/" + std::to_string(pid) + "/clear_refs");
    refs << "5";
    refs.flush();
    return static_cast<bool>(refs);
}
} // namespace vqxtest
