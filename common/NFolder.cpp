/*
 * Represents one directory, which the constructor normalizes and creates when it is missing. The
 * scans fill the file list, the age map and the folder list, replacing earlier contents, and the
 * plain getters show the state of the last scan. GetFileList, GetNewestFile and
 * CopyToAndReturnList scan again themselves. Copying builds one NFolder per source subfolder and
 * one per target, recurses through them and leaves the actual writing to WriteCopy.
 */
#include "NFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "NDoubleParam.h"
#include "NFileReader.h"
#include "NLog.h"
#include "NPathText.h"

namespace fs = std::filesystem;

namespace
{
// "/media/usb" gives "usb"; a text without a slash is returned unchanged.
std::string AfterLastSlash(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ToLower(std::string text)
{
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whole seconds from `then` to `now`, truncated toward zero (negative for a
// time in the future).
int64_t SecondsBetween(const timespec& then, const timespec& now)
{
    // Both parts are combined before dividing: from 10.9 s to 12.1 s is 1.2 s and gives 1, where
    // subtracting the seconds alone would give 2.
    const int64_t nanoseconds = (static_cast<int64_t>(now.tv_sec) - then.tv_sec) * 1000000000LL +
                                (static_cast<int64_t>(now.tv_nsec) - then.tv_nsec);
    return nanoseconds / 1000000000LL;
}
} // namespace

NFolder::NFolder() : mLogSource("Folder") {}

NFolder::NFolder(std::string path) : mLogSource("Folder")
{
    // Path and name stay empty, and nothing is logged or created.
    if (path.empty())
        return;
    // Slashes are unified before the trailing one is dropped, because the name is later cut at the
    // last '/': "a\b\" becomes "a/b" with the name "b".
    mPath = RemoveSlash(NToForwardSlashes(std::move(path)));

    std::error_code error;
    const fs::file_status status = fs::status(mPath, error);
    if (error || !fs::exists(status))
    {
        NLog::Log(&mLogSource, NLog::LOG_IO, NLog::LOG_INFO, "Cannot access %s", mPath.c_str());
        // Missing parents are created too. A failure throws a filesystem_error, which leaves this
        // constructor.
        CreateFolder(mPath);
    }
    else if (fs::is_directory(status))
    {
        NLog::Log(&mLogSource, NLog::LOG_IO, NLog::LOG_INFO, "%s Is a valid Folder", mPath.c_str());
    }
    else
    {
        NLog::Log(&mLogSource, NLog::LOG_IO, NLog::LOG_INFO, "%s Is not a valid folder", mPath.c_str());
        CreateFolder(mPath);
    }
    mName = AfterLastSlash(mPath);
}

NFolder::~NFolder() = default;

void NFolder::ScanForFiles()
{
    ScanFiles(true);
}

void NFolder::ScanForFolders()
{
    ScanFolders(true);
}

void NFolder::ScanFiles(bool followLinks)
{
    mFileList.clear();
    mFileAges.clear();
    const std::string base = AddSlash(mPath);
    timespec now{};
    // Taken once before the loop so that all ages of a scan refer to the same instant and can be
    // compared.
    clock_gettime(CLOCK_REALTIME, &now);
    // This iterator form throws when the folder cannot be opened; the list and the ages are
    // already empty by then.
    for (const fs::directory_entry& entry : fs::directory_iterator(base))
    {
        const std::string file = base + entry.path().filename().string();
        struct stat info
        {
        };
        // A file removed since the listing is simply not part of this scan.
        if ((followLinks ? stat(file.c_str(), &info) : lstat(file.c_str(), &info)) != 0 || !S_ISREG(info.st_mode))
            continue;
        // List and map are filled together under the same full path; the sort in GetFileList
        // relies on finding each listed file in the map.
        mFileList.push_back(file);
        mFileAges[file] = SecondsBetween(info.st_mtim, now);
    }
}

void NFolder::ScanFolders(bool followLinks)
{
    mFolderList.clear();
    const std::string base = AddSlash(mPath);
    for (const fs::directory_entry& entry : fs::directory_iterator(base))
    {
        std::error_code error;
        // The error code keeps one unreadable entry from ending the scan. symlink_status describes
        // the link itself, so a link to a folder is left out when links are not followed.
        const fs::file_status status = followLinks ? entry.status(error) : entry.symlink_status(error);
        if (!error && fs::is_directory(status))
            mFolderList.push_back(base + entry.path().filename().string());
    }
}

std::vector<std::string> NFolder::GetFileList(bool youngestFirst)
{
    // Without youngestFirst the files keep the order of the directory iterator, which is
    // unspecified.
    ScanForFiles();
    std::vector<std::string> files = mFileList;
    if (youngestFirst)
    {
        std::sort(files.begin(), files.end(), [this](const std::string& a, const std::string& b) {
            const int64_t ageA = mFileAges.at(a);
            const int64_t ageB = mFileAges.at(b);
            // A smaller age means younger. Files of the same whole-second age are ordered by path,
            // which keeps the result repeatable.
            return ageA != ageB ? ageA < ageB : a < b;
        });
    }
    return files;
}

std::string NFolder::GetNewestFile(std::string contains, std::string ending)
{
    ScanForFiles();
    std::string newest;
    int64_t newestAge = 0;
    // The map runs in ascending path order, so on equal ages the first one stays.
    for (const auto& [file, age] : mFileAges)
    {
        if (!contains.empty() && file.find(contains) == std::string::npos)
            continue;
        // The length is tested first because the unsigned subtraction would wrap for a path
        // shorter than the ending.
        if (!ending.empty() &&
            (file.size() < ending.size() || file.compare(file.size() - ending.size(), ending.size(), ending) != 0))
            continue;
        // An empty name, not the age, marks that nothing has matched yet, since 0 and negative
        // ages are real values.
        if (newest.empty() || age < newestAge)
        {
            newest = file;
            newestAge = age;
        }
    }
    return newest;
}

std::string NFolder::GetFileName(unsigned int index) const
{
    // The index refers to the last file scan; at() throws std::out_of_range beyond its end.
    return AfterLastSlash(mFileList.at(index));
}

void NFolder::ClearFolder()
{
    if (mPath.empty())
        return;
    // The path without a trailing slash: should the folder be a link, the link
    // goes, not what it points to.
    std::error_code ignored;
    fs::remove_all(mPath, ignored);
    try
    {
        // Creation can throw; the handler below absorbs that, so a caller is not told whether the
        // folder exists again.
        CreateFolder(mPath);
    }
    catch (const std::exception&)
    {
    }
}

// Copies the subfolders first when recursive, then the files of this folder, and returns the
// source paths of the files written. The filter is looked for in the lower-cased name, so it has
// to be lower case itself: ".txt" takes "A.TXT". A '*' anywhere in it, or an empty filter, lets
// every name through.
std::vector<std::string> NFolder::CopyToAndReturnList(std::string destination, bool recursive, std::string filter,
                                                      NDoubleParam* progress, bool overwrite)
{
    std::vector<std::string> copied;
    // Constructing the target creates the destination folder when it is missing, before any file
    // is written into it.
    const NFolder target(destination);
    const std::string targetBase = AddSlash(target.GetPath());

    // Sticks come from anywhere: links are skipped so that a copy never leaves
    // the two trees, neither reading through them nor writing through them.
    if (recursive)
    {
        ScanFolders(false);
        for (const std::string& folder : mFolderList)
        {
            // A separate object does the scans of the subfolder, so the mFolderList being iterated
            // here is not changed by the recursion.
            NFolder source(folder);
            const std::string targetFolder = targetBase + source.GetName();
            std::error_code error;
            // symlink_status does not follow the last path component. A target that does not exist
            // yet is no link either, and the recursive call creates it.
            if (fs::is_symlink(fs::symlink_status(targetFolder, error)))
            {
                NLog::Log(&mLogSource, NLog::LOG_IO, NLog::LOG_WARNING, "%s is a link, not copied into",
                          targetFolder.c_str());
                continue;
            }
            const std::vector<std::string> below =
                source.CopyToAndReturnList(targetFolder, recursive, filter, progress, overwrite);
            copied.insert(copied.end(), below.begin(), below.end());
        }
    }

    // Scanned after the recursion; links to files are not regular files under lstat and drop out
    // here.
    ScanFiles(false);
    const std::size_t count = mFileList.size();
    const bool everything = filter.find('*') != std::string::npos;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::string& file = mFileList[i];
        // The loop runs only with a count above zero, so the division is defined. Four files
        // report 0, 25, 50 and 75, and each subfolder counts from 0 again.
        if (progress != nullptr)
            progress->SetValue(static_cast<double>(i) / static_cast<double>(count) * 100.0);

        const std::size_t separator = file.find_last_of("/\\");
        // The name keeps its leading slash, so a filter like "/log" matches at the start of a
        // name.
        const std::string name = separator == std::string::npos ? file : file.substr(separator);
        if (!everything && ToLower(name).find(filter) == std::string::npos)
            continue;

        // Binary mode and a whole-file read carry the bytes over unchanged. A file that cannot be
        // opened is logged and the copy goes on with the next.
        NFileReader reader(file, NFileReader::MODE_BINARY);
        if (!reader.Open())
        {
            NLog::Log(&mLogSource, NLog::LOG_IO, NLog::LOG_ERROR, "Cannot read %s: %s", file.c_str(),
                      std::strerror(errno));
            continue;
        }
        if (WriteCopy(targetBase + AfterLastSlash(file), reader.ToString(), overwrite))
            copied.push_back(file);
    }
    return copied;
}

// Opens the target, checks what was opened, writes the whole content and returns true only when
// the close has succeeded as well.
bool NFolder::WriteCopy(const std::string& path, const std::string& content, bool overwrite)
{
    // O_NOFOLLOW refuses a link in the way; O_NONBLOCK keeps a named pipe in the
    // way from blocking the open (it does not affect regular files).
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    // With O_EXCL an existing entry makes the open fail with EEXIST instead of being changed. The
    // process umask narrows the 0666 permissions.
    const int fd = open(path.c_str(), flags, 0666);
    if (fd < 0)
    {
        // Without overwrite an existing target is an expected case, so the file is skipped without
        // a log entry.
        if (!overwrite && errno == EEXIST)
            return false;
        NLog::Log(&mLogSource, NLog::LOG_IO, NLog::LOG_ERROR, "Cannot write %s: %s", path.c_str(),
                  std::strerror(errno));
        return false;
    }
    struct stat info
    {
    };
    // Asked of the descriptor rather than the path, so the answer concerns the very file that is
    // open, even if the path is replaced meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        NLog::Log(&mLogSource, NLog::LOG_IO, NLog::LOG_ERROR, "%s is not a regular file, not copied", path.c_str());
        return false;
    }

    std::size_t written = 0;
    while (written < content.size())
    {
        // write may accept less than it is given: if 4 of 10 bytes are taken, the next round
        // offers the remaining 6 from offset 4.
        const ssize_t result = write(fd, content.data() + written, content.size() - written);
        // A signal interrupted the call before any byte was written, so the same piece is offered
        // again.
        if (result < 0 && errno == EINTR)
            continue;
        // An error or a write of nothing ends the loop; the length comparison below then turns it
        // into a failure.
        if (result <= 0)
            break;
        written += static_cast<std::size_t>(result);
    }
    // A full stick may only tell at close time.
    const bool closed = close(fd) == 0;
    // Empty content skips the loop and succeeds as soon as the close does.
    if (written == content.size() && closed)
        return true;

    std::printf("Unable to write %s\n", path.c_str());
    NLog::Log(&mLogSource, NLog::LOG_IO, NLog::LOG_ERROR, "Unable to write %s", path.c_str());
    // A truncated copy must not pass for a good one later.
    unlink(path.c_str());
    return false;
}

const std::string& NFolder::GetPath() const
{
    return mPath;
}

const std::string& NFolder::GetName() const
{
    return mName;
}

const std::vector<std::string>& NFolder::GetScannedFiles() const
{
    return mFileList;
}

const std::vector<std::string>& NFolder::GetScannedFolders() const
{
    return mFolderList;
}

const std::map<std::string, int64_t>& NFolder::GetFileAges() const
{
    return mFileAges;
}

std::string NFolder::GetCurrentWorkingDirectory()
{
    std::string folder = NToForwardSlashes(fs::current_path().string());
    // The root "/" keeps its slash, as removing it would leave an empty path.
    if (folder.size() > 1)
        folder = RemoveSlash(folder);
    return folder;
}

void NFolder::CreateFolder(std::string path)
{
    // A directory that already exists is no error here, which lets callers skip a check of their
    // own.
    fs::create_directories(NToForwardSlashes(std::move(path)));
}

std::string NFolder::AddSlash(std::string text)
{
    // Text that already ends in '/' is returned as it is, so a file name can be appended without
    // doubling the separator.
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}

std::string NFolder::RemoveSlash(std::string text)
{
    // Takes off a single separator of either kind: "a/b//" becomes "a/b/".
    if (!text.empty() && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return text;
}
