/*
 * Checks how a group files values and subgroups by name, looks them up, iterates over them and
 * resets their connected flags. The group holds the addresses it is given, so the tests keep the
 * objects on the stack beside it and compare pointers. Values and groups are filed separately,
 * each name once.
 */
#include "data/DataGroup.h"
#include "data/DataValueInteger.h"
#include "data/DataValueString.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

TEST(DataGroupTest, FilesValuesAndGroupsByNameAndReplacesSameName)
{
    DataGroup root("vqx");
    DataGroup logic("logic");
    DataGroup otherLogic("logic");
    DataValueInteger first("count", 1);
    DataValueInteger second("count", 2);

    root.AddGroup(&logic);
    root.AddValue(&first);
    EXPECT_EQ(root.GetName(), "vqx");
    EXPECT_TRUE(root.GroupExist("logic"));
    EXPECT_TRUE(root.ValueExist("count"));
    EXPECT_EQ(root.GetGroup("logic"), &logic);
    EXPECT_EQ(root.GetValue("count"), &first);

    root.AddGroup(&otherLogic);
    root.AddValue(&second);
    EXPECT_EQ(root.GetGroup("logic"), &otherLogic);
    EXPECT_EQ(root.GetValue("count"), &second);
    // The second value took the place of the first under the same name, so one entry remains, not
    // two.
    EXPECT_EQ(std::distance(root.GetDataValueBegin(), root.GetDataValueEnd()), 1);
}

TEST(DataGroupTest, LookupOfUnknownNameGivesNullAndFilesNothing)
{
    // A lookup must not create an empty entry, as operator[] of std::map would; the ranges are
    // therefore checked after the lookups.
    DataGroup root("vqx");
    EXPECT_EQ(root.GetGroup("chuck"), nullptr);
    EXPECT_EQ(root.GetValue("chuck"), nullptr);
    EXPECT_FALSE(root.GroupExist("chuck"));
    EXPECT_FALSE(root.ValueExist("chuck"));
    EXPECT_EQ(root.GetDataGroupBegin(), root.GetDataGroupEnd());
    EXPECT_EQ(root.GetDataValueBegin(), root.GetDataValueEnd());
}

TEST(DataGroupTest, IteratesInByteOrderOfNames)
{
    DataGroup group("runner");
    DataValueString a("currentState", ""), b("_currentState", ""), c("Version", ""), d("SemVersion", "");
    for (DataValue* value : std::vector<DataValue*>{&a, &b, &c, &d})
        group.AddValue(value);
    std::vector<std::string> names;
    for (auto it = group.GetDataValueBegin(); it != group.GetDataValueEnd(); ++it)
        names.push_back(it->first);
    // In byte order capitals come before the underscore, and the underscore before small letters.
    EXPECT_EQ(names, (std::vector<std::string>{"SemVersion", "Version", "_currentState", "currentState"}));
}

TEST(DataGroupTest, ClearIsConnectedReachesEveryLevel)
{
    DataGroup root("vqx"), logic("logic"), chuck("chuck");
    DataValueInteger top("top", 0), middle("middle", 0), deep("deep", 0);
    root.AddValue(&top);
    root.AddGroup(&logic);
    logic.AddValue(&middle);
    logic.AddGroup(&chuck);
    chuck.AddValue(&deep);
    for (DataValue* value : std::vector<DataValue*>{&top, &middle, &deep})
        value->SetIsConnected(true);

    // Called on the root alone, it has to descend through logic to chuck.
    root.ClearIsConnected();
    EXPECT_FALSE(top.IsConnected());
    EXPECT_FALSE(middle.IsConnected());
    EXPECT_FALSE(deep.IsConnected());
}

} // namespace
