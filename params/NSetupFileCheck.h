#pragma once

#include <string>
#include <vector>

class NSetupAddress;

// A setup file that cannot be read would otherwise be overwritten with the
// defaults the moment the stores next save, and whatever it still held would be
// lost. Such a file is moved aside to the same path with ".bad" appended (an
// older ".bad" copy is replaced), the move is logged and remembered for the
// start-up's message to the operator; the stores then write a fresh file. Every
// load of a setup file of the periodic store goes through here.
class NSetupFileCheck
{
public:
    // For a file of the periodic store: sets the file aside when it exists but is no
    // regular file (never opened then, so that a FIFO in its place cannot hold the
    // start-up), cannot be opened, or is no XML setup file with a "root" element.
    // True when it was set aside. The store writes a file's ".tmp" copy completely
    // before it renames it over the file, so a whole copy beside a file set aside
    // holds the last settings written: it takes the file's place, and the file counts
    // as set aside only in the log.
    static bool SetAsideIfUnreadable(const std::string& path);
    // For a file whose load has failed for the reason given: sets it aside when it
    // exists.
    static bool SetAside(const std::string& path, const std::string& reason);

    // The periodic store's loads, with an unreadable file set aside first.
    static void LoadParamGroup(const std::string& fileName);
    // The same for a group whose file other writers may give names no XML reader
    // takes: mend turns such a text into one that reads and tells whether it changed
    // anything. A mended file is read as mended and written back in the store's form.
    static void LoadParamGroup(const std::string& fileName, bool (*mend)(std::string& text));
    static void Load(NSetupAddress* address);

    // The paths set aside, with no copy taking their place, since the last call, in
    // the order they were set aside.
    static std::vector<std::string> TakeSetAside();
};
