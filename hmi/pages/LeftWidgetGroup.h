#pragma once

#include <string>

#include "DataEntry_types.h"
#include "NBoolParam.h"
#include "NObserver.h"
#include "NUxBool.h"

class NBlockerCycleStatus;
class NMachine;
namespace NJob
{
class NLens;
}

// The left column of one eye in the production page's bottom bar: lens type, the
// distances and heights, segment and decentration. It shows the fields that matter
// for the lens type of its eye and for whether the block position is calculated by
// the machine or taken from the lab host, and only while its eye is active.
class LeftWidgetGroup : public UxWidgetGroup, public NObserver
{
public:
    LeftWidgetGroup(NMachine* machine, NBlockerCycleStatus* status, char eye, std::string baseUri);
    ~LeftWidgetGroup() override;

    LeftWidgetGroup(const LeftWidgetGroup&) = delete;
    LeftWidgetGroup& operator=(const LeftWidgetGroup&) = delete;

    void CreateGroup();
    void HideAllFields();
    void ShowFields();
    void ShowSVDeviceFields();
    void ShowSVHostFields();
    void ShowBFDeviceFields();
    void ShowBFHostFields();
    void ShowPRDeviceFields();
    void ShowPRHostFields();
    void UpdateObserver(NObservable* subject, void* data) override;

    NBoolParam Visible;

private:
    NJob::NLens& Lens() const;
    NJob::NLens& ActiveLens() const;
    void ShowDecentration(bool show);
    void DisableBoxValues();
    static void UpdateSegWidth(NJob::NLens& lens);

    NMachine* mMachine;
    NBlockerCycleStatus* mStatus;
    char mEye;
    std::string mBaseUri;
    NUxBool* mVisibleBinding = nullptr;
};
