#pragma once

#include <functional>
#include <string>
#include <vector>

// The input event devices "event<N>" of a folder (the system's "/dev/input") as
// the barcode reader finds, recognises and takes them. Tests give a folder of
// their own, with files or pipes of input events, and the descriptions udev
// would give.
class NInputDevices
{
public:
    // The attribute walk of udev for the device at the path ("udevadm info -a").
    using Describer = std::function<std::string(const std::string& path)>;

    // The system's devices, described by udev.
    NInputDevices();
    NInputDevices(std::string folder, Describer describer);
    virtual ~NInputDevices();

    // The numbers N of the devices "event<N>", ascending; empty when the folder
    // cannot be read.
    std::vector<int> List() const;
    std::string GetPath(int number) const;
    // Empty when the device cannot be described.
    std::string Describe(int number) const;
    // Opens the device for reading without blocking; -1 when it cannot.
    int Open(int number) const;
    // Takes the device for exclusive use, so that its keys reach no other
    // program, or gives it back. False when the device refuses.
    virtual bool Grab(int fd, bool exclusive) const;

private:
    std::string mFolder;
    Describer mDescriber;
};
