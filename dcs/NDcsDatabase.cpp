#include "NDcsDatabase.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "NDcsDBEyeSize.h"
#include "NDcsDBMfr.h"
#include "NDcsDBModel.h"
#include "NDcsLabel.h"
#include "NDcsPacket.h"
#include "NDcsRecord.h"
#include "NFileReader.h"
#include "NLog.h"
#include "NSemaphoreLock.h"
#include "NWClassID.h"
#include "NWException.h"

NDcsDatabase_Language::NDcsDatabase_Language() : NWLanguageDefinition("NDcs", "NDcsDatabase") {}

void NDcsDatabase_Language::DefineText()
{
    SetText("ERR_FRAME_INFO_MISSING", "Frame information required for saving is not available.");
    SetText("ERR_TOO_MANY_FILES", "Too many files are on the disk for the frame / drill database.");
}

namespace
{
std::string WithoutQuotes(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}
} // namespace

NDcsDatabase::NDcsDatabase(const std::string& folder, unsigned fileLimit, std::string extension)
    : NWLanguage(NUtils::NWClassID("NDcs", "NDcsDatabase")), NThread(this, 2, extension.c_str()), mFileLimit(fileLimit),
      mTooManyFiles(false), mLoaded(false), mFolder(folder), mLock("DrillDB", 1, 1), mTerminate(false),
      mExtension(std::move(extension)), mLogSource("NDcsDatabase")
{
    NDcsDatabase_Language texts;
    texts.LoadText();
}

NDcsDatabase::~NDcsDatabase()
{
    Stop();
    DeleteManufacturers();
}

void NDcsDatabase::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mWakeLock);
        mTerminate = true;
    }
    mWake.notify_all();
    if (IsResumed())
    {
        WaitUntilEnded();
    }
}

void NDcsDatabase::DeleteManufacturers()
{
    for (auto entry = mManufacturers.rbegin(); entry != mManufacturers.rend(); ++entry)
        delete *entry;
    mManufacturers.clear();
}

void NDcsDatabase::Execute()
{
    std::unique_lock<std::mutex> wake(mWakeLock);
    while (!mTerminate)
    {
        if (!mLoaded)
        {
            wake.unlock();
            {
                NSemaphoreLock lock(mLock);
                DeleteManufacturers();
                ListManufacturers();
                // Only once the list is whole: a caller that sees the store loaded reads
                // the manufacturers without its lock.
                mLoaded = true;
            }
            wake.lock();
        }
        mWake.wait_for(wake, std::chrono::seconds(1), [this] { return mTerminate.load(); });
    }
}

void NDcsDatabase::ListManufacturers()
{
    mTooManyFiles = false;
    mFolder.ScanForFolders();
    for (const std::string& path : mFolder.GetScannedFolders())
    {
        const std::size_t slash = path.find_last_of("\\/");
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (GetManufacturer(name, false) != nullptr)
            continue;
        // Every manufacturer holds at least one file: more folders than the limit can
        // never all be served.
        if (mManufacturers.size() >= mFileLimit)
        {
            mTooManyFiles = true;
            break;
        }
        GetManufacturer(name, true);
    }
}

NDcsDBMfr* NDcsDatabase::GetManufacturer(std::string name, bool create)
{
    for (NDcsDBMfr* entry : mManufacturers)
    {
        if (NDcsDBMfr::SameName(entry->mName, name))
            return entry;
    }
    if (!create)
        return nullptr;
    mManufacturers.push_back(new NDcsDBMfr(name, NFolder::AddSlash(mFolder.GetPath()) + name));
    return mManufacturers.back();
}

std::string NDcsDatabase::GetDcsRecord(const NDcsPacket& packet, const char* label)
{
    for (std::size_t i = 0; i < packet.GetRecordCount(); ++i)
    {
        const NDcsRecord* record = packet.GetRecord(i);
        if (record->GetLabel() != nullptr && record->GetLabel()->Is(label))
            return record->GetValueCount() > 0 ? record->GetValue(0)->Get() : std::string();
    }
    return "";
}

std::string NDcsDatabase::CopyPath() const
{
    if (mExtension == ".frame")
        return "temp\\LastFrame.frame";
    if (mExtension == ".drill")
        return "temp\\LastDrill.drill";
    return "temp\\LastChemistrie.chem";
}

