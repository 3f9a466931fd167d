#include "NDynamicSetupFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "NIntParam.h"
#include "NLog.h"
#include "NSetupFileReplace.h"
#include "NWException.h"
#include "XMLNode.h"

#include <pugixml.hpp>

namespace
{
// A file cut short after its first line parses as a declaration with no element: that is
// a malformed file, not one that could not be opened.
bool HoldsOnlyADeclaration(const std::string& path)
{
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_file(path.c_str(), pugi::parse_default | pugi::parse_declaration);
    if (!result && result.status != pugi::status_no_document_element)
        return false;
    bool declaration = false;
    for (pugi::xml_node child = document.first_child(); child; child = child.next_sibling())
    {
        if (child.type() == pugi::node_element)
            return false;
        declaration = declaration || child.type() == pugi::node_declaration;
    }
    return declaration;
}

// ReadElements' list, kept per thread between reads (files are read one after another at
// start-up) rather than grown anew for each. A read nested in another (an observer of a
// parameter reading a file) finds none kept and grows its own. Lists of huge files go.
thread_local std::vector<NDynamicSetupGroup::FileEntry> tKeptEntries;
constexpr std::size_t kMostEntriesKept = 1u << 16;
// The same for the bytes of the files read.
thread_local std::string tKeptBytes;
constexpr std::size_t kMostBytesKept = 1u << 22;

// The whole of a plain file; false when it cannot be read or is no plain file (a
// folder, a device).
bool ReadBytes(const std::string& path, std::string& bytes)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat status
    {
    };
    bool read = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    if (read)
    {
        bytes.resize(static_cast<std::size_t>(status.st_size));
        std::size_t done = 0;
        while (read && done < bytes.size())
        {
            const ssize_t got = ::read(file, bytes.data() + done, bytes.size() - done);
            if (got > 0)
                done += static_cast<std::size_t>(got);
            else
                read = got < 0 && errno == EINTR;
        }
    }
    ::close(file);
    return read;
}

std::string WithoutTmpEnding(std::string path)
{
    const std::size_t tmp = path.find(".tmp.xml");
    if (tmp != std::string::npos)
        path.replace(tmp, std::string::npos, ".xml");
    return path;
}

} // namespace

NDynamicSetupFile_Language::NDynamicSetupFile_Language() : NWLanguageDefinition("NUtils", "NDynamicSetupFile") {}

void NDynamicSetupFile_Language::DefineText()
{
    SetText("ERR_OPEN", "Unable to open setup file <%FILE_NAME%>.");
    SetText("ERR_DATA", "Malformed setup file <%FILE_NAME%>.");
    SetText("ERR_CRC", "Setup file <%FILE_NAME%> is corrupted.");
}

NDynamicSetupFile::NDynamicSetupFile(std::string path, std::string defaultPath)
    : NDynamicSetupGroup("root", 0, std::make_shared<std::recursive_mutex>()),
      NWLanguage(NUtils::NWClassID("NUtils", "NDynamicSetupFile")), mPath(WithoutTmpEnding(std::move(path))),
      mDefaultPath(std::move(defaultPath)), mDefaultLoaded(false), mFileLoaded(false), mLogSource("NSetupFile"),
      mWritePending(false)
{
    NDynamicSetupFile_Language texts;
    texts.LoadText();
}

NDynamicSetupFile::~NDynamicSetupFile() = default;

void NDynamicSetupFile::LoadFile(std::string path, bool asDefault)
{
    const NUtils::NWStringVar fileName("FILE_NAME", path);
    std::vector<FileEntry> entries;
    entries.swap(tKeptEntries);
    entries.clear();
    std::string bytes;
    bytes.swap(tKeptBytes);
    uint32_t sum = 0;
    FileCheck check{};
    // Files the store wrote itself are read straight from their bytes; any other file
    // (and one that could not be read) goes through the XML parser, which keeps the
    // document its entries point into.
    XMLNode document;
    if (!ReadBytes(path, bytes) || !ScanElements(bytes.data(), bytes.size(), MAX_DEPTH, entries, sum, check))
    {
        entries.clear();
        document = XMLNode::openFileHelper(path.c_str());
        if (document.isEmpty())
            throw NUtils::NWException(
                NUtils::NWStringID(&GetOwner(), HoldsOnlyADeclaration(path) ? "ERR_DATA" : "ERR_OPEN"), fileName);
        const XMLNode root = document.getChildNode("root");
        if (root.isEmpty())
            throw NUtils::NWException(NUtils::NWStringID(&GetOwner(), "ERR_DATA"), fileName);
        // One walk checks the depth, sums the checksum and lists what the import reads.
        if (!ReadElements(root, MAX_DEPTH, entries, sum))
        {
            NLog::Log(&mLogSource, NLog::LOG_SYS, NLog::LOG_ERROR, "%s is nested deeper than %u levels.", path.c_str(),
                      MAX_DEPTH);
            throw NUtils::NWException(NUtils::NWStringID(&GetOwner(), "ERR_DATA"), fileName);
        }
        const XMLNode crc = document.getChildNode("crc");
        const char* text = crc.getText();
        check = FileCheck{!crc.isEmpty(), text, text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0u};
    }
    if (check.mPresent && (check.mText == nullptr ||
                           static_cast<uint32_t>(NIntParam::ReadInt(std::string(check.mText, check.mTextSize))) != sum))
        throw NUtils::NWException(NUtils::NWStringID(&GetOwner(), "ERR_CRC"), fileName);
    ImportElements(entries, asDefault);
    if (entries.capacity() <= kMostEntriesKept)
        tKeptEntries.swap(entries);
    if (bytes.capacity() <= kMostBytesKept)
        tKeptBytes.swap(bytes);
}

