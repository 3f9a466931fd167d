#pragma once

#include <cstdint>
#include <string>

#include "NDcsConnection.h"
#include "NObservable.h"
#include "NThreadNew.h"

// The blocker as the DCS host of one edger or tracer: its thread waits for the
// device's packets and answers initialisation, job requests and trace uploads.
// Job numbers from the device go through the job-file path check; job files are
// replaced whole, so that two devices writing one job never leave a torn file.
class NDcsConnectionToDevice : public NDcsConnection, public NObservable, public NThreadNew
{
public:
    NDcsConnectionToDevice(const NDcsEnvironment& environment, NDcsOptions* options);
    // Ends a wait in progress, then stops and joins the thread before the links go.
    ~NDcsConnectionToDevice() override;

    void UpdateObserver(NObservable* subject, void* data) override;
    void Execute() override;

    // Answers an edger's job request; throws when the packet is none.
    void HandleJobDownloadFromEdger(NDcsPacket* packet);

    int32_t GetDeviceRequestId() const { return mDeviceRequestId; }
    const std::string& GetDeviceType() const { return mDeviceType; }

private:
    void HandleIni(NDcsPacket* packet);
    void HandleTraceUpload(NDcsPacket* packet);
    NUtils::NWException Rejection(const char* id) const;

    int32_t mDeviceRequestId;
    bool mAnswerWithDeviceType;
    std::string mDeviceType;
};
