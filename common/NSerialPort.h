#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "NInputStream.h"
#include "NLogSource.h"
#include "NOutputStream.h"
#include "NThread.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NUtils
{
// Line settings of a serial port.
struct NSerialPortSetting
{
    // 0 = 9600, 1 = 19200, 2 = 38400, 3 = 57600, 4 = 115200 baud.
    int32_t mSpeedIndex = 0;
    // 1 or 2.
    int32_t mStopBits = 1;
    // 0 = none, 1 = odd, 2 = even.
    int32_t mParity = 0;
    // 7 or 8.
    int32_t mDataBits = 8;
    // 0 = none, the only value accepted.
    int32_t mFlowControl = 0;
};

// Texts of the serial port.
class NSerialPort_Language : public NWLanguageDefinition
{
public:
    NSerialPort_Language();
    void DefineText() override;
};

// A serial device joined to a pair of byte streams by a polling thread: received
// bytes go into the input stream, the output stream's bytes are written to the line.
//
// A write waits for a slow line; it fails only when the line takes nothing for
// longer than it needs, at its current speed, to send what the driver holds.
// Received bytes that would take the input stream past its limit (NIoStream) are
// dropped with the bytes waiting unread, and logged; the line stays open.
class NSerialPort : public NThread, public NWLanguage
{
public:
    static constexpr int CHUNK_SIZE = 1024;
    static constexpr int TRACE_PIECE = 2000;

    NSerialPort(std::string device, std::shared_ptr<NInputStream> in, std::shared_ptr<NOutputStream> out);
    ~NSerialPort() override;

    // Opens the device and applies the port's own settings; failure is only reported.
    void Open();
    // Applies the settings to the open device; throws NWUtilsException "COM_OPEN_FAILED"
    // for a value outside the allowed ones, leaving the device as it was.
    void SetPortSetting(const NSerialPortSetting& setting);
    // Writes all bytes and gives their number (fewer only when the port is being
    // destroyed); throws NWException "Serial port write error" when the line takes
    // nothing within its time-out, three writes in a row fail, or the port is not open.
    unsigned Write(const char* data, unsigned size);
    std::string BinaryToString(const char* data, unsigned size) const;
    void Execute() override;

    // 0 or below when the device is not open. The machine test reads replies from it directly.
    int GetFileDescriptor() const { return mFileDescriptor; }
    void SetTrace(bool trace) { mTrace = trace; }

private:
    // Milliseconds the line may take nothing before a write gives up.
    int LineTimeoutMs(unsigned bytes) const;
    void LogReceived(const char* data, unsigned size) const;

    std::atomic<int> mFileDescriptor;
    NLogSource mLogSource;
    std::string mDevice;
    NSerialPortSetting mSettings;
    std::shared_ptr<NInputStream> mInputStream;
    std::shared_ptr<NOutputStream> mOutputStream;
    std::atomic<bool> mStopRequest;
    std::atomic<bool> mTrace;
    int mPollPeriodMs;
};
} // namespace NUtils
