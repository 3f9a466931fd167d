#pragma once

#include <string>
#include <vector>

// Finds the mount points of removable disks (USB sticks), which the system
// mounts below "/media", from the output of the block-device lister "lsblk".
// Stateless; callable from any thread.
class NDiskUtils
{
public:
    // The first mount point found, or "" when there is none.
    static std::string FindRemovableDisk();
    // Every mount point found, in the lister's order; empty when there is none
    // or the lister cannot run.
    static std::vector<std::string> FindAllRemovableDisks();

    // The mount points in a lister output: lines (cut at every "\n" and "\r")
    // that mention "/media" and the type word "part" or "disk", each taken from
    // its first "/media" to the end of the line.
    static std::vector<std::string> ParseMountPoints(const std::string& listing);

private:
    // Runs "lsblk" directly (found on PATH, no shell) and gives its standard
    // output; "" when it cannot be started.
    static std::string RunLister();
};
