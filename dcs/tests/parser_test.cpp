/*
 * Checks the fixed tables used to interpret labels: the map from label to code, the cleaning of
 * text for file names, and the trace labels that belong to a format record. The lookups are
 * case-sensitive, so callers must pass labels already in upper case.
 */
#include <string>

#include <gtest/gtest.h>

#include "NDcsPacket.h"
#include "NDcsParser.h"
#include "NStringParam.h"

TEST(LabelMapTest, HoldsTheKnownLabelsWithTheirCodes)
{
    NDcsPacket packet;
    const auto& map = packet.GetLabelMap();
    // The exact size makes an added or lost label fail the test even when it is not in the sample
    // below.
    EXPECT_EQ(map.size(), 111u);
    // Several labels can share a code, as FCRV and _KVZ_BACK_SB_TOOL do with 4, so a code does not
    // lead back to a single label.
    const struct
    {
        const char* label;
        unsigned int code;
    } cases[] = {
        {"JOB", 7},      {"STATUS", 19},   {"EYESIZ", 0},  {"LMATID", 1},  {"DBL", 2},
        {"HBOX", 3},     {"FCRV", 4},      {"ADD1", 5},    {"LNAM", 9},    {"_KVZ_GRVA", 10},
        {"_SHLFP", 11},  {"LTYP", 12},     {"_BEVEL", 13}, {"DRILLE", 14}, {"DRILLS", 15},
        {"_LBEVEL", 16}, {"_SHLFFMT", 17}, {"TIND", 18},   {"_SHLFH", 20}, {"_KVZ_BACK_SB_TOOL", 4},
    };
    for (const auto& c : cases)
    {
        const auto found = map.find(c.label);
        ASSERT_NE(found, map.end()) << c.label;
        EXPECT_EQ(found->second, c.code) << c.label;
    }
    for (const char* absent : {"job", "SWIDTH", "ADD2", "R", "CRC"})
        EXPECT_EQ(map.count(absent), 0u) << absent;
    // Codes 6 and 8 belong to no label.
    for (const auto& entry : map)
        EXPECT_TRUE(entry.second <= 20 && entry.second != 6 && entry.second != 8) << entry.first;
}

TEST(LabelMapTest, RemoveSpecialCharactersLeavesFileNameSafeText)
{
    NDcsPacket packet;
    NStringParam name;
    name.Init("AB/CD:E", "Model");
    // The parameter is changed in place. The characters are taken out and not replaced, so
    // "AB/CD:E" closes up to "ABCDE".
    packet.RemoveSpecialCharacters(&name);
    EXPECT_EQ(name.GetValue(), "ABCDE");
    name.SetValue("a\\b*c?d\"e<f>g|h");
    packet.RemoveSpecialCharacters(&name);
    EXPECT_EQ(name.GetValue(), "abcdefgh");
    name.SetValue("AB-CD.E");
    packet.RemoveSpecialCharacters(&name);
    EXPECT_EQ(name.GetValue(), "AB-CD.E");
}

TEST(LabelMapTest, TraceLabelsFollowTheFormatRecord)
{
    std::string radius = "x";
    std::string angle = "y";
    EXPECT_TRUE(NDcsParser::GetTraceLabels("SHLFFMT", &radius, &angle));
    EXPECT_EQ(radius + "/" + angle, "S/SA");
    // A leading underscore of the format label carries over to both trace labels.
    EXPECT_TRUE(NDcsParser::GetTraceLabels("_SHLFFMT", &radius, &angle));
    EXPECT_EQ(radius + "/" + angle, "_S/_SA");
    EXPECT_TRUE(NDcsParser::GetTraceLabels("TRCFMT", &radius, &angle));
    EXPECT_EQ(radius + "/" + angle, "R/A");
    // An unknown label returns false and leaves both outputs alone, so they still hold R and A
    // from the call before.
    EXPECT_FALSE(NDcsParser::GetTraceLabels("trcfmt", &radius, &angle));
    EXPECT_EQ(radius + "/" + angle, "R/A");
}
