#pragma once

#include <string>

#include "DataEntry_types.h"
#include "NBoolParam.h"
#include "NObserver.h"
#include "NUxBool.h"

class NBlockerCycleStatus;
class NMachine;

// The right column of one eye in the production page's bottom bar: the job's
// protection, the block method, the host-calculation switch and the outline's box
// size and circumference, shown while its eye is active.
class RightWidgetGroup : public UxWidgetGroup, public NObserver
{
public:
    RightWidgetGroup(NMachine* machine, NBlockerCycleStatus* status, char eye, std::string baseUri);
    ~RightWidgetGroup() override;

    RightWidgetGroup(const RightWidgetGroup&) = delete;
    RightWidgetGroup& operator=(const RightWidgetGroup&) = delete;

    void CreateGroup();
    void UpdateObserver(NObservable* subject, void* data) override;

    NBoolParam Visible;

private:
    NMachine* mMachine;
    NBlockerCycleStatus* mStatus;
    char mEye;
    std::string mBaseUri;
    NUxBool* mVisibleBinding = nullptr;
};
