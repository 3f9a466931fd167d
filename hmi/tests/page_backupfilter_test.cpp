// Which files count as backups: only the file's own name decides.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageBackupRestore.h"

// Runs path lists through the page's static filter, which edits the list in place, and compares
// the whole result, so the order of the kept paths counts too.
TEST(BackupFileFilter, KeepsOnlyPathsWhoseNameMatches)
{
    std::vector<std::string> list{
        "./backups/VQX_2024.zip",
        "./backups/x_VQX_y.zip",
        "./backups/VQX_old.ZIP",
        "./backups/notes.zip",
        "/media/VQX/notes.zip",
        "/media/stick/VQX_data.zip/",
        "/media/VQX_stick/a.zip",
        "VQX.zip",
        "./backups/VQX_2024.zip.part",
        "",
        ".zip",
        "/media/stick/VQX.zip",
    };
    PageBackupRestore::FilterListForValidFiles(list, "VQX", ".zip");
    // Dropped are, among others, the upper-case suffix, the path ending in a slash and those where
    // only a folder holds VQX.
    const std::vector<std::string> expected{"./backups/VQX_2024.zip", "./backups/x_VQX_y.zip", "VQX.zip",
                                            "/media/stick/VQX.zip"};
    EXPECT_EQ(list, expected);
}

TEST(BackupFileFilter, EmptyTextOrSuffixImposesNoCondition)
{
    const std::vector<std::string> all{"a/VQX.zip", "a/b.txt", "zip", ""};
    struct Case
    {
        std::string text, suffix;
        std::vector<std::string> kept;
    };
    // The suffix longer.zip has ten characters, one more than the longest entry, so nothing may
    // match; zip also keeps the entry equal to it.
    const std::vector<Case> cases{
        {"", "", all},          {"", ".zip", {"a/VQX.zip"}}, {"b", "", {"a/b.txt"}}, {"", "zip", {"a/VQX.zip", "zip"}},
        {"", "longer.zip", {}},
    };
    for (const auto& c : cases)
    {
        // Each case needs a fresh copy, since the filter removes entries from its argument.
        std::vector<std::string> list = all;
        PageBackupRestore::FilterListForValidFiles(list, c.text, c.suffix);
        EXPECT_EQ(list, c.kept) << "text '" << c.text << "' suffix '" << c.suffix << "'";
    }
}
