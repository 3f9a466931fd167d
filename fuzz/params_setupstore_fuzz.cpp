// A file of the periodic setup store, as a stick or an older version may leave it,
// read into registered folders and into a whole-group file, then written and read
// once more.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzInput.h"
#include "NAngle.h"
#include "NAngleParam.h"
#include "NBoolParam.h"
#include "NDoubleParam.h"
#include "NIntParam.h"
#include "NListItem.h"
#include "NLog.h"
#include "NParamGroup.h"
#include "NSetupAddress.h"
#include "NSetupSystem.h"
#include "NStringParam.h"
#include "NUIListParam.h"

namespace
{
// One parameter of each kind, in a group with a same-named child group beside it.
struct Kinds : NUtils::NParamGroup
{
    Kinds(const std::string& name, NUtils::NParamGroup* parent, unsigned index) : NParamGroup(name, parent, index)
    {
        mFlag.Init(true, "Flag");
        mSpeed.Init(50, 0, 100, "Speed");
        mLength.Init(1.5, -10.0, 10.0, "Length");
        mAngle.InitAngle(NAngle(0.5), NAngle(0.0), NAngle(3.0), "Angle");
        mName.Init("first", "Name");
        mChoice.SetName("Choice");
        mChoice.AddItem(new NListItem("one", "", 1, true, nullptr));
        mChoice.AddItem(new NListItem("two", "", 2, true, nullptr));
        for (NParam* param :
             {static_cast<NParam*>(&mFlag), static_cast<NParam*>(&mSpeed), static_cast<NParam*>(&mLength),
              static_cast<NParam*>(&mAngle), static_cast<NParam*>(&mName), static_cast<NParam*>(&mChoice)})
            Add(param);
    }

    NBoolParam mFlag;
    NIntParam mSpeed;
    NDoubleParam mLength;
    NAngleParam mAngle;
    NStringParam mName;
    NUIListParam mChoice;
};

struct Store
{
    Store() : mGroup("group", nullptr, 0), mFirst("Tool", &mGroup, 0), mSecond("Tool", &mGroup, 1)
    {
        NSetupSystem::mSetupSys.mRootFolder = "setup/";
        Register("machine.xml:/", mTop);
        Register("machine.xml:/hardware/", mHardware);
        Register("machine.xml:/hardware/motor", mMotor);
        NSetupSystem::AddParamGroup("group.xml", &mGroup);
    }

    static void Register(const char* address, Kinds& kinds)
    {
        NSetupAddress setupAddress(address);
        for (NParam* param : kinds.mParameters)
            NSetupSystem::Add(&setupAddress, param);
    }

    static void Load(const char* address)
    {
        NSetupAddress setupAddress(address);
        NSetupSystem::Load(&setupAddress);
    }

    Kinds mTop{"top", nullptr, 0};
    Kinds mHardware{"hardware", nullptr, 0};
    Kinds mMotor{"motor", nullptr, 0};
    Kinds mGroup;
    Kinds mFirst;
    Kinds mSecond;
};

void Write(const char* file, const uint8_t* data, size_t size)
{
    std::ofstream(std::string("setup/") + file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NLog::mMinLogLevel = -1;
    EnterScratchFolder();
    std::filesystem::create_directories("setup");
    static Store* store = new Store();
    Write("machine.xml", data, size);
    Write("group.xml", data, size);
    Store::Load("machine.xml:/hardware/");
    Store::Load("machine.xml:/");
    NSetupSystem::LoadParamGroup("group.xml");
    // A save flushes the whole file system: one input in eight is saved and read back.
    if (size % 8 == 0)
    {
        NSetupSystem::Save(false);
        store->mGroup.mChanged = true;
        NSetupSystem::SaveParamGroups();
        Store::Load("machine.xml:/");
        NSetupSystem::LoadParamGroup("group.xml");
    }
    return 0;
}
