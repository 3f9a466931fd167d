#pragma once

#include <string>

class XMLNode;

// Replaces a setup file so that a power cut at any moment leaves either the old or
// the new content: the document is written completely to the file's ".tmp" copy,
// checked to read back, flushed to the disk, and only then renamed over the file in
// one step. The old file is never removed first.
class NSetupFileReplace
{
public:
    // Writes the document to path + ".tmp" and commits it. On failure the file at
    // path is untouched, a copy that was not written completely is removed, and
    // error says what failed. A file that already holds the document is left as it
    // is (and a copy beside it removed).
    static bool Write(const XMLNode& document, const std::string& path, std::string& error);
    // Flushes path + ".tmp" to the disk, renames it to path and flushes the folder
    // entry. On failure error says what failed.
    static bool Commit(const std::string& path, std::string& error);
};
