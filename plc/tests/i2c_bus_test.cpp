/*
 * Checks the error behaviour of the real Linux bus class, using device nodes that cannot work, and
 * the behaviour of the simulated bus that other chip tests build on. ErrorOf turns each transfer
 * into its error text, so a test can compare messages directly. The simulated part shares a
 * fixture with three chips, which tests take off the bus and put back through SetPresent.
 */
#include "sim/SimulatedChips.h"
#include "sim/SimulatedI2cBus.h"

#include "i2c/I2cBus_OrangePi.h"
#include "i2c/I2cDevice.h"
#include "i2c/I2cException.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Only I2cException is caught; another exception type escapes and fails the test. The fixed text
// for success lets a test also state that a transfer went through.
std::string ErrorOf(const std::function<void()>& transfer)
{
    try
    {
        transfer();
    }
    catch (const I2cException& error)
    {
        return error.what();
    }
    return "(no error)";
}

int OpenDescriptors()
{
    // The count includes the entries "." and ".." and the descriptor opendir itself holds, so only
    // the difference between two calls means something.
    int count = 0;
    DIR* folder = opendir("/proc/self/fd");
    while (readdir(folder) != nullptr)
        ++count;
    closedir(folder);
    return count;
}

TEST(I2cBusOrangePiTest, MissingNodeFailsCleanlyAndTransfersNeedAnOpenBus)
{
    I2cBus_OrangePi bus("/dev/i2c-missing");
    // Code 2 is ENOENT, the system's error for a missing file.
    EXPECT_EQ(ErrorOf([&] { bus.Connect(); }), "Unable to open the i2c bus: /dev/i2c-missing return code = 2");
    EXPECT_FALSE(bus.IsConnected());
    EXPECT_EQ(ErrorOf([&] { bus.ReadRegisterByte(0x1A, 0); }), "I2C bus not opened.");
    EXPECT_EQ(ErrorOf([&] { bus.Write(0x1A, std::string()); }), "I2C bus not opened.");
    // A scan on a closed bus gives an empty list, whereas the transfers above throw.
    EXPECT_TRUE(bus.ScanBus(10, 12).empty());
}

TEST(I2cBusOrangePiTest, FailedSelectionClosesTheNodeUntilTheNextConnect)
{
    // /dev/null opens but refuses the address request, as a node would whose
    // adapter went away.
    I2cBus_OrangePi bus("/dev/null");
    // Taken while the node is closed. Each round opens it and must end with it closed, so a
    // descriptor left behind per round would raise the final count by 20.
    const int before = OpenDescriptors();
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        bus.Connect();
        ASSERT_TRUE(bus.IsConnected());
        // The message gives the address in decimal: 0x1A is 26.
        EXPECT_EQ(ErrorOf([&] { bus.WriteRegisterByte(0x1A, 1, 0); }), "Unable to select the device id#26");
        EXPECT_FALSE(bus.IsConnected());
        EXPECT_EQ(ErrorOf([&] { bus.ReadRegisterByte(0x1A, 0); }), "I2C bus not opened.");
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(I2cDeviceTest, IntToHexIsLowerCaseAndZeroPadded)
{
    const std::vector<std::pair<int, std::string>> cases = {
        {0x0D, "0x0d"}, {0x63, "0x63"}, {0x1A, "0x1a"}, {0, "0x00"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(I2cDevice::IntToHex(static_cast<unsigned char>(value)), text);
}

class SimulatedBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Indexing creates each chip in the map. The bus keeps a pointer to it, which stays valid
        // because std::map does not move its elements when others are added.
        for (unsigned char addr : {0x0D, 0x1A, 0x63})
            mBus.Attach(addr, &mChips[addr]);
        mBus.Connect();
    }

    vqxsim::SimulatedI2cBus mBus;
    std::map<unsigned char, vqxsim::SimulatedChip> mChips;
};

TEST_F(SimulatedBusTest, ScanFindsTheAnsweringAddressesInScanOrder)
{
    EXPECT_EQ(mBus.ScanBus(10, 112), (std::vector<unsigned char>{0x0D, 0x1A, 0x63}));
    // With the first address above the last, the scan runs downwards and the result follows that
    // order.
    EXPECT_EQ(mBus.ScanBus(112, 10), (std::vector<unsigned char>{0x63, 0x1A, 0x0D}));
    // Both ends are probed.
    EXPECT_EQ(mBus.ScanBus(0x1A, 0x1A), (std::vector<unsigned char>{0x1A}));
    mBus.SetPresent(0x1A, false);
    EXPECT_EQ(mBus.ScanBus(10, 112), (std::vector<unsigned char>{0x0D, 0x63}));
}

TEST_F(SimulatedBusTest, AnAbsentChipFailsWithTheTransfersOwnText)
{
    mBus.SetPresent(0x63, false);
    // The wording differs for each kind of transfer, so a caller's log shows which one failed;
    // these texts must stay in step with the bus class.
    EXPECT_EQ(ErrorOf([&] { mBus.ReadRegisterByte(0x63, 0); }), "Unable to read a register byte.");
    EXPECT_EQ(ErrorOf([&] { mBus.WriteRegisterByte(0x63, 0, 0); }), "Unable to write a byte to a i2c register.");
    EXPECT_EQ(ErrorOf([&] { mBus.ReadRegisterWord(0x63, 0); }), "Unable to read a register word.");
    EXPECT_EQ(ErrorOf([&] { mBus.WriteRegisterWord(0x63, 0, 0); }), "Unable to write a word to a i2c register.");
    EXPECT_EQ(ErrorOf([&] { mBus.Read(0x63, 0); }), "Unable to read from the device");
    EXPECT_EQ(ErrorOf([&] { mBus.Write(0x63, std::string()); }), "Unable to write to the device");
    mBus.SetPresent(0x63, true);
    EXPECT_EQ(ErrorOf([&] { mBus.ReadRegisterByte(0x63, 0); }), "(no error)");
}

TEST_F(SimulatedBusTest, StringReadsStopAt32Bytes)
{
    // 32 bytes is the SMBus block limit and is still allowed; 33 is refused with its own message,
    // even though the chip is present.
    EXPECT_EQ(mBus.Read(0x1A, 32).size(), 32u);
    EXPECT_EQ(ErrorOf([&] { mBus.Read(0x1A, 33); }), "Reading too many bytes");
}

TEST_F(SimulatedBusTest, DeviceForwardsWithItsAddressAndWordsAreLowByteFirst)
{
    I2cDevice device(0x1A, &mBus);
    device.WriteRegisterWord(4, 0x1234);
    EXPECT_EQ(mChips[0x1A].Peek(4), 0x34);
    EXPECT_EQ(mChips[0x1A].Peek(5), 0x12);
    EXPECT_EQ(device.ReadRegisterWord(4), 0x1234);
    // The same register on a neighbouring chip is unchanged, which shows that the device used its
    // own address.
    EXPECT_EQ(mChips[0x0D].Peek(4), 0);
}

} // namespace
