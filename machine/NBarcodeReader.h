#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "NBarcodeDecoder.h"
#include "NInputDevices.h"
#include "NPart.h"
#include "NPartCommand.h"
#include "NThreadNew.h"
#include "NUIBoolParam.h"
#include "NUIIntParam.h"
#include "NUIStringParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

// Texts of the barcode reader.
class NBarcodeReader_Language : public NUtils::NWLanguageDefinition
{
public:
    NBarcodeReader_Language();
    void DefineText() override;
};

// The keyboard-wedge barcode scanner. The reader's thread finds the scanner among
// the input event devices by its name, takes it for exclusive use so that its key
// strokes reach no other program, decodes the codes it types and publishes each
// one that is a valid job number in "Barcode"; the production page observes it.
// A scanner that goes away is searched for again until it comes back.
class NBarcodeReader : public NUtils::NWLanguage, public NPart, public NThreadNew
{
public:
    // The thread starts only with Resume.
    explicit NBarcodeReader(std::string revision,
                            std::unique_ptr<NInputDevices> devices = std::make_unique<NInputDevices>());
    // Stops the thread, which lets the scanner go, before anything else.
    ~NBarcodeReader() override;

    // The number of input event devices.
    int GetNumEvents();
    void Execute() override;

    // Makes the reader let the scanner go and search again.
    class NCommandForceInit : public NPartCommand
    {
    public:
        explicit NCommandForceInit(NBarcodeReader* reader);
        void ExecuteCommand() override;
        void InitIfNeeded() override;
        void PostExecution() override;
        void CheckIsDone() override;
        void CheckPrecondition() override;
        int GetTimeoutValueMS() override;
        void ExecuteStop() override;
        std::string GetParentPartName() override;
        NUtils::NWStringID GetDoError() override;
        NUtils::NWStringID GetTimeoutError() override;

    private:
        NBarcodeReader* mReader;
    };

    NPartCommand* GetForceInitCommand() const { return mForceInitCommand; }

    // The start, respectively the end, of the current code has been seen.
    NUIBoolParam mStartReceived;
    NUIBoolParam mEndReceived;
    // A scanner device has been identified.
    NUIBoolParam mHasReader;
    // The last code received; its observers hear of every code, repeated ones too.
    NUIStringParam mBarcode;
    // Seconds within which a repeated code would not be passed on again.
    NUIIntParam mRepeatInterval;

private:
    // What one run of the thread knows of the scanner.
    struct Run
    {
        int mDeviceNumber = 0;
        int mFd = -1;
        int mLastDeviceCount = 0;
        std::uint64_t mRescanDeadline = 0;
        std::uint64_t mConfiguredAt = 0;
        NBarcodeDecoder mDecoder;
        // Bytes of an input event not yet complete.
        std::string mPending;
    };

    // Sleeps, but returns at once on a stop.
    void Pause(int milliseconds) const;
    void Search(Run& run);
    void Open(Run& run);
    void Read(Run& run);
    void HandleEvent(Run& run, std::uint16_t type, std::uint16_t code, std::int32_t value);
    // Lets the scanner go, so that the search starts again.
    void Drop(Run& run);
    void Close(Run& run);
    void Publish(const Run& run, const std::string& code);
    void ShowFraming(const NBarcodeDecoder& decoder);

    std::atomic<bool> mForceInit;
    NPartCommand* mForceInitCommand;
    std::unique_ptr<NInputDevices> mDevices;
};
