/*
 * Runs a thread that finds the scanner, grabs it and publishes the codes it types. Execute repeats
 * the steps Search, Open and Read; mHasReader says whether a scanner is known and the descriptor
 * in Run whether it is open, and together they choose the next step. Read stays in its loop until
 * a stop, a force init or the loss of the scanner, passing events through HandleEvent to the
 * decoder and finished codes to Publish. Run is a local of Execute and so belongs to the thread
 * alone; the force init command only sets an atomic flag, which the thread serves.
 */
#include "NBarcodeReader.h"

#include <linux/input.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>

#include "NDcsJobFilePath.h"
#include "NLog.h"
#include "NThread.h"
#include "NWClassID.h"

NBarcodeReader_Language::NBarcodeReader_Language() : NWLanguageDefinition("VQX", "NBarcodeReader") {}

void NBarcodeReader_Language::DefineText()
{
    SetText("TITLE", "Barcode reader");
    SetText("REVISION", "Rev.");
    SetText("STX", "Start Of Barcode received");
    SetText("ETX", "End Of Barcode received");
    SetText("KEYBOARD_STR", "Keyboard string:");
    SetText("BARCODE_STR", "Barcode string:");
    SetText("BARCODE_FILTER", "Barcode filter:");
    SetText("HAS_READER", "Connected To Reader");
    SetText("COMMAND_FORCEINIT", "Force Init");
}

namespace
{
// A free function, because the base classes need the text owner while the reader itself is not
// built yet.
const NUtils::NWClassID& Owner()
{
    return NUtils::TextOwner<NBarcodeReader_Language>("VQX", "NBarcodeReader");
}

const char* const kLogSource = "BarcodeReader";
// How udev names the scanner in a device's attribute walk.
const char* const kScannerName = "ATTRS{name}==\"Keyence Keyence Scanner\"";
const int kPassPauseMs = 1000;
const int kSearchWaitSeconds = 30;
const std::uint64_t kRescanPeriodMs = 60000;
// A read waits this long for the scanner before it looks at the flags again; a
// code started and silent for as long has ended.
const int kReadWaitMs = 100;
const int kPauseSliceMs = 50;
const char* const kCleanupDone = "\n\nCleanup Previous Barcode ScannerDone\n\n";
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

void Log(const char* format, ...)
{
    // Longer lines are cut to 1199 characters. The longest code fits: 1023 characters with the
    // text of the rejection message around them make 1064.
    char line[1200];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    // The finished line goes in as an argument, so a percent sign in a scanned code is not read as
    // a format.
    NLog::Log(kLogSource, NLog::LOG_BLOCKLESS, NLog::LOG_DETAIL, "%s", line);
}
} // namespace

NBarcodeReader::NBarcodeReader(std::string revision, std::unique_ptr<NInputDevices> devices)
    : NWLanguage(Owner()), NPart("BARCODE_READER", NUtils::NWStringID(&Owner(), "TITLE"), revision, true),
      NThreadNew("BarcodeReaderThread"), mForceInit(false), mForceInitCommand(nullptr), mDevices(std::move(devices))
{
    mStartReceived.Init(false, "");
    mEndReceived.Init(false, "");
    mHasReader.Init(false, "HasReader");
    mHasReader.SetEnabled(false);
    mBarcode.Init("", "");

    // The status names are the ids that DefineText gives texts to; a renamed id has to change in
    // both places.
    AddStatus("REVISION", &mRevision);
    AddStatus("STX", &mStartReceived);
    AddStatus("ETX", &mEndReceived);
    AddStatus("BARCODE_STR", &mBarcode);
    AddStatus("HAS_READER", &mHasReader);

    mForceInitCommand = new NCommandForceInit(this);
    mForceInitCommand->SetRunEvenIfDone(true);
    AddCommand(mForceInitCommand, true);
}

NBarcodeReader::~NBarcodeReader()
{
    // Members are destroyed after this body, and the thread uses the parameters and mDevices until
    // it has ended.
    StopAndJoin();
}

int NBarcodeReader::GetNumEvents()
{
    return static_cast<int>(mDevices->List().size());
}

void NBarcodeReader::Execute()
{
    Run run;
    while (!mStopThread)
    {
        Pause(kPassPauseMs);
        if (mStopThread)
            break;
        // A failed Open leaves mHasReader true, so the next pass skips the search and tries the
        // same device again after the pause.
        if (!mHasReader.GetValue())
            Search(run);
        // Serves a request that came during the pause or the search; while a scanner is being
        // read, Read serves it itself.
        if (mForceInit)
        {
            if (mHasReader.GetValue())
                Drop(run);
            std::cout << kCleanupDone << std::endl;
            mForceInit = false;
        }
        if (mHasReader.GetValue() && run.mFd < 0)
            Open(run);
        if (run.mFd >= 0)
            Read(run);
    }
    // Whatever ended the loop, the grab is given back here; without an open device this does
    // nothing.
    Close(run);
}

