#pragma once

#include <mutex>
#include <set>
#include <string>

#include "NObserver.h"
#include "NUIStringParam.h"
#include "NUxImage.h"
#include "NUxString.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "Pages_types.h"

class NBlockerCycleStatus;

class PageBirdView_Language : public NUtils::NWLanguageDefinition
{
public:
    PageBirdView_Language();
    void DefineText() override;
};

// The panel page "birdview": the application's name, the cycle state and a picture
// of the machine's state, chosen when the cycle reaches one of its waiting states.
class PageBirdView : public UxPage, public NObserver, public NUtils::NWLanguage
{
public:
    static const char* const kBaseUri;
    static const char* const kIdlePicture;
    static const char* const kFinishedPicture;

    explicit PageBirdView(NBlockerCycleStatus* status);
    ~PageBirdView() override;

    PageBirdView(const PageBirdView&) = delete;
    PageBirdView& operator=(const PageBirdView&) = delete;

    // Runs on the thread that set the cycle state, as a rule the cycle thread: a
    // picture that cannot be read or coded keeps the one shown, is reported once
    // per file and never throws.
    void UpdateObserver(NObservable* subject, void* data) override;

    NUIStringParam AppName;
    NUIStringParam ImageString;

private:
    // Empty for a state that selects no picture.
    std::string PictureFor(const std::string& state) const;
    void ShowPicture(const std::string& path);
    void ReportOnce(const std::string& path, const std::string& reason);

    NBlockerCycleStatus* mStatus;
    NUxString* mNameBinding = nullptr;
    NUxString* mStateBinding = nullptr;
    NUxImage* mImageBinding = nullptr;
    std::mutex mReportedLock;
    std::set<std::string> mReported;
};