void NDynamicSetupFile::Load()
{
    std::lock_guard<std::recursive_mutex> lock(*mTreeLock);
    if (!mDefaultPath.empty())
    {
        try
        {
            LoadFile(mDefaultPath, true);
            mDefaultLoaded = true;
            NLog::Log(&mLogSource, NLog::LOG_SYS, NLog::LOG_DEBUG, "Default file loaded: %s", mDefaultPath.c_str());
        }
        catch (...)
        {
            mDefaultLoaded = false;
            NLog::Log(&mLogSource, NLog::LOG_SYS, NLog::LOG_ERROR, "Failed to load default file: %s",
                      mDefaultPath.c_str());
        }
    }
    const std::string copy = mPath + ".tmp";
    mFileLoaded = false;
    // There is rarely a copy: a missing one is passed over without the cost of a failed read.
    std::error_code noCopy;
    if (std::filesystem::exists(copy, noCopy))
    {
        try
        {
            LoadFile(copy, false);
            mFileLoaded = true;
            NLog::Log(&mLogSource, NLog::LOG_SYS, NLog::LOG_DEBUG, "Temporary file loaded: %s", copy.c_str());
            // The copy is complete and newer than the file (a save was cut off before
            // its rename): it takes the file's place rather than being thrown away.
            std::string error;
            if (!NSetupFileReplace::Commit(mPath, error))
                NLog::Log(&mLogSource, NLog::LOG_SYS, NLog::LOG_ERROR, "%s", error.c_str());
        }
        catch (...)
        {
            mFileLoaded = false;
        }
    }
    if (mFileLoaded)
        return;
    try
    {
        LoadFile(mPath, false);
        mFileLoaded = true;
        NLog::Log(&mLogSource, NLog::LOG_SYS, NLog::LOG_DEBUG, "Setup file loaded: %s.", mPath.c_str());
    }
    catch (...)
    {
        mFileLoaded = false;
        NLog::Log(&mLogSource, NLog::LOG_SYS, NLog::LOG_ERROR, "Unable to load setup file: %s.", mPath.c_str());
    }
}

void NDynamicSetupFile::Save(bool onlyIfChanged)
{
    std::lock_guard<std::recursive_mutex> lock(*mTreeLock);
    if (onlyIfChanged && !mWritePending && !HasChanged())
        return;
    UpdateParamGroupStructure(true);
    XMLNode document = XMLNode::createXMLTopNode("xml", true);
    document.addAttribute("version", "1.0");
    XMLNode root = document.addChild("root");
    ExportToXml(root);
    document.addChild("crc").addText(std::to_string(GetCRC(root)).c_str());
    std::string error;
    mWritePending = !NSetupFileReplace::Write(document, mPath, error);
    if (mWritePending)
    {
        NLog::Log(&mLogSource, NLog::LOG_SYS, NLog::LOG_ERROR, "%s; %s kept as it was.", error.c_str(), mPath.c_str());
        return;
    }
    NLog::Log(&mLogSource, NLog::LOG_SYS, NLog::LOG_DEBUG, onlyIfChanged ? "Updated: %s" : "Saved: %s", mPath.c_str());
}

bool NDynamicSetupFile::IsDefaultLoaded() const
{
    return mDefaultLoaded;
}

bool NDynamicSetupFile::IsFileLoaded() const
{
    return mFileLoaded;
}

std::string NDynamicSetupFile::GetPath() const
{
    return mPath;
}

std::string NDynamicSetupFile::GetDefaultPath() const
{
    return mDefaultPath;
}

void NDynamicSetupFile::SetDefaultPath(std::string defaultPath)
{
    mDefaultPath = std::move(defaultPath);
}
