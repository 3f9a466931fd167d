#include "NBackup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "NArchiveError.h"
#include "NDoubleParam.h"
#include "NFileReader.h"
#include "NFolder.h"
#include "NLog.h"
#include "NStringParam.h"
#include "NSystemTime.h"

std::string gName;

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

// One file, read and compressed when it is added. The archive then holds each
// file as it was at that moment, and a file moved aside meanwhile (a log past its
// size limit) cannot spoil the whole archive when it is written.
struct Entry
{
    std::string compressed;
    uint64_t size = 0;
    uint32_t crc = 0;
    time_t modified = 0;
    std::size_t position = 0;
    zip_error_t error{};
};

// One deflate stream serves every file: setting a stream up per file costs more
// than compressing a small setup or job file.
class Deflater
{
public:
    Deflater() { mReady = deflateInit2(&mStream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
    ~Deflater()
    {
        if (mReady)
            deflateEnd(&mStream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool Compress(const std::string& data, std::string& compressed)
    {
        if (!mReady || deflateReset(&mStream) != Z_OK)
            return false;
        compressed.resize(deflateBound(&mStream, data.size()));
        mStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        mStream.avail_in = static_cast<uInt>(data.size());
        mStream.next_out = reinterpret_cast<Bytef*>(compressed.data());
        mStream.avail_out = static_cast<uInt>(compressed.size());
        if (deflate(&mStream, Z_FINISH) != Z_STREAM_END)
            return false;
        compressed.resize(compressed.size() - mStream.avail_out);
        return true;
    }

private:
    z_stream mStream{};
    bool mReady;
};

bool ReadWhole(const std::string& path, std::string& data, time_t& modified)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    modified = info.st_mtime;
    data.clear();
    std::vector<char> buffer(1 << 16);
    ssize_t read = 0;
    // To the end, also when a log grows meanwhile.
    while (regular && (read = ::read(fd, buffer.data(), buffer.size())) != 0)
    {
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            break;
        data.append(buffer.data(), static_cast<std::size_t>(read));
    }
    close(fd);
    // Sizes past 32 bits would need the large-archive form.
    return regular && read == 0 && data.size() < UINT32_MAX;
}

// Hands libzip the data compressed already, which it copies as it is.
zip_int64_t ReadEntry(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    Entry* entry = static_cast<Entry*>(state);
    switch (command)
    {
    case ZIP_SOURCE_OPEN:
        entry->position = 0;
        return 0;
    case ZIP_SOURCE_READ:
    {
        const std::size_t count = std::min<std::size_t>(length, entry->compressed.size() - entry->position);
        std::copy_n(entry->compressed.data() + entry->position, count, static_cast<char*>(data));
        entry->position += count;
        return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT:
    {
        zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &entry->error);
        if (stat == nullptr)
            return -1;
        zip_stat_init(stat);
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME;
        stat->size = entry->size;
        stat->comp_size = entry->compressed.size();
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->crc = entry->crc;
        stat->mtime = entry->modified;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&entry->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&entry->error);
        delete entry;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&entry->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Reads and compresses the file into a source for the archive; null when the
// file cannot be read.
zip_source_t* MakeSource(zip_t* archive, const std::string& path, Deflater& deflater)
{
    auto entry = std::make_unique<Entry>();
    std::string data;
    if (!ReadWhole(path, data, entry->modified) || !deflater.Compress(data, entry->compressed))
        return nullptr;
    entry->size = data.size();
    entry->crc = static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    zip_error_init(&entry->error);
    zip_source_t* source = zip_source_function(archive, ReadEntry, entry.get());
    if (source != nullptr)
        entry.release();
    return source;
}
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
    return path + "_" + DateText(*now) + "_" + std::to_string(now->mHour) + "-" + std::to_string(now->mMinute) + "-" +
           std::to_string(now->mSecond) + ".zip";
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
        const std::string message = NArchiveOpenFailure(path, NZipErrorText(code));
        Print("Error: " + message);
        throw std::runtime_error(message);
    }

    const int count = static_cast<int>(mFileList.size());
    NumFilesToZip.SetValue(count);
    Deflater deflater;
    for (int i = 0; i < count; ++i)
    {
        const std::string& file = mFileList[i];
        NumFilesZipped.SetValue(i + 1);
        zip_source_t* source = MakeSource(archive, file, deflater);
        if (source == nullptr || zip_file_add(archive, file.c_str(), source, 0) < 0)
        {
            zip_source_free(source);
            Print("error adding file: " + file);
            Print("Failed to create buffer");
        }
        // Writing the archive at its close is the run's last step: the bar reaches
        // 100 only once the archive is complete.
        if (progress != nullptr)
            progress->SetValue(static_cast<double>(NumFilesZipped.GetValue()) / (count + 1) * 100.0);
    }

    // The archive is written here, through a temporary file that only a complete
    // archive replaces: a failure leaves nothing under the archive's name. libzip
    // finds a missing folder only now, so the error reads as one at opening.
    if (zip_close(archive) != 0)
    {
        const std::string message = NArchiveOpenFailure(path, zip_strerror(archive));
        zip_discard(archive);
        Print("Error: " + message);
        NLog::Log(&gLogSource, NLog::LOG_SYS, NLog::LOG_ERROR, "%s", message.c_str());
        throw std::runtime_error(message);
    }
    if (progress != nullptr)
        progress->SetValue(100.0);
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
                if (file != newest->first && age - newest->second <= 86400 && file.find(today) != std::string::npos)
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
