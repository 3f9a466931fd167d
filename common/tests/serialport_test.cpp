#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "FileEnvironment.h"
#include "NInputStream.h"
#include "NLog.h"
#include "NOutputStream.h"
#include "NSerialPort.h"
#include "NWUtilsException.h"
#include "NetTestSupport.h"
#include "ThreadState.h"

using namespace nettest;
using NUtils::NInputStream;
using NUtils::NOutputStream;
using NUtils::NSerialPort;
using NUtils::NSerialPortSetting;

namespace
{
std::mutex gAppliedLock;
termios gApplied{};
} // namespace

// A pseudo-terminal keeps the speed, stop bits and odd-parity flag it is given,
// but always reports 8 data bits without parity; the attributes handed to the
// system are recorded here on their way through, so those two can be checked too.
extern "C" int tcsetattr(int descriptor, int action, const termios* attributes)
{
    using Real = int (*)(int, int, const termios*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "tcsetattr"));
    {
        std::lock_guard<std::mutex> lock(gAppliedLock);
        gApplied = *attributes;
    }
    return real(descriptor, action, attributes);
}

namespace
{
VQX_FILE_ENVIRONMENT(new TempFolderEnvironment);

termios LastApplied()
{
    std::lock_guard<std::mutex> lock(gAppliedLock);
    return gApplied;
}

// A pty pair standing in for the line: the port opens the far end by its path,
// the test plays the device on the master side.
class SerialLine : public testing::Test
{
protected:
    void SetUp() override
    {
        char name[256] = {};
        ASSERT_EQ(openpty(&mMaster, &mSlave, name, nullptr, nullptr), 0);
        // The device side waits on the line with poll, so that a port that has given
        // up turns the test's writes into a failure rather than a hang.
        ASSERT_EQ(fcntl(mMaster, F_SETFL, fcntl(mMaster, F_GETFL) | O_NONBLOCK), 0);
        mPath = name;
        mIn = std::make_shared<NInputStream>();
        mOut = std::make_shared<NOutputStream>();
    }

    void TearDown() override
    {
        mPort.reset();
        if (mMaster >= 0)
            close(mMaster);
        close(mSlave);
    }

    // Opens the port on the line; the thread runs only when asked, as the machine test uses it.
    NSerialPort& OpenPort(bool run, const NSerialPortSetting& setting = NSerialPortSetting())
    {
        mPort = std::make_unique<NSerialPort>(mPath, mIn, mOut);
        mPort->Open();
        mPort->SetPortSetting(setting);
        if (run)
            mPort->Resume();
        return *mPort;
    }

    termios LineAttributes() const
    {
        termios attributes{};
        EXPECT_EQ(tcgetattr(mSlave, &attributes), 0);
        return attributes;
    }

    void WriteToPort(const std::string& bytes) const
    {
        std::size_t written = 0;
        while (written < bytes.size())
        {
            pollfd watched{mMaster, POLLOUT, 0};
            ASSERT_GT(poll(&watched, 1, 20000), 0) << "the line took nothing after " << written << " bytes";
            const ssize_t count = write(mMaster, bytes.data() + written, bytes.size() - written);
            if (count < 0 && errno == EAGAIN)
                continue;
            ASSERT_GT(count, 0);
            written += static_cast<std::size_t>(count);
        }
    }

    std::string ReadFromPort(std::size_t size, int pauseMs = 0) const
    {
        return ReceiveExactlyFd(mMaster, size, pauseMs);
    }

    // The device reading the line on a thread of its own. The port gives up on a line
    // that takes nothing for about a second, so the reader is seen waiting on the
    // line before the port is given anything to write.
    std::future<std::string> ReadFromPortMeanwhile(std::size_t size, int pauseMs = 0) const
    {
        auto reader = std::make_shared<std::atomic<pid_t>>(0);
        auto received = std::async(std::launch::async, [this, reader, size, pauseMs] {
            *reader = gettid();
            return ReadFromPort(size, pauseMs);
        });
        EXPECT_TRUE(WaitUntil([&] { return *reader != 0 && ThreadSleeps(*reader); }, 60000));
        return received;
    }

