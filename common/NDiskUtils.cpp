/*
 * Turns the text printed by lsblk into a list of mount points: RunLister fetches the text,
 * ParseMountPoints picks and cuts its lines, and FindRemovableDisk takes the first result.
 */
#include "NDiskUtils.h"

#include "NProgram.h"

std::string NDiskUtils::FindRemovableDisk()
{
    const std::vector<std::string> disks = FindAllRemovableDisks();
    return disks.empty() ? std::string() : disks.front();
}

std::vector<std::string> NDiskUtils::FindAllRemovableDisks()
{
    return ParseMountPoints(RunLister());
}

std::vector<std::string> NDiskUtils::ParseMountPoints(const std::string& listing)
{
    std::vector<std::string> mountPoints;
    std::size_t start = 0;
    // When start equals the size, one empty last line is read and skipped; start then becomes size
    // + 1 and ends the loop.
    while (start <= listing.size())
    {
        std::size_t end = listing.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = listing.size();
        const std::string line = listing.substr(start, end - start);
        start = end + 1;

        const std::size_t media = line.find("/media");
        if (media == std::string::npos)
            continue;
        if (line.find("part") == std::string::npos && line.find("disk") == std::string::npos)
            continue;
        // A line ending in "part /media/usb" yields "/media/usb".
        mountPoints.push_back(line.substr(media));
    }
    return mountPoints;
}

std::string NDiskUtils::RunLister()
{
    // Started directly rather than through a shell: the lines are filtered here.
    return NUtils::RunProgram({"lsblk"});
}