bool NDcsDatabase::LoadInfo(NDcsPacket* packet, std::set<std::string>& labels)
{
    NSemaphoreLock lock(mLock);
    if (mTooManyFiles)
        throw NUtils::NWException(this, "ERR_TOO_MANY_FILES");
    const std::string manufacturerName = WithoutQuotes(GetDcsRecord(*packet, "FMFR"));
    const std::string modelName = WithoutQuotes(GetDcsRecord(*packet, "FRAM"));
    const std::string eyeSizeName = GetDcsRecord(*packet, "EYESIZ");
    if (manufacturerName.empty() || modelName.empty() || eyeSizeName.empty())
        throw NUtils::NWException(this, "ERR_FRAME_INFO_MISSING");

    NDcsDBEyeSize* eyeSize = FindEyeSize(manufacturerName, modelName, eyeSizeName, false);
    if (eyeSize == nullptr)
        eyeSize = FindEyeSize(manufacturerName, modelName, eyeSizeName, true);
    if (eyeSize == nullptr)
        return false;

    NDcsPacket stored;
    stored.ReadPacket(eyeSize->mFile);
    const bool everyLabel = labels.size() == 1 && *labels.begin() == "*";
    for (std::size_t i = stored.GetRecordCount(); i-- > 0;)
    {
        NDcsRecord* record = stored.GetRecord(i);
        const std::string label = record->GetLabel() != nullptr ? record->GetLabel()->Get() : std::string();
        if ((!everyLabel && labels.count(label) == 0) || !record->HasValue(0))
            stored.RemoveRecord(record);
    }
    if (!everyLabel && stored.GetRecordCount() == 0)
        return false;
    NFolder::CreateFolder("temp");
    stored.WritePacket(CopyPath(), false);

    std::set<std::string> storedLabels;
    for (std::size_t i = 0; i < stored.GetRecordCount(); ++i)
        storedLabels.insert(stored.GetRecord(i)->GetLabel()->Get());
    for (std::size_t i = packet->GetRecordCount(); i-- > 0;)
    {
        NDcsRecord* record = packet->GetRecord(i);
        if (record->GetLabel() != nullptr && storedLabels.count(record->GetLabel()->Get()) > 0)
            packet->RemoveRecord(record);
    }
    for (std::size_t i = 0; i < stored.GetRecordCount(); ++i)
        packet->addRecord(new NDcsRecord(stored.GetRecord(i)->ToString()));
    return true;
}

NDcsDBEyeSize* NDcsDatabase::FindEyeSize(const std::string& manufacturerName, const std::string& modelName,
                                         const std::string& eyeSizeName, bool fresh)
{
    const char* missing = nullptr;
    NDcsDBEyeSize* eyeSize = nullptr;
    if (fresh)
        ListManufacturers();
    NDcsDBMfr* manufacturer = GetManufacturer(manufacturerName, false);
    if (manufacturer == nullptr)
    {
        missing = "no manufacturer folder of that name";
    }
    else
    {
        if (fresh)
            manufacturer->DeleteModels();
        if (manufacturer->mModels.empty())
            manufacturer->CreateModels();
        NDcsDBModel* model = manufacturer->GetModel(modelName, false);
        if (model != nullptr && model->mEyeSizes.empty())
            model->CreateEyeSizes();
        eyeSize = model != nullptr ? model->GetEyeSize(eyeSizeName, false, "") : nullptr;
        if (model == nullptr)
            missing = "no file there holds that model as its FRAM";
        else if (eyeSize == nullptr)
            missing = "no file of that model holds that EYESIZ";
        // The file may have gone since the folder was scanned.
        else if (!NFileReader::FileExists(eyeSize->mFile.c_str()))
            missing = "its file is gone";
    }
    if (missing == nullptr)
        return eyeSize;
    if (fresh)
        NLog::Log(&mLogSource, NLog::LOG_DCS, NLog::LOG_INFO,
                  "Store folder \"%s\" holds nothing for manufacturer \"%s\", model \"%s\", eye size \"%s\": %s",
                  mFolder.GetPath().c_str(), manufacturerName.c_str(), modelName.c_str(), eyeSizeName.c_str(), missing);
    return nullptr;
}

void NDcsDatabase::RebuildTree()
{
    NSemaphoreLock lock(mLock);
    for (NDcsDBMfr* manufacturer : mManufacturers)
    {
        manufacturer->DeleteModels();
        manufacturer->CreateModels();
        for (NDcsDBModel* model : manufacturer->mModels)
            model->CreateEyeSizes();
    }
}
