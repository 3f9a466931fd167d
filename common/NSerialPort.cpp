/*
 * Joins a serial device to two byte streams. The thread's loop, Execute, takes chunks from the
 * output stream and hands them to Write, then reads the device and appends what came to the input
 * stream. The descriptor is atomic because Open, the thread and the destructor share it; 0 or
 * below counts as not open, and the loop idles until Open stores a real one. The line is
 * non-blocking, so waiting is done in poll, for at most 100 ms at a time, and a stop request is
 * noticed in between.
 */
#include "NSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <thread>

#include "NLog.h"
#include "NSemaphoreLock.h"
#include "NStreamTransfer.h"
#include "NWClassID.h"
#include "NWException.h"
#include "NWUtilsException.h"

namespace NUtils
{
namespace
{
// The termios speed codes are not plain numbers everywhere, so the baud rate is kept beside each
// one for computing line times.
struct LineSpeed
{
    speed_t mCode;
    int mBaud;
};

// Indexed by the speed index of NSerialPortSetting.
const LineSpeed SPEEDS[] = {{B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};

const char* const OPEN_FAILED_ID = "COM_OPEN_FAILED";
const char* const WRITE_ERROR = "Serial port write error";
// Hard errors in a row; progress or a merely busy line sets the count back to 0.
const int MAX_WRITE_FAILURES = 3;
// The output buffer of a usual serial driver.
const unsigned LINE_BUFFER = 4096;
} // namespace

NSerialPort_Language::NSerialPort_Language() : NWLanguageDefinition("NUtils", "NSerialPort") {}

void NSerialPort_Language::DefineText()
{
    SetText(OPEN_FAILED_ID, "Failed to open serial port.");
}

NSerialPort::NSerialPort(std::string device, std::shared_ptr<NInputStream> in, std::shared_ptr<NOutputStream> out)
    : NThread(this, 2, device.c_str()), NWLanguage(NWClassID("NUtils", "NSerialPort")), mFileDescriptor(0),
      mLogSource(device), mDevice(device), mSettings(), mInputStream(std::move(in)), mOutputStream(std::move(out)),
      mStopRequest(false), mTrace(false), mPollPeriodMs(100)
{
    NSerialPort_Language texts;
    texts.LoadText();
}

NSerialPort::~NSerialPort()
{
    // Raised before the wait: the loop in Execute checks it each round, and a Write held up by a
    // busy line returns early on it.
    mStopRequest = true;
    // The thread must be done with the descriptor before it is closed, or it could
    // touch a number the system has given to another file meanwhile.
    if (IsResumed())
    {
        WaitUntilEnded();
    }
    const int descriptor = mFileDescriptor.exchange(0);
    if (descriptor > 0)
    {
        close(descriptor);
        std::printf("Port closed\n");
        NLog::Log(&mLogSource, NLog::LOG_COMM, NLog::LOG_INFO, "Port closed");
    }
}

void NSerialPort::Open()
{
    // O_NOCTTY keeps the device from becoming the controlling terminal, O_NONBLOCK keeps the open
    // from waiting for a carrier, and O_CLOEXEC keeps the descriptor out of programs started by
    // exec.
    const int descriptor = open(mDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor >= 0)
    {
        mFileDescriptor = descriptor;
        NLog::Log(&mLogSource, NLog::LOG_COMM, NLog::LOG_ERROR, "Opened port : %s", mDevice.c_str());
    }
    else
    {
        std::printf("unable to open serial port for : %s ret = %d\n", mDevice.c_str(), descriptor);
        NLog::Log(&mLogSource, NLog::LOG_COMM, NLog::LOG_ERROR, "Unable to open port: %s", mDevice.c_str());
    }
    // SetPortSetting does not store what it is given, so mSettings still has its defaults and this
    // sets 9600 baud, 8 data bits, no parity, one stop bit. Other settings must be applied after
    // Open.
    SetPortSetting(mSettings);
    if (descriptor >= 0)
        NLog::Log(&mLogSource, NLog::LOG_COMM, NLog::LOG_INFO, "Port opened");
}

void NSerialPort::SetPortSetting(const NSerialPortSetting& setting)
{
    const int descriptor = mFileDescriptor;
    if (descriptor <= 0)
    {
        std::printf("Can't set port settings because the port is not opened.\n");
        return;
    }
    termios attributes{};
    if (tcgetattr(descriptor, &attributes) != 0)
    {
        NLog::Log(&mLogSource, NLog::LOG_COMM, NLog::LOG_ERROR, "Unable to read the line settings of %s",
                  mDevice.c_str());
        return;
    }

    // Everything is changed on the copy; a value that is not allowed throws before
    // anything reaches the device.
    attributes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | ICRNL);
    // No output processing, echo or line editing: bytes leave unchanged, and a read gets them as
    // they arrive instead of line by line.
    attributes.c_oflag = 0;
    attributes.c_lflag = 0;
    // VTIME counts tenths of a second, but the descriptor is non-blocking, so the read in Execute
    // does not wait for it.
    attributes.c_cc[VTIME] = 5;
    attributes.c_cc[VMIN] = 0;

