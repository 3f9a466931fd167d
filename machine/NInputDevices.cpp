/*
 * Finds numbered event devices in a folder and describes, opens and grabs them. List yields
 * numbers, GetPath turns a number into the path that Describe and Open use, and Grab works on the
 * descriptor from Open, which the caller has to close.
 */
#include "NInputDevices.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "NProgram.h"

namespace
{
const char* const kDevicePrefix = "event";
// A device's attribute walk is a few kilobytes; anything beyond is not needed.
const std::size_t kMaxDescription = 1 << 20;
} // namespace

NInputDevices::NInputDevices()
    : NInputDevices("/dev/input", [](const std::string& path) {
          return NUtils::RunProgram({"udevadm", "info", "-a", path}, kMaxDescription);
      })
{
}

NInputDevices::NInputDevices(std::string folder, Describer describer)
    : mFolder(std::move(folder)), mDescriber(std::move(describer))
{
}

NInputDevices::~NInputDevices() = default;

std::vector<int> NInputDevices::List() const
{
    std::vector<int> numbers;
    std::error_code error;
    // Error codes replace exceptions here: an unreadable folder gives an empty list, and a failure
    // midway keeps the numbers found so far.
    for (std::filesystem::directory_iterator it(mFolder, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        // Leaves one to nine characters after the prefix, so the number fits an int: "event7"
        // passes, "event" alone does not.
        if (name.compare(0, 5, kDevicePrefix) != 0 || name.size() == 5 || name.size() > 14)
            continue;
        const std::string digits = name.substr(5);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        numbers.push_back(std::atoi(digits.c_str()));
    }
    // Directory entries come in no particular order.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::string NInputDevices::GetPath(int number) const
{
    return mFolder + "/" + kDevicePrefix + std::to_string(number);
}

std::string NInputDevices::Describe(int number) const
{
    // Calling an empty std::function would throw, so a missing describer yields an empty text.
    return mDescriber ? mDescriber(GetPath(number)) : std::string();
}

int NInputDevices::Open(int number) const
{
    // Without O_CLOEXEC, programs started later would inherit the descriptor.
    return open(GetPath(number).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

bool NInputDevices::Grab(int fd, bool exclusive) const
{
    return ioctl(fd, EVIOCGRAB, exclusive ? 1 : 0) == 0;
}
