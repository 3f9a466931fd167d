#pragma once

#include <string>
#include <vector>

// The panel page "backup": backups of the machine's data made, listed, deleted,
// restored and moved between the local disk and a USB stick.
class PageBackupRestore
{
public:
    // Keeps the paths whose file name (the part after the last "/") contains
    // `text` and ends with `suffix`; an empty text or suffix imposes no condition.
    // Only the name counts, so a folder called "VQX" does not make its files valid.
    static void FilterListForValidFiles(std::vector<std::string>& list, const std::string& text,
                                        const std::string& suffix);
};
