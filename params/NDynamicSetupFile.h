#pragma once

#include <string>

#include "NDynamicSetupGroup.h"
#include "NLogSource.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

// Texts of the checksummed setup file.
class NDynamicSetupFile_Language : public NUtils::NWLanguageDefinition
{
public:
    NDynamicSetupFile_Language();
    void DefineText() override;
};

// One file of the checksummed setup store; this object is its root group "root".
// On disk the declaration "xml" holds two top-level elements: "root" with the
// tree, then "crc" with the weighted checksum of "root" in decimal. A factory
// default file may stand beside it. A save replaces the file through its ".tmp"
// copy, which a load prefers while it passes its check.
class NDynamicSetupFile : public NDynamicSetupGroup, public NUtils::NWLanguage
{
public:
    // Deepest nesting of elements below "root" that a file may have: far above any
    // real file, and low enough that reading and checking it cannot exhaust the stack.
    static constexpr unsigned MAX_DEPTH = 256;

    // A path containing ".tmp.xml" is used with everything from there on replaced
    // by ".xml". An empty default path means there is no factory file.
    NDynamicSetupFile(std::string path, std::string defaultPath);
    ~NDynamicSetupFile() override;

    // Reads the default file (as values and defaults), then the ".tmp" copy or else
    // the file (as values). Never throws; the outcome is in the two flags and the log.
    void Load();
    // Reads one file into the tree. Throws NUtils::NWException "ERR_OPEN" (missing,
    // unparsable or without declaration), "ERR_DATA" (no "root", or nested deeper
    // than MAX_DEPTH) or "ERR_CRC"
    // (checksum mismatch) with FILE_NAME = path; nothing is imported then.
    void LoadFile(std::string path, bool asDefault);
    // Writes the file; with onlyIfChanged only when an item changed (or the last
    // write failed). The tree is brought in line with its parameter groups first.
    void Save(bool onlyIfChanged);

    // The last Load read the default file.
    bool IsDefaultLoaded() const;
    // The last Load read the ".tmp" copy or the file.
    bool IsFileLoaded() const;
    std::string GetPath() const;
    std::string GetDefaultPath() const;
    void SetDefaultPath(std::string defaultPath);

private:
    std::string mPath;
    std::string mDefaultPath;
    bool mDefaultLoaded;
    bool mFileLoaded;
    NLogSource mLogSource;
    // The last write failed after the changed flags were cleared.
    bool mWritePending;
};