void NBarcodeReader::Pause(int milliseconds) const
{
    // Sleeping in slices lets a stop through after 50 ms at most. The last slice is shortened to
    // fit: 120 ms is slept as 50, 50 and 20.
    for (int slept = 0; slept < milliseconds && !mStopThread; slept += kPauseSliceMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kPauseSliceMs, milliseconds - slept)));
}

void NBarcodeReader::Search(Run& run)
{
    Log("Checking for barcode Reader");
    // Every device that exists is looked at: numbers have gaps once a device
    // in the middle has gone.
    const std::vector<int> devices = mDevices->List();
    const int count = static_cast<int>(devices.size());
    if (count == 0)
        return;
    // Only the console messages depend on this; the devices are looked at either way. A last count
    // of -1 matches no real count and so brings the messages back.
    const bool changed = count != run.mLastDeviceCount;
    if (changed)
        std::cout << "Num input devices changed " << count << std::endl;
    Log("Checking for barcode Reader from %d inputs %d", count, run.mLastDeviceCount);
    for (int number : devices)
    {
        if (mStopThread)
            return;
        if (changed)
            std::cout << "Checking device # for validity " << number << std::endl;
        // A device that cannot be described is passed over, so that it does not keep the search
        // from the ones after it.
        try
        {
            if (mDevices->Describe(number).find(kScannerName) == std::string::npos)
                continue;
        }
        catch (const std::exception& e)
        {
            std::cerr << e.what() << std::endl;
            continue;
        }
        std::cout << "Found keyence scanner " << std::endl;
        Log("Keyence Scanner is device %d", number);
        run.mDeviceNumber = number;
        mHasReader.SetValue(true);
        // HandleEvent later compares the number of devices with this count to notice a change.
        run.mLastDeviceCount = count;
        return;
    }
    // No scanner among the devices: wait about 30 seconds, in steps of one second, before looking
    // again. The force init flag is only read here; Execute clears it after the return.
    for (int second = 0; second < kSearchWaitSeconds; ++second)
    {
        Pause(kPassPauseMs);
        if (mStopThread)
            return;
        if (mForceInit)
        {
            // The next search shows the devices it looks at again.
            run.mLastDeviceCount = -1;
            return;
        }
    }
    run.mLastDeviceCount = count;
}

void NBarcodeReader::Open(Run& run)
{
    const std::string path = mDevices->GetPath(run.mDeviceNumber);
    std::cout << "Opening device " << path << std::endl;
    const int fd = mDevices->Open(run.mDeviceNumber);
    if (fd < 0)
    {
        std::cout << "Error Opening device" << std::endl;
        Log("Error opening BarcodeReader device");
        std::cout << "Grabbing device" << std::endl;
        Log("Error grabbiing device");
        return;
    }
    // Without the grab the key strokes would reach other programs too, so a device that cannot be
    // grabbed is closed again and not read. The descriptor enters Run only after both steps
    // worked.
    if (!mDevices->Grab(fd, true))
    {
        std::cout << "Grabbing device" << std::endl;
        Log("Error grabbiing device");
        close(fd);
        return;
    }
    run.mFd = fd;
}

void NBarcodeReader::Read(Run& run)
{
    const std::uint64_t now = NThread::GetTickMs();
    run.mRescanDeadline = now + kRescanPeriodMs;
    run.mConfiguredAt = now;
    // Keys and bytes left from an earlier connection must not become part of the first code of
    // this one.
    run.mDecoder.Reset();
    run.mPending.clear();
    ShowFraming(run.mDecoder);
    Log("Configured barcode reader, awaiting input");

    char buffer[64 * sizeof(input_event)];
    for (;;)
    {
        // Also the way out after HandleEvent has dropped the scanner: its descriptor is closed by
        // then and must not be polled.
        if (mStopThread || !mHasReader.GetValue())
            return;
        if (mForceInit)
        {
            Drop(run);
            std::cout << kCleanupDone << std::endl;
            mForceInit = false;
            return;
        }
        // The wait is bounded, so that a stop or a force init reaches a reader
        // whose scanner stays silent.
        pollfd device = {run.mFd, POLLIN, 0};
        const int ready = poll(&device, 1, kReadWaitMs);
        // Zero means that the time ran out, a negative result that poll failed, for instance by an
        // interruption; both count as silence.
        if (ready <= 0)
        {
            // For example the start sequence, 1, 2 and then 100 ms of silence gives "12". Keys
            // typed without a start sequence are not ended by silence.
            if (run.mDecoder.IsStartReceived() && !run.mDecoder.IsEndReceived())
            {
                std::cout << "No end of message received, assuming barcode ended" << std::endl;
                if (run.mDecoder.AssumeEnded())
                    Publish(run, run.mDecoder.GetCode());
                ShowFraming(run.mDecoder);
            }
            continue;
        }
        // poll also returns for an error or a hang-up, though only input was asked for, so an
        // unplugged scanner shows up in this read.
        const ssize_t got = read(run.mFd, buffer, sizeof(buffer));
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got <= 0)
        {
            // Unplugged: the device reports an error or the end of its input.
            Log("Barcode reader device %d is gone (%s), searching again", run.mDeviceNumber,
                got < 0 ? std::strerror(errno) : "end of input");
            Drop(run);
            run.mDeviceNumber = 0;
            run.mLastDeviceCount = -1;
            return;
        }
        run.mPending.append(buffer, static_cast<std::size_t>(got));
        std::size_t used = 0;
        // Takes whole events only and keeps the rest for the next read: with events of 24 bytes,
        // 60 bytes give two events and leave 12. The descriptor is checked each time because
        // HandleEvent may drop the scanner, and the events after that are not decoded.
        for (; used + sizeof(input_event) <= run.mPending.size() && run.mFd >= 0; used += sizeof(input_event))
        {
            input_event event;
            // Copied out, since the bytes in the string need not be aligned for an input_event.
            std::memcpy(&event, run.mPending.data() + used, sizeof(event));
            HandleEvent(run, event.type, event.code, event.value);
        }
        run.mPending.erase(0, used);
    }
}

