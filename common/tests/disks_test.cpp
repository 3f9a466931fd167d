#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NDiskUtils.h"

namespace fs = std::filesystem;

namespace
{
// Default output of the lister on a board with a stick of two partitions, a
// disc image and the system card.
const char* const kTwoPartitions = "NAME        MAJ:MIN RM   SIZE RO TYPE MOUNTPOINTS\n"
                                   "loop0         7:0    0  63.9M  1 loop /snap/core20/2318\n"
                                   "sda           8:0    1  14.9G  0 disk \n"
                                   "\xe2\x94\x9c\xe2\x94\x80sda1        8:1    1   7.5G  0 part /media/usb0\n"
                                   "\xe2\x94\x94\xe2\x94\x80sda2        8:2    1   7.4G  0 part /media/usb1\n"
                                   "sr0          11:0    1  1024M  0 rom  /media/cdrom0\n"
                                   "mmcblk0     179:0    0  29.7G  0 disk \n"
                                   "\xe2\x94\x9c\xe2\x94\x80mmcblk0p1 179:1    0   512M  0 part /boot/firmware\n"
                                   "\xe2\x94\x94\xe2\x94\x80mmcblk0p2 179:2    0  29.2G  0 part /\n";

// Of the listing above only sda1 and sda2 remain: loop0 and the mmcblk0 partitions are mounted
// outside /media, sr0 is of type rom, and sda itself has no mount point.
const std::vector<std::string> kTwoMounts{"/media/usb0", "/media/usb1"};

// A folder with a stand-in lister named "lsblk" as the only program on PATH.
class FakeListerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X characters, so it needs a writable buffer.
        std::string pattern = (fs::temp_directory_path() / "vqx-disks-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        const char* path = std::getenv("PATH");
        // Copied before setenv, which may invalidate the pointer getenv returned.
        mPreviousPath = path != nullptr ? path : "";
        ASSERT_EQ(setenv("PATH", mFolder.c_str(), 1), 0);
    }

    void TearDown() override
    {
        setenv("PATH", mPreviousPath.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }

    // Absolute programs only: with nothing else on PATH, a pipe through grep
    // or a shell looked up on PATH would find nothing.
    void InstallLister(const std::string& output) const
    {
        std::ofstream(mFolder + "/output", std::ios::binary) << output;
        // Leaves the number of its arguments in a file for the test to read, then prints the
        // prepared listing.
        const std::string script =
            "#!/bin/sh\necho $# > " + mFolder + "/arguments\nexec /bin/cat " + mFolder + "/output\n";
        // The temporary stream closes at the end of this statement; a script still open for
        // writing could not be executed.
        std::ofstream(mFolder + "/lsblk", std::ios::binary) << script;
        // A file made by ofstream has no execute permission.
        ASSERT_EQ(chmod((mFolder + "/lsblk").c_str(), 0755), 0);
    }

    std::string mFolder;
    std::string mPreviousPath;
};
} // namespace

TEST(DiskListingTest, MountPointsOfPartitionsAndDisksBelowMedia)
{
    // The rows vary line ends (CR LF, a lone CR, none after the last line), put a space in a mount
    // point, and place rom and loop entries below /media, which must not count.
    const struct
    {
        std::string listing;
        std::vector<std::string> mounts;
    } cases[] = {
        {kTwoPartitions, kTwoMounts},
        {"sda1 8:1 1 7.5G 0 part /media/usb0\r\nsda2 8:2 1 7.4G 0 part /media/usb1\r", kTwoMounts},
        {"sda1 8:1 1 7.5G 0 part /media/usb0\rsda2 8:2 1 7.4G 0 part /media/usb1", kTwoMounts},
        {"sdb 8:16 1 3.8G 0 disk /media/pi/MY STICK\n", {"/media/pi/MY STICK"}},
        {"sr0 11:0 1 1024M 0 rom /media/cdrom0\nloop1 7:1 0 10M 1 loop /media/image\n", {}},
        {"", {}},
        {"\n\r\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NDiskUtils::ParseMountPoints(c.listing), c.mounts) << c.listing;
}

TEST_F(FakeListerTest, ListerRunsWithoutShellOrArguments)
{
    InstallLister(kTwoPartitions);
    EXPECT_EQ(NDiskUtils::FindAllRemovableDisks(), kTwoMounts);
    EXPECT_EQ(NDiskUtils::FindRemovableDisk(), "/media/usb0");
    std::ifstream arguments(mFolder + "/arguments");
    // Stays -1 when the script never ran and left no file, so that case cannot pass for zero
    // arguments.
    int count = -1;
    arguments >> count;
    EXPECT_EQ(count, 0);
}

TEST_F(FakeListerTest, NoDiskOrNoListerGivesEmptyResults)
{
    // A disk that is present but not mounted: its line ends after the type.
    InstallLister("sda 8:0 1 14.9G 0 disk \n");
    EXPECT_TRUE(NDiskUtils::FindAllRemovableDisks().empty());
    EXPECT_EQ(NDiskUtils::FindRemovableDisk(), "");

    fs::remove(mFolder + "/lsblk");
    EXPECT_TRUE(NDiskUtils::FindAllRemovableDisks().empty());
    EXPECT_EQ(NDiskUtils::FindRemovableDisk(), "");
}
