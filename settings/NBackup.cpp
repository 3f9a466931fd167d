#include "NBackup.h"

#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "NDoubleParam.h"
#include "NFileReader.h"
#include "NFolder.h"
#include "NLog.h"
#include "NStringParam.h"
#include "NSystemTime.h"

namespace
{
const NLogSource gLogSource("NBackup");

void Print(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The serial number is typed on the panel: whatever it holds, the archive name
// stays one plain file name inside the chosen folder.
std::string NamePart(const std::string& text)
{
    std::string name = text;
    for (char& c : name)
    {
        if (!IsNameCharacter(c))
            c = '_';
    }
    if (name != text)
        NLog::Log(&gLogSource, NLog::LOG_SYS, NLog::LOG_WARNING,
                  "Serial number holds characters a file name must not; they are written as '_'.");
    return name;
}

std::string ErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string DateText(const NSystemTime& time)
{
    return std::to_string(time.mYear) + "-" + std::to_string(time.mMonth) + "-" + std::to_string(time.mDay);
}

// libzip only checks at opening that the archive does not exist yet and creates
// it when closing, so two backups of one name running at once (cycle and page)
// would both succeed and one would silently replace the other. Names being
// written are therefore claimed for the whole run.
class ArchiveClaim
{
public:
    explicit ArchiveClaim(std::string path) : mPath(std::move(path))
    {
        std::lock_guard<std::mutex> lock(sLock);
        mClaimed = sPaths.insert(mPath).second;
    }
    ~ArchiveClaim()
    {
        if (!mClaimed)
            return;
        std::lock_guard<std::mutex> lock(sLock);
        sPaths.erase(mPath);
    }
    ArchiveClaim(const ArchiveClaim&) = delete;
    ArchiveClaim& operator=(const ArchiveClaim&) = delete;

    bool IsClaimed() const { return mClaimed; }

private:
    static std::mutex sLock;
    static std::set<std::string> sPaths;
    std::string mPath;
    bool mClaimed;
};

std::mutex ArchiveClaim::sLock;
std::set<std::string> ArchiveClaim::sPaths;
} // namespace

NBackup::NBackup(NStringParam* serialNumber) : mSerialNumber(serialNumber)
{
    NumFilesToZip.Init(0, 0, 2147483647, "NumFilesToZip");
    NumFilesZipped.Init(0, 0, 2147483647, "NumFilesZipped");
    NFolder temp("temp");
}

NBackup::~NBackup() = default;

std::string NBackup::GetLastArchive() const
{
    return mLastArchive;
}

std::string NBackup::ArchivePath(const std::string& folder) const
{
    const std::unique_ptr<NSystemTime> now(NSystemTime::GetCurrentTimes());
    std::string path = folder + "VQX";
    if (mSerialNumber != nullptr)
        path += "_" + NamePart(mSerialNumber->GetValue());
    return path + "_" + DateText(*now) + "_" + std::to_string(now->mHour) + "-" + std::to_string(now->mMinute) +
           "-" + std::to_string(now->mSecond) + ".zip";
}

void NBackup::Execute(unsigned int, std::string folder, std::string, NDoubleParam* progress)
{
    NFolder backups("backups");
    mFileList.clear();
    NumFilesToZip.SetValue(0);
    NumFilesZipped.SetValue(0);
    Print("Backup Started");

    const std::string path = ArchivePath(folder);
    Print("Add files to backup " + path);
    Print("Add system files");
    AddFolder("setup", ".xml");
    AddFolder("setup/process", ".xml");
    AddFolder("setup/toolstore", ".xml");
    AddFolder("logs", ".log");
    AddFolder("logs", ".csv");
    AddSubFolder("temp");
    Print("Add job files ");
    AddFolder("jobs", ".job");
    Print("Add frame files ");
    AddFolder("frames", ".frame");

    Print("Creating backup " + path);
    mLastArchive = path;
    WriteArchive(path, progress);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (!NFileReader::FileExists(path.c_str()))
        Print("unable to create backup " + path);
    LimitNumOfBackups();
}

void NBackup::WriteArchive(const std::string& path, NDoubleParam* progress)
{
    Print("zip_open");
    const ArchiveClaim claim(path);
    int code = ZIP_ER_EXISTS;
    zip_t* archive = claim.IsClaimed() ? zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &code) : nullptr;
    if (archive != nullptr)
        code = ZIP_ER_OK;
    Print("zip_open done with code " + std::to_string(code));
    if (archive == nullptr)
    {
        const std::string message = "Failed to open output file" + path + ": " + ErrorText(code);
        Print("Error: " + message);
        throw std::runtime_error(message);
    }