    // The index is checked before the table is touched: 4 selects 115200, 5 already throws.
    if (setting.mSpeedIndex < 0 || setting.mSpeedIndex >= static_cast<int32_t>(std::size(SPEEDS)))
        throw NWUtilsException(this, OPEN_FAILED_ID);
    cfsetispeed(&attributes, SPEEDS[setting.mSpeedIndex].mCode);
    cfsetospeed(&attributes, SPEEDS[setting.mSpeedIndex].mCode);

    if (setting.mStopBits == 1)
        attributes.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    else if (setting.mStopBits == 2)
        attributes.c_cflag |= CSTOPB;
    else
        throw NWUtilsException(this, OPEN_FAILED_ID);

    if (setting.mParity == 0)
        attributes.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
    else if (setting.mParity == 1)
        attributes.c_cflag |= PARENB | PARODD;
    else if (setting.mParity == 2)
    {
        // PARENB alone means even parity, so a PARODD left from an earlier odd setting has to go.
        attributes.c_cflag |= PARENB;
        attributes.c_cflag &= ~static_cast<tcflag_t>(PARODD);
    }
    else
        throw NWUtilsException(this, OPEN_FAILED_ID);

    if (setting.mDataBits == 7)
    {
        // The size field must be cleared first for CS7. CS8 below sets every bit of that field on
        // Linux and needs no clearing.
        attributes.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
        attributes.c_cflag |= CS7;
    }
    else if (setting.mDataBits == 8)
        attributes.c_cflag |= CS8;
    else
        throw NWUtilsException(this, OPEN_FAILED_ID);

    if (setting.mFlowControl != 0)
        throw NWUtilsException(this, OPEN_FAILED_ID);

    // Software flow control would take the XON and XOFF characters out of binary data.
    attributes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    attributes.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    // CLOCAL ignores the modem control lines; CREAD turns the receiver on.
    attributes.c_cflag |= CLOCAL | CREAD;

