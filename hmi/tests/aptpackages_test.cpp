// The update page's package list and its version order, from recorded outputs of
// "apt list -a velquo-app".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppPackageVersionInfo.h"
#include "AptPackage.h"

namespace
{
// Joins the four parsed fields with bars, so that a failed comparison prints the whole record and
// shows which field differs.
std::string Fields(const AptPackage& p)
{
    return p.name + "|" + p.suite + "|" + p.version + "|" + p.architecture;
}

// Keeps the order ParseList returns, so comparing with a vector checks the order of the records as
// well as their content.
std::vector<std::string> Records(const std::string& output)
{
    std::vector<std::string> out;
    for (const AptPackage& p : AptPackage::ParseList(output))
        out.push_back(Fields(p));
    return out;
}
} // namespace

TEST(AptPackageList, RecordedOutputsBecomeRecordsInLineOrder)
{
    // The ",now" after the suite and the bracketed state at the line's end must not reach the
    // record, while the "1:" before a version stays in it.
    const std::string several = "Listing... Done\n"
                                "velquo-app/stable,now 1.7.0~alpha.1 arm64 [installed]\n"
                                "velquo-app/stable 1.6.2 arm64\n"
                                "velquo-app/testing 1:1.8.0-2 arm64 [upgradable from: 1.7.0~alpha.1]\n"
                                "\n";
    EXPECT_EQ(Records(several), (std::vector<std::string>{
                                    "velquo-app|stable|1.7.0~alpha.1|arm64",
                                    "velquo-app|stable|1.6.2|arm64",
                                    "velquo-app|testing|1:1.8.0-2|arm64",
                                }));
    // Without a final line break the last line still counts; a trailing break adds nothing.
    EXPECT_EQ(Records("velquo-app/stable 1.6.2 arm64"), (std::vector<std::string>{"velquo-app|stable|1.6.2|arm64"}));
    EXPECT_EQ(Records("velquo-app/stable 1.6.2 arm64\n").size(), 1u);
    // Headings, warnings, name and suite only, empty output: no record.
    EXPECT_TRUE(Records("Listing...\nWARNING: apt does not have a stable CLI interface.\n"
                        "velquo-app/stable\nvelquo-app/stable 1.6.2\n")
                    .empty());
    EXPECT_TRUE(Records("").empty());
}

// Dots divide the positions, and a missing or empty one counts as 0. Letters are dropped, so
// "0~alpha.1" fills two positions, 0 and 1. A colon is dropped too and joins its neighbours: "1:1"
// becomes 11. What follows a hyphen does not count, a fifth number is ignored, and one too large
// for an int becomes 2147483647.
TEST(AppPackageVersion, ParsesFourNumbersIgnoringTags)
{
    struct Case
    {
        const char* text;
        int major, minor, patch, revision;
    } cases[] = {
        {"1.7.0~alpha.1", 1, 7, 0, 1},
        {"1.7.0", 1, 7, 0, 0},
        {"2.0.3-4", 2, 0, 3, 0},
        {"1.10", 1, 10, 0, 0},
        {"abc", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"1..2", 1, 0, 2, 0},
        {"1.2.3.4.5", 1, 2, 3, 4},
        {"v1.x2", 1, 2, 0, 0},
        {"1:1.8.0-2", 11, 8, 0, 0},
        {"99999999999.1", 2147483647, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        const AppPackageVersionInfo v(c.text);
        EXPECT_EQ((std::vector<int>{v.major, v.minor, v.patch, v.revision}),
                  (std::vector<int>{c.major, c.minor, c.patch, c.revision}))
            << c.text;
    }
}

TEST(AppPackageVersion, OrderIsNumericPerPositionAndWordsDoNotCount)
{
    struct Case
    {
        const char* a;
        const char* b;
        // Both flags false means that neither version ranks lower, which is how equality shows
        // through operator< alone.
        bool aLower;
        bool bLower;
    } cases[] = {
        {"1.7.0", "1.7.0~alpha.1", true, false}, // the plain release ranks below the pre-release
        {"1.9.7", "1.10.0", true, false},
        {"1.7.0~alpha.1", "1.7.0~beta.2", true, false},
        {"1.7.0~rc.1", "1.7.0~alpha.1", false, false}, // equal: the words are ignored
        {"1.6.2", "1.7.0~alpha.1", true, false},
        {"2.0.0", "1.99.99.99", false, true},
    };
    for (const Case& c : cases)
    {
        // Each pair is compared both ways, since one false result cannot tell an equal version
        // from a higher one. "1.7.0~rc.1" and "1.7.0~alpha.1" both parse to 1, 7, 0, 1 and give
        // false twice.
        EXPECT_EQ(AppPackageVersionInfo(c.a) < AppPackageVersionInfo(c.b), c.aLower) << c.a << " < " << c.b;
        EXPECT_EQ(AppPackageVersionInfo(c.b) < AppPackageVersionInfo(c.a), c.bLower) << c.b << " < " << c.a;
    }
}