void NBarcodeReader::HandleEvent(Run& run, std::uint16_t type, std::uint16_t code, std::int32_t value)
{
    if (type != EV_KEY)
    {
        // Another scanner, or none: noticed through the number of devices, which
        // is counted again at most once a minute.
        const std::uint64_t now = NThread::GetTickMs();
        if (now > run.mRescanDeadline)
        {
            run.mRescanDeadline = now + kRescanPeriodMs;
            // The comparison is with the count at the time the scanner was found. A difference
            // drops even a scanner that still works, and the search then finds it under its
            // present number.
            if (GetNumEvents() != run.mLastDeviceCount)
            {
                Drop(run);
                run.mDeviceNumber = 0;
                return;
            }
        }
    }
    if (run.mDecoder.AddEvent(type, code, value))
        Publish(run, run.mDecoder.GetCode());
    ShowFraming(run.mDecoder);
}

void NBarcodeReader::Drop(Run& run)
{
    // Clearing the flag is what makes Read return and Execute search again; Close alone leaves it
    // as it was.
    mHasReader.SetValue(false);
    Close(run);
}

void NBarcodeReader::Close(Run& run)
{
    // Makes a second call harmless: the descriptor is set to -1 below, so it is not closed twice,
    // which could hit a number reused by then.
    if (run.mFd < 0)
        return;
    mDevices->Grab(run.mFd, false);
    close(run.mFd);
    run.mFd = -1;
}

void NBarcodeReader::Publish(const Run& run, const std::string& code)
{
    // The production page takes a code for a job number, which names files: a
    // code that could not be one is not passed on.
    if (!NDcsJobFilePath::IsValidName(code))
    {
        Log("Rejected barcode %s: not a valid job number", code.c_str());
        std::cout << "Rejected Barcode = " << code << std::endl;
        return;
    }
    if (code != mBarcode.GetValue())
        mBarcode.SetValue(code);
    else if (run.mConfiguredAt + static_cast<std::uint64_t>(std::max(mRepeatInterval.GetValue(), 0)) * 1000 <=
             NThread::GetTickMs())
        mBarcode.SetValue(code);
    Log("Received barcode %s", code.c_str());
    std::cout << "Received Barcode = " << code << std::endl;
}

void NBarcodeReader::ShowFraming(const NBarcodeDecoder& decoder)
{
    mStartReceived.SetValue(decoder.IsStartReceived());
    mEndReceived.SetValue(decoder.IsEndReceived());
}

// The command keeps a plain pointer and uses it when it runs and when it names its errors, so the
// reader has to outlive it.
NBarcodeReader::NCommandForceInit::NCommandForceInit(NBarcodeReader* reader)
    : NPartCommand(NUtils::NWStringID(&reader->GetOwner(), "COMMAND_FORCEINIT"), reader->GetUID()), mReader(reader)
{
}

void NBarcodeReader::NCommandForceInit::ExecuteCommand()
{
    // Only leaves a request and returns; the device is let go on the reader's own thread, so the
    // descriptor needs no lock. Requests made before the thread gets to the flag count as one.
    mReader->mForceInit = true;
}

void NBarcodeReader::NCommandForceInit::InitIfNeeded() {}

void NBarcodeReader::NCommandForceInit::PostExecution() {}

// Empty, so the command does not look here whether the thread has served the request yet.
void NBarcodeReader::NCommandForceInit::CheckIsDone() {}

void NBarcodeReader::NCommandForceInit::CheckPrecondition() {}

int NBarcodeReader::NCommandForceInit::GetTimeoutValueMS()
{
    return 2000;
}

void NBarcodeReader::NCommandForceInit::ExecuteStop() {}

std::string NBarcodeReader::NCommandForceInit::GetParentPartName()
{
    return "NBarcodeReader";
}

NUtils::NWStringID NBarcodeReader::NCommandForceInit::GetDoError()
{
    return NUtils::NWStringID(&mReader->GetOwner(), "ERR_UNABLE_TO_STOP");
}

NUtils::NWStringID NBarcodeReader::NCommandForceInit::GetTimeoutError()
{
    return NUtils::NWStringID(&mReader->GetOwner(), "ERR_TIMEOUT_STOPPING");
}