    const int count = static_cast<int>(mFileList.size());
    NumFilesToZip.SetValue(count);
    for (int i = 0; i < count; ++i)
    {
        const std::string& file = mFileList[i];
        NumFilesZipped.SetValue(i + 1);
        zip_source_t* source = zip_source_file(archive, file.c_str(), 0, 0);
        if (source == nullptr || zip_file_add(archive, file.c_str(), source, 0) < 0)
        {
            zip_source_free(source);
            Print("error adding file: " + file);
            Print("Failed to create buffer");
        }
        if (progress != nullptr)
            progress->SetValue(static_cast<double>(NumFilesZipped.GetValue()) / count * 100.0);
    }

    // The archive is written here, through a temporary file that only a complete
    // archive replaces: a failure leaves nothing under the archive's name. libzip
    // finds a missing folder only now, so the error reads as one at opening.
    if (zip_close(archive) != 0)
    {
        const std::string message = "Failed to open output file" + path + ": " + zip_strerror(archive);
        zip_discard(archive);
        Print("Error: " + message);
        NLog::Log(&gLogSource, NLog::LOG_SYS, NLog::LOG_ERROR, "%s", message.c_str());
        throw std::runtime_error(message);
    }
}

void NBackup::AddFolder(std::string folder, std::string pattern)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return;
    NFolder scan(folder);
    try
    {
        scan.ScanForFiles();
    }
    catch (const std::filesystem::filesystem_error&)
    {
        return;
    }
    for (const std::string& file : scan.GetScannedFiles())
    {
        if (pattern == "*" || file.find(pattern) != std::string::npos)
            mFileList.push_back(file);
    }
}

void NBackup::AddSubFolder(std::string folder)
{
    AddFolder(NFolder::AddSlash(folder), "*");
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return;
    NFolder scan(folder);
    try
    {
        scan.ScanForFolders();
    }
    catch (const std::filesystem::filesystem_error&)
    {
        return;
    }
    for (const std::string& sub : scan.GetScannedFolders())
        AddSubFolder(sub);
}

void NBackup::LimitNumOfBackups()
{
    NFolder folder("backups");
    try
    {
        folder.ScanForFiles();
        const std::map<std::string, int64_t>& ages = folder.GetFileAges();
        if (!ages.empty())
        {
            // The map runs in name order, so on equal ages the first name stays.
            auto newest = ages.begin();
            for (auto file = ages.begin(); file != ages.end(); ++file)
            {
                if (file->second < newest->second)
                    newest = file;
            }
            const std::unique_ptr<NSystemTime> now(NSystemTime::GetCurrentTimes());
            const std::string today = DateText(*now);
            std::vector<std::string> sameDay;
            for (const auto& [file, age] : ages)
            {
                if (file != newest->first && age - newest->second <= 86400 &&
                    file.find(today) != std::string::npos)
                    sameDay.push_back(file);
            }
            Print("Found " + std::to_string(sameDay.size()) + " backups within 1 day");
            for (std::size_t i = 0; i + 2 < sameDay.size(); ++i)
            {
                if (std::remove(sameDay[i].c_str()) != 0)
                    NLog::Log(&gLogSource, NLog::LOG_SYS, NLog::LOG_ERROR, "Unable to delete backup %s",
                              sameDay[i].c_str());
            }
        }
        for (folder.ScanForFiles(); folder.GetFileAges().size() >= 20; folder.ScanForFiles())
        {
            const std::map<std::string, int64_t>& all = folder.GetFileAges();
            auto oldest = all.begin();
            for (auto file = all.begin(); file != all.end(); ++file)
            {
                if (file->second > oldest->second)
                    oldest = file;
            }
            // A file that cannot go would be found oldest again and again.
            if (std::remove(oldest->first.c_str()) != 0)
            {
                NLog::Log(&gLogSource, NLog::LOG_SYS, NLog::LOG_ERROR, "Unable to delete backup %s",
                          oldest->first.c_str());
                break;
            }
        }
    }
    catch (const std::filesystem::filesystem_error& error)
    {
        NLog::Log(&gLogSource, NLog::LOG_SYS, NLog::LOG_ERROR, "Unable to prune the backups: %s", error.what());
    }
}