    tcsetattr(descriptor, TCSANOW, &attributes);
    // Write and Execute rely on EAGAIN instead of a blocking call.
    fcntl(descriptor, F_SETFL, O_NONBLOCK);
}

// For 1024 bytes at 9600 baud with 10 bits each, the line needs 1066 ms, so the result is 1000 + 2
// * 1066 = 3132 ms. If the settings cannot be read, or the speed is not in the table, 9600 baud,
// the slowest entry, is assumed and the time errs on the long side.
int NSerialPort::LineTimeoutMs(unsigned bytes) const
{
    int baud = SPEEDS[0].mBaud;
    int bitsPerByte = 10;
    termios attributes{};
    if (tcgetattr(mFileDescriptor, &attributes) == 0)
    {
        const speed_t code = cfgetospeed(&attributes);
        for (const LineSpeed& speed : SPEEDS)
        {
            if (speed.mCode == code)
                baud = speed.mBaud;
        }
        const tcflag_t size = attributes.c_cflag & CSIZE;
        const int dataBits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
        // Start bit, data bits, parity bit if enabled, stop bits: 8 data bits with even parity and
        // one stop bit make 11.
        bitsPerByte =
            1 + dataBits + ((attributes.c_cflag & PARENB) != 0 ? 1 : 0) + ((attributes.c_cflag & CSTOPB) != 0 ? 2 : 1);
    }
    // Any progress restarts the wait, so it needs to cover only what the driver holds
    // before it takes more: twice the time that needs on the line, plus a second.
    const unsigned held = std::min(bytes, LINE_BUFFER);
    const std::uint64_t lineMs = static_cast<std::uint64_t>(held) * bitsPerByte * 1000 / baud;
    return static_cast<int>(1000 + 2 * lineMs);
}

unsigned NSerialPort::Write(const char* data, unsigned size)
{
    const int descriptor = mFileDescriptor;
    // Not open: descriptor 0 is the process's standard input, never the line.
    if (descriptor <= 0)
    {
        std::printf("did not write valid data to serialport\n");
        throw NWException(std::string(WRITE_ERROR));
    }
    const int timeoutMs = LineTimeoutMs(size);
    std::uint64_t lastProgressMs = NThread::GetTickMs();
    unsigned written = 0;
    int failures = 0;
    while (written < size)
    {
        // The driver may take only part of the data; the next round goes on behind it.
        const ssize_t result = write(descriptor, data + written, size - written);
        if (result > 0)
        {
            written += static_cast<unsigned>(result);
            failures = 0;
            lastProgressMs = NThread::GetTickMs();
            continue;
        }
        if (result < 0 && errno == EINTR)
            continue;
        if (result == 0 || errno == EAGAIN || errno == EWOULDBLOCK)
        {
            // The line is busy: wait until it takes bytes again.
            failures = 0;
            // Looked at only while the line is busy, so a line that keeps taking bytes still gets
            // them all.
            if (mStopRequest)
                return written;
            const std::uint64_t waitedMs = NThread::GetTickMs() - lastProgressMs;
            if (waitedMs >= static_cast<std::uint64_t>(timeoutMs))
            {
                std::printf("did not write valid data to serialport\n");
                NLog::Log(&mLogSource, NLog::LOG_COMM, NLog::LOG_ERROR, "The line took no data for %d ms", timeoutMs);
                throw NWException(std::string(WRITE_ERROR));
            }
            pollfd watched{};
            watched.fd = descriptor;
            watched.events = POLLOUT;
            // The check above keeps the difference positive. With a time-out of 3132 ms and 3100
            // ms waited, this polls for 32 ms; the cap of 100 ms keeps the stop request from going
            // unnoticed for long.
            poll(&watched, 1, static_cast<int>(std::min<std::uint64_t>(timeoutMs - waitedMs, 100)));
            continue;
        }
        std::printf("did not write valid data to serialport\n");
        // The first two errors in a row are retried after a pause, the third throws.
        if (++failures >= MAX_WRITE_FAILURES)
            throw NWException(std::string(WRITE_ERROR));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return written;
}

std::string NSerialPort::BinaryToString(const char* data, unsigned size) const
{
    // Built with an explicit size, so a zero byte in the data does not cut the text short.
    return NLog::GetCStyleSafeString(std::string(data, size));
}

void NSerialPort::LogReceived(const char* data, unsigned size) const
{
    // The text is cut after conversion, so the pieces count converted characters: 4500 of them
    // give lines of 2000, 2000 and 500.
    const std::string text = BinaryToString(data, size);
    for (std::size_t start = 0; start < text.size(); start += TRACE_PIECE)
        NLog::Log(&mLogSource, NLog::LOG_COMM, NLog::LOG_DEBUG, "Received: %s",
                  text.substr(start, TRACE_PIECE).c_str());
}

void NSerialPort::Execute()
{
    char buffer[CHUNK_SIZE];
    // Stays -1 without an output stream; the poll below then watches the line alone.
    int outputWakeUp = -1;
    if (mOutputStream)
    {
        NSemaphoreLock lock(*mOutputStream);
        outputWakeUp = mOutputStream->GetWakeUpHandle();
    }
    while (!mStopRequest)
    {
        // Read anew each round, because the port may be opened after the thread has started.
        const int descriptor = mFileDescriptor;
        if (descriptor < 1)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(mPollPeriodMs));
            continue;
        }

        bool sent = false;
        if (mOutputStream)
        {
            // The stream's lock is released before Write begins, so a slow line does not hold up
            // whoever fills the stream. Taking one chunk per round gives reading its turn.
            const std::size_t count = TakeFromStream(*mOutputStream, buffer, CHUNK_SIZE);
            if (count > 0)
            {
                Write(buffer, static_cast<unsigned>(count));
                if (mTrace)
                    NLog::Log(&mLogSource, NLog::LOG_COMM, NLog::LOG_DEBUG, "Sent: %s",
                              BinaryToString(buffer, static_cast<unsigned>(count)).c_str());
                sent = true;
            }
        }

        const ssize_t received = read(descriptor, buffer, CHUNK_SIZE);
        if (received > 0)
        {
            if (mTrace)
                LogReceived(buffer, static_cast<unsigned>(received));
            // A line cannot be cut off: the bytes that would pass the limit go, the line stays.
            if (mInputStream && !PutIntoStream(*mInputStream, buffer, static_cast<std::size_t>(received)))
                NLog::Log(&mLogSource, NLog::LOG_COMM, NLog::LOG_ERROR,
                          "The line sent more than the %zu bytes a message may hold: the bytes received are dropped",
                          mInputStream->GetLimit());
            continue;
        }
        // More than one chunk may be waiting to be sent, so the next round starts without a pause.
        if (sent)
            continue;
        // Nothing is called between the read and this test on the way here, so errno still belongs
        // to the read.
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        {
            // An idle line: wake early when bytes arrive or wait to be sent.
            pollfd watched[2] = {};
            watched[0].fd = descriptor;
            watched[0].events = POLLIN;
            watched[1].fd = outputWakeUp;
            watched[1].events = POLLIN;
            poll(watched, outputWakeUp >= 0 ? 2 : 1, mPollPeriodMs);
        }
        else
        {
            // A line that has gone away reports itself ready at once; pause instead.
            std::this_thread::sleep_for(std::chrono::milliseconds(mPollPeriodMs));
        }
    }
}
} // namespace NUtils
