#pragma once

#include <string>

// The texts of archive failures, shared by backup and restore.

// libzip's text for one of its error codes.
std::string NZipErrorText(int code);
// The message of an archive that cannot be opened or written: "Failed to open
// output file", the path directly after it, ": " and the reason.
std::string NArchiveOpenFailure(const std::string& path, const std::string& reason);
