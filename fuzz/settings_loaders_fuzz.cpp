// A file of the periodic store read into the preference groups, the machine and
// lens-type counters and the user codes: one input tried as each of them.
#include <filesystem>
#include <fstream>

#include "FuzzInput.h"
#include "NBlockingPreferences.h"
#include "NGenericCounterList.h"
#include "NGraphicalPreferences.h"
#include "NJobStoragePreferences.h"
#include "NListItem.h"
#include "NMachineCounters.h"
#include "NSetupAddress.h"
#include "NSetupFileCheck.h"
#include "NSetupSystem.h"
#include "NStringParam.h"
#include "NUIListParam.h"
#include "NUserPreferences.h"

namespace
{
// Owns one registered target for every file the entry point writes. The setup system is handed
// pointers to these members, so the object has to outlive each load.
struct Loaders
{
    // Members are built in the order they are declared, so mLanguage already exists when its
    // address goes to mUser. Moving mLanguage below mUser would hand over a pointer to an unbuilt
    // object.
    Loaders() : mBlocking(nullptr), mJobs(nullptr), mUser(&mLanguage), mCodes("password.xml:/")
    {
        NSetupSystem::mSetupSys.mRootFolder = "setup/";
        mLanguage.SetName("current");
        mLanguage.AddItem(new NListItem("English", "", 0, true, nullptr));
        mLanguage.AddItem(new NListItem("Deutsch", "", 2, true, nullptr));
        // The names given here are the keys for loading later: the entry point has to write and
        // load under exactly the same file names.
        NSetupSystem::AddParamGroup("graphicalpreferences.xml", &mGraphical);
        NSetupSystem::AddParamGroup("blockingpreferences.xml", &mBlocking);
        NSetupSystem::AddParamGroup("jobhistorypreferences.xml", &mJobs);
        NSetupSystem::AddParamGroup("userpreferences.xml", &mUser);
        mMachine.AddCounter("software_start", false, 0);
        mMachine.AddCounter("lenses_blocked", false, 2147483647);
        mLensTypes.AddCounter("SV");
        mTech.Init("x", "TechPassE");
        mAdmin.Init("x", "AdminPassE");
        NSetupSystem::Add(&mCodes, &mTech);
        NSetupSystem::Add(&mCodes, &mAdmin);
    }

    NUIListParam mLanguage;
    NGraphicalPreferences mGraphical;
    NBlockingPreferences mBlocking;
    NJobStoragePreferences mJobs;
    NUserPreferences mUser;
    NMachineCounters mMachine;
    NGenericCounterList mLensTypes;
    NSetupAddress mCodes;
    NStringParam mTech;
    NStringParam mAdmin;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnterScratchFolder();
    std::filesystem::create_directories("setup");
    // Built once and never freed, after the scratch folder and "setup" exist. Registration
    // therefore happens a single time, and nothing here resets the loaded values between inputs.
    static Loaders* loaders = new Loaders();
    const auto write = [data, size](const char* file) {
        std::ofstream(std::string("setup/") + file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    };
    write("graphicalpreferences.xml");
    // Loaded apart from the loop below because only this file passes an element function along
    // with its name.
    NSetupFileCheck::LoadParamGroup("graphicalpreferences.xml", NGraphicalPreferences::NameTimeoutElement);
    for (const char* file : {"blockingpreferences.xml", "jobhistorypreferences.xml", "userpreferences.xml"})
    {
        write(file);
        NSetupFileCheck::LoadParamGroup(file);
    }
    for (NSetupAddress* address : {&loaders->mMachine.mAddress, &loaders->mLensTypes.mAddress, &loaders->mCodes})
    {
        // The file name is taken from the address itself, so the bytes land in the file which the
        // next call reads.
        write(address->GetFileName().c_str());
        NSetupFileCheck::Load(address);
    }
    // As the start-up's message takes them, so that the list does not grow run by run.
    NSetupFileCheck::TakeSetAside();
    return 0;
}