    static std::string ReceiveExactlyFd(int descriptor, std::size_t size, int pauseMs)
    {
        std::string bytes;
        char chunk[4096];
        while (bytes.size() < size)
        {
            pollfd watched{descriptor, POLLIN, 0};
            if (poll(&watched, 1, 20000) <= 0)
                break;
            const ssize_t count = read(descriptor, chunk, std::min(sizeof(chunk), size - bytes.size()));
            if (count < 0 && errno == EAGAIN)
                continue;
            if (count <= 0)
                break;
            bytes.append(chunk, static_cast<std::size_t>(count));
            if (pauseMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
        return bytes;
    }

    // Logs a line of its own and waits for it, so that every line logged before is in the file.
    static std::string LogUpTo(const std::string& marker)
    {
        NLog::Log(std::string("SerialTest"), NLog::LOG_COMM, NLog::LOG_ERROR, "%s", marker.c_str());
        EXPECT_TRUE(LogContains("comm.log", marker));
        return ReadFile("logs/comm.log");
    }

    int mMaster = -1;
    int mSlave = -1;
    std::string mPath;
    std::shared_ptr<NInputStream> mIn;
    std::shared_ptr<NOutputStream> mOut;
    std::unique_ptr<NSerialPort> mPort;
};

TEST_F(SerialLine, SettingsAreAppliedToTheLine)
{
    struct Case
    {
        NSerialPortSetting setting;
        speed_t speed;
        bool twoStopBits;
        bool parity;
        bool odd;
        tcflag_t size;
    };
    const Case cases[] = {
        {{0, 1, 0, 8, 0}, B9600, false, false, false, CS8},   {{1, 2, 2, 8, 0}, B19200, true, true, false, CS8},
        {{2, 2, 1, 7, 0}, B38400, true, true, true, CS7},     {{3, 1, 2, 7, 0}, B57600, false, true, false, CS7},
        {{4, 1, 0, 8, 0}, B115200, false, false, false, CS8},
    };
    NSerialPort& port = OpenPort(false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.setting.mSpeedIndex);
        port.SetPortSetting(c.setting);
        const termios line = LineAttributes();
        EXPECT_EQ(cfgetispeed(&line), c.speed);
        EXPECT_EQ(cfgetospeed(&line), c.speed);
        EXPECT_EQ((line.c_cflag & CSTOPB) != 0, c.twoStopBits);
        EXPECT_EQ((line.c_cflag & PARODD) != 0, c.odd);
        const termios applied = LastApplied();
        EXPECT_EQ((applied.c_cflag & PARENB) != 0, c.parity);
        EXPECT_EQ(applied.c_cflag & CSIZE, c.size);

        // Raw line: no echo, no line editing, no output processing, no flow control.
        EXPECT_EQ(line.c_lflag, 0U);
        EXPECT_EQ(line.c_oflag, 0U);
        EXPECT_EQ(line.c_iflag & (IXON | IXOFF | IXANY | ICRNL | IGNBRK), 0U);
        EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(line.c_cc[VMIN], 0);
        EXPECT_EQ(line.c_cc[VTIME], 5);
    }
}

TEST_F(SerialLine, SettingOutsideTheAllowedValuesRaisesAndLeavesTheLineAsItWas)
{
    const NSerialPortSetting cases[] = {
        {5, 1, 0, 8, 0}, {-1, 1, 0, 8, 0}, {0, 3, 0, 8, 0}, {0, 1, 3, 8, 0}, {0, 1, 0, 6, 0}, {0, 1, 0, 8, 1},
    };
    NSerialPort& port = OpenPort(false, {2, 2, 1, 8, 0});
    const termios before = LineAttributes();
    for (const NSerialPortSetting& setting : cases)
    {
        try
        {
            port.SetPortSetting(setting);
            ADD_FAILURE() << "accepted";
        }
        catch (const NUtils::NWUtilsException& e)
        {
            EXPECT_EQ(e.GetMessage().GetId().GetId(), "COM_OPEN_FAILED");
            EXPECT_EQ(e.GetStringTranslated(NUtils::NWTranslator::LANG_EN), "Failed to open serial port.");
        }
        const termios after = LineAttributes();
        EXPECT_EQ(std::memcmp(&before, &after, sizeof(termios)), 0);
    }
}

TEST_F(SerialLine, PortOpenedIsLoggedOnlyWhenTheDeviceOpens)
{
    {
        NSerialPort missing("/dev/no-such-serial-line", mIn, mOut);
        missing.Resume();
        missing.Open();
        EXPECT_LE(missing.GetFileDescriptor(), 0);
        const std::string log = LogUpTo("after the missing device");
        EXPECT_NE(log.find("/dev/no-such-serial-line: Unable to open port: /dev/no-such-serial-line"),
                  std::string::npos);
        EXPECT_EQ(log.find("/dev/no-such-serial-line: Port opened"), std::string::npos);
        // A direct write to a port that is not open fails, and reaches no other file:
        // standard input is made writable here, as a terminal would be.
        int stdinPipe[2];
        ASSERT_EQ(pipe(stdinPipe), 0);
        const int savedStdin = dup(0);
        dup2(stdinPipe[1], 0);
        EXPECT_THROW(missing.Write("x", 1), NUtils::NWException);
        dup2(savedStdin, 0);
        close(savedStdin);
        close(stdinPipe[1]);
        char byte;
        EXPECT_EQ(read(stdinPipe[0], &byte, 1), 0);
        close(stdinPipe[0]);
        // The thread moves nothing from the stream of a port that is not open.
        PutText(*mOut, "idle");
    }
    EXPECT_EQ(TakeAll(*mOut), "idle");

    NSerialPort& port = OpenPort(true);
    EXPECT_GT(port.GetFileDescriptor(), 0);
    const std::string log = LogUpTo("after the pty");
    EXPECT_NE(log.find(mPath + ": Opened port : " + mPath), std::string::npos);
    EXPECT_NE(log.find(mPath + ": Port opened"), std::string::npos);
}

TEST_F(SerialLine, HundredKilobytesCrossBothWaysAt115200Baud)
{
    OpenPort(true, {4, 1, 0, 8, 0});
    const std::string out = RandomBytes(100000, 7);
    const std::string in = RandomBytes(100000, 8);

    auto received = ReadFromPortMeanwhile(out.size());
    PutText(*mOut, out);
    std::thread writer([&] { WriteToPort(in); });
    EXPECT_TRUE(SameBytes(TakeAtLeast(*mIn, in.size()), in));
    writer.join();
    EXPECT_TRUE(SameBytes(received.get(), out));
    EXPECT_FALSE(mPort->mErrorFlag.GetValue());
}

// A line cannot be cut off: what would pass the input's limit is dropped with the
// bytes waiting, and the next message comes through.
TEST_F(SerialLine, BytesPastTheInputLimitAreDroppedAndTheLineGoesOn)
{
    mIn->SetLimit(4096);
    OpenPort(true, {4, 1, 0, 8, 0});
    WriteToPort(RandomBytes(4096, 12));
    ASSERT_TRUE(WaitUntil([&] { return NUtils::WaitingBytes(*mIn) == 4096; }));
    WriteToPort("x");
    EXPECT_TRUE(LogContains("comm.log", mPath + ": The line sent more than the 4096 bytes a message may hold: the "
                                                "bytes received are dropped"));
    EXPECT_EQ(NUtils::WaitingBytes(*mIn), 0u);
    WriteToPort("next");
    EXPECT_EQ(TakeAtLeast(*mIn, 4), "next");
}

TEST_F(SerialLine, WriteWaitsForASlowLine)
{
    NSerialPort& port = OpenPort(false, {4, 1, 0, 8, 0});
    // Several times what the line buffers, taken by a device that reads slowly.
    const std::string bytes = RandomBytes(65536, 9);
    auto received = ReadFromPortMeanwhile(bytes.size(), 20);
    EXPECT_EQ(port.Write(bytes.data(), static_cast<unsigned>(bytes.size())), bytes.size());
    EXPECT_TRUE(SameBytes(received.get(), bytes));
}

TEST_F(SerialLine, WriteToALineThatTakesNothingFailsAfterItsTimeout)
{
    NSerialPort& port = OpenPort(false, {4, 1, 0, 8, 0});
    const std::string bytes(262144, 'x');
    try
    {
        port.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
        FAIL() << "no failure";
    }
    catch (const NUtils::NWException& e)
    {
        EXPECT_EQ(e.GetStringTranslated(NUtils::NWTranslator::LANG_EN), "Serial port write error");
    }
    EXPECT_TRUE(LogContains("comm.log", mPath + ": The line took no data for"));
}

TEST_F(SerialLine, BrokenLineEndsThePortThreadWithTheWriteError)
{
    OpenPort(true);
    close(mMaster);
    mMaster = -1;
    PutText(*mOut, "lost");
    ASSERT_TRUE(WaitUntil([&] { return mPort->mErrorFlag.GetValue(); }));
    EXPECT_EQ(mPort->mLastError.GetStringTranslated(NUtils::NWTranslator::LANG_EN), "Serial port write error");
}

TEST_F(SerialLine, TraceLogsSentChunksAndReceivedBytesInPieces)
{
    NSerialPort& port = OpenPort(false);
    port.SetTrace(true);
    // All of it waits on the line before the thread starts, so that it is read at once.
    const std::string control = std::string("\x06"
                                            "A"
                                            "\x0D");
    const std::string many(1000, '\x01');
    WriteToPort(control);
    ASSERT_TRUE(WaitUntil([&] {
        int waiting = 0;
        return ioctl(mSlave, FIONREAD, &waiting) == 0 && waiting == static_cast<int>(control.size());
    }));
    PutText(*mOut, std::string(3000, 'S'));
    port.Resume();
    EXPECT_EQ(TakeAtLeast(*mIn, control.size()), control);
    EXPECT_EQ(ReadFromPort(3000), std::string(3000, 'S'));

    WriteToPort(many);
    EXPECT_EQ(TakeAtLeast(*mIn, many.size()), many);

    const std::string log = LogUpTo("after the trace");
    EXPECT_NE(log.find(mPath + ": Received: <06>A<0D>\n"), std::string::npos);

    std::vector<std::size_t> sent;
    std::string received;
    const std::regex line(": (Sent|Received): ([^\n]*)\n");
    for (auto match = std::sregex_iterator(log.begin(), log.end(), line); match != std::sregex_iterator(); ++match)
    {
        if ((*match)[1] == "Sent")
            sent.push_back((*match)[2].length());
        else if ((*match)[2] != "<06>A<0D>")
        {
            EXPECT_LE((*match)[2].length(), 2000U);
            received += (*match)[2];
        }
    }
    EXPECT_EQ(sent, (std::vector<std::size_t>{1024, 1024, 952}));
    std::string expected;
    for (int i = 0; i < 1000; ++i)
        expected += "<01>";
    EXPECT_EQ(received, expected);
}
} // namespace
