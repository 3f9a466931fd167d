#pragma once

#include <string>

class NSetupAddress;

// A settings file that cannot be read would otherwise be overwritten with the
// defaults the moment the stores next save, and whatever it still held would be
// lost. Such a file is moved aside to the same path with ".bad" appended (an
// older ".bad" copy is replaced) and the move is logged; the stores then write a
// fresh file.
class NSetupFileCheck
{
public:
    // For files of the periodic store: sets the file aside when it exists but is
    // no XML setup file with a "root" element. True when it was set aside.
    static bool SetAsideIfUnreadable(const std::string& path);
    // For a file whose load has failed: sets it aside when it exists.
    static bool SetAside(const std::string& path);

    // The periodic store's loads, with an unreadable file set aside first.
    static void LoadParamGroup(const std::string& fileName);
    // The same for a group whose file other writers may give names no XML reader
    // takes: mend turns such a text into one that reads and tells whether it changed
    // anything. A mended file is read as mended and written back in the store's form.
    static void LoadParamGroup(const std::string& fileName, bool (*mend)(std::string& text));
    static void Load(NSetupAddress* address);
};
