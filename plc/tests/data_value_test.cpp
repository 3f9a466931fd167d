/*
 * Checks the four value types that carry the controller's data: how text from a peer is read, how
 * values are written as text, and when a write counts as a change. Two flags run through the
 * tests. A local write sets one, which SerializeForRemote clears, and a remote store sets the
 * other, which Get clears, so the order of checks in a test matters. The last test runs remote
 * stores on a second thread against the owner's reads and writes.
 */
#include "SyncVariantScope.h"
#include "data/DataValueBoolean.h"
#include "data/DataValueDouble.h"
#include "data/DataValueInteger.h"
#include "data/DataValueString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <thread>

namespace
{

struct TextCase
{
    const char* text;
    bool accepted;
    // A double holds each 32-bit integer exactly, so one field serves both suites.
    double expected; // for the integer cases, a whole number
};

// GoogleTest finds this by argument lookup and uses it in its messages; without it a case would be
// shown as raw bytes.
void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

// Test names made of the case's index and the letters and digits of its text.
std::string CaseName(const ::testing::TestParamInfo<TextCase>& info)
{
    // The index keeps names apart when little of the text survives: the empty text and "-" both
    // contribute nothing. GoogleTest needs unique names without punctuation.
    std::string name = "case" + std::to_string(info.index) + "_";
    // isalnum is undefined for negative values, which a plain char can have, hence the cast.
    for (const char* c = info.param.text; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

class IntegerTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(IntegerTextTest, ReadsLongestDecimalPrefixOrLeavesValueAlone)
{
    const TextCase c = GetParam();
    // Starts at 7, which no accepted case yields, so a value left alone can be told from one that
    // was read.
    DataValueInteger value("count", 7);
    value.DeserializeFromRemote(c.text);
    // Has to come before Get, which clears this flag.
    EXPECT_EQ(value.HasChangeRemotely(), c.accepted);
    EXPECT_EQ(value.Get(), c.accepted ? static_cast<int>(c.expected) : 7);
    EXPECT_FALSE(value.HasChangedLocally());
}

// Reading stops at the first character that does not fit: "42abc" gives 42, and "0x1A" gives 0
// because the x ends the number. Both ends of the 32-bit range are accepted, and anything beyond
// them is rejected, neither wrapped nor cut to the limit.
INSTANTIATE_TEST_SUITE_P(Texts, IntegerTextTest,
                         ::testing::Values(TextCase{"42abc", true, 42}, TextCase{" -12", true, -12},
                                           TextCase{"+5", true, 5}, TextCase{"0x1A", true, 0},
                                           TextCase{"2147483647", true, 2147483647.0},
                                           TextCase{"-2147483648", true, -2147483648.0}, TextCase{"abc", false, 0},
                                           TextCase{"", false, 0}, TextCase{"-", false, 0},
                                           TextCase{"3000000000", false, 0}, TextCase{"-2147483649", false, 0},
                                           TextCase{"99999999999999999999999", false, 0}),
                         CaseName);

class DoubleTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(DoubleTextTest, ReadsCLibrarySyntaxOrLeavesValueAlone)
{
    const TextCase c = GetParam();
    DataValueDouble value("speed", 7.5);
    value.DeserializeFromRemote(c.text);
    EXPECT_EQ(value.HasChangeRemotely(), c.accepted);
    EXPECT_DOUBLE_EQ(value.Get(), c.accepted ? c.expected : 7.5);
}

// A comma ends the number, so "95,5" reads as 95. Results out of range are rejected in both
// directions: 1e999 is too large and 1e-999 too small for a double.
INSTANTIATE_TEST_SUITE_P(Texts, DoubleTextTest,
                         ::testing::Values(TextCase{"1e3", true, 1000}, TextCase{"95,5", true, 95},
                                           TextCase{" -0.25x", true, -0.25}, TextCase{"95.000000", true, 95},
                                           TextCase{"", false, 0}, TextCase{"abc", false, 0},
                                           TextCase{"1e999", false, 0}, TextCase{"1e-999", false, 0}),
                         CaseName);

// Infinity and NaN are stored like other numbers, so code that uses a double from a peer has to
// allow for them.
TEST(DataValueDoubleTest, ReadsInfinityAndNan)
{
    DataValueDouble value("speed", 0);
    value.DeserializeFromRemote("inf");
    EXPECT_TRUE(std::isinf(value.Get()));
    value.DeserializeFromRemote("nan");
    EXPECT_TRUE(std::isnan(value.Get()));
}

TEST(DataValueBooleanTest, OnlyTrueOneAndYesReadAsTrueAndEveryTextCounts)
{
    const struct
    {
        const char* text;
        bool expected;
    } cases[] = {{"true", true}, {"1", true},  {"yes", true},    {"True", false}, {"TRUE", false},
                 {"on", false},  {"0", false}, {"false", false}, {"", false}};
    for (const auto& c : cases)
    {
        // Starts from the opposite of the expected value, so the check fails if the text is
        // ignored. Unlike the numbers, a boolean rejects nothing: an unknown or empty text is
        // stored as false.
        DataValueBoolean value("flag", !c.expected);
        value.DeserializeFromRemote(c.text);
        EXPECT_TRUE(value.HasChangeRemotely()) << c.text;
        EXPECT_EQ(value.Get(), c.expected) << c.text;
    }
}

TEST(DataValueStringTest, StoresAnyTextUnchanged)
{
    DataValueString value("state", "READY");
    // An empty text is a valid value and replaces READY.
    value.DeserializeFromRemote("");
    EXPECT_TRUE(value.HasChangeRemotely());
    EXPECT_EQ(value.Get(), "");
    value.DeserializeFromRemote(" two words\n");
    EXPECT_EQ(value.Get(), " two words\n");
}

TEST(DataValueTest, TextWritten)
{
    EXPECT_EQ(DataValueDouble("d", 95).SerializeForRemote(), "95.000000");
    // Six decimals, rounded: 0.1234567 becomes 0.123457. Anything below half a millionth is
    // written as zero, as the next line shows.
    EXPECT_EQ(DataValueDouble("d", 0.1234567).SerializeForRemote(), "0.123457");
    EXPECT_EQ(DataValueDouble("d", 0.0000001).SerializeForRemote(), "0.000000");
    EXPECT_EQ(DataValueDouble("d", -2.5).SerializeForRemote(), "-2.500000");
    EXPECT_EQ(DataValueDouble("d", 1e20).SerializeForRemote(), "100000000000000000000.000000");
    EXPECT_EQ(DataValueInteger("i", -42).SerializeForRemote(), "-42");
    EXPECT_EQ(DataValueInteger("i", 0).SerializeForRemote(), "0");
    EXPECT_EQ(DataValueBoolean("b", true).SerializeForRemote(), "true");
    EXPECT_EQ(DataValueBoolean("b", false).SerializeForRemote(), "false");
    EXPECT_EQ(DataValueString("s", "a b").SerializeForRemote(), "a b");
}

TEST(DataValueTest, SetMarksLocalChangeUnlessEqualAndNotForced)
{
    DataValueInteger value("count", 3);
    EXPECT_FALSE(value.HasChangedLocally()) << "a fresh value is not published as changed";

    value.Set(3, false);
    EXPECT_FALSE(value.HasChangedLocally());
    value.Set(3, true);
    EXPECT_TRUE(value.HasChangedLocally()) << "a forced write counts even when equal";

    EXPECT_EQ(value.SerializeForRemote(), "3");
    EXPECT_FALSE(value.HasChangedLocally()) << "taking the text form clears the flag";

    value.Set(4, false);
    EXPECT_TRUE(value.HasChangedLocally());
    // Called only to clear the flag, so that the equal write after it starts from a cleared one.
    value.SerializeForRemote();
    value.Set(4, false);
    EXPECT_FALSE(value.HasChangedLocally()) << "an equal write leaves the cleared flag alone";
    EXPECT_EQ(value.Get(), 4);
}

// Both numbers are compared as whole millionths with the rest cut off: 1.0000004 gives 1000000
// like 1.0 and does not count as a change, while 1.000002 does. A change too small for this is not
// marked unless the write is forced.
TEST(DataValueTest, DoubleCountsAsEqualToTheSixthDecimalTruncated)
{
    const struct
    {
        double stored;
        double written;
        bool changes;
    } cases[] = {{1.0, 1.0000004, false}, {1.0, 1.000001, false}, // product just short of 1000001, truncated
                 {1.0, 1.000002, true},   {-1.0, -1.0000004, false}, {0.0, std::nan(""), false}, // NaN counts as 0
                 {1e300, 1e301, false},                                                          // both saturate
                 {-1e300, 1e300, true},   {0.0, 0.000001, true}};
    for (const auto& c : cases)
    {
        DataValueDouble value("speed", c.stored);
        value.Set(c.written, false);
        EXPECT_EQ(value.HasChangedLocally(), c.changes) << c.stored << " <- " << c.written;
    }
}

TEST(DataValueTest, BooleanAndStringEquality)
{
    DataValueBoolean flag("flag", true);
    flag.Set(true, false);
    EXPECT_FALSE(flag.HasChangedLocally());
    flag.Set(false, false);
    EXPECT_TRUE(flag.HasChangedLocally());

    DataValueString state("state", "READY");
    state.Set("READY", false);
    EXPECT_FALSE(state.HasChangedLocally());
    // The trailing space makes it another text, as strings are compared exactly.
    state.Set("READY ", false);
    EXPECT_TRUE(state.HasChangedLocally());
    EXPECT_TRUE(state.EqualTo("READY "));
    EXPECT_FALSE(state.EqualTo("READY"));
}

TEST(DataValueTest, GetClearsRemoteFlagAndTheSameTextSetsItAgain)
{
    DataValueString value("state", "");
    value.DeserializeFromRemote("ON");
    EXPECT_TRUE(value.HasChangeRemotely());
    EXPECT_FALSE(value.HasChangedLocally()) << "a remote store is never published back";
    EXPECT_EQ(value.Get(), "ON");
    EXPECT_FALSE(value.HasChangeRemotely());
    // The same text again still counts as a new message, so a peer can repeat a request that has
    // already been taken.
    value.DeserializeFromRemote("ON");
    EXPECT_TRUE(value.HasChangeRemotely());
}

TEST(DataValueTest, FlagsAndTopicLink)
{
    DataValueInteger value("count", 0);
    EXPECT_EQ(value.GetName(), "count");
    EXPECT_TRUE(value.IsMaster());
    EXPECT_FALSE(value.IsListeningToRemoteChanges());
    EXPECT_FALSE(value.IsConnected());
    EXPECT_FALSE(value.HasTopicLink());

    value.SetNotMaster();
    value.ListenToRemoteChanges(true);
    value.SetIsConnected(true);
    value.SetTopicLink("vqx/other/count");
    EXPECT_FALSE(value.IsMaster());
    EXPECT_TRUE(value.IsListeningToRemoteChanges());
    EXPECT_TRUE(value.IsConnected());
    EXPECT_TRUE(value.HasTopicLink());
    EXPECT_EQ(value.GetTopicLink(), "vqx/other/count");
}

TEST(DataValueTest, ApplicationValuesStartAsFollowers)
{
    // Set before the values are made, since it decides how they start. In the I/O controller's
    // variant a new value is master.
    SyncVariantScope application(SyncVariant::Application);
    EXPECT_FALSE(DataValueBoolean("b", false).IsMaster());
    EXPECT_FALSE(DataValueInteger("i", 0).IsMaster());
    EXPECT_FALSE(DataValueDouble("d", 0).IsMaster());
    EXPECT_FALSE(DataValueString("s", "").IsMaster());
}

TEST(DataValueTest, CopyTakesNameLinkFlagsAndValue)
{
    DataValueString original("state", "READY");
    original.SetTopicLink("vqx/remote/state");
    original.ListenToRemoteChanges(true);
    original.SetNotMaster();
    original.SetIsConnected(true);
    // The local write followed by the remote store leaves both flags set, with the remote text as
    // the value, so the copies have both to show.
    original.Set("EXTENDED", false);
    original.DeserializeFromRemote("RETRACTED");

    DataValueString copy(original);
    DataValueString assigned("other", "x");
    assigned = original;
    for (DataValueString* value : {&copy, &assigned})
    {
        EXPECT_EQ(value->GetName(), "state");
        EXPECT_EQ(value->GetTopicLink(), "vqx/remote/state");
        EXPECT_TRUE(value->IsListeningToRemoteChanges());
        EXPECT_FALSE(value->IsMaster());
        EXPECT_TRUE(value->IsConnected());
        EXPECT_TRUE(value->HasChangedLocally());
        EXPECT_TRUE(value->HasChangeRemotely());
        // Read last, because Get would clear the remote flag checked above.
        EXPECT_EQ(value->Get(), "RETRACTED");
    }
}

TEST(DataValueTest, RejectedTextIsReportedOnceAndValueKept)
{
    // The application's variant reports on standard output, where the test can see it.
    SyncVariantScope application(SyncVariant::Application);
    DataValueInteger value("extendTimeoutMs", 20000);
    ::testing::internal::CaptureStdout();
    // The escape character comes out as a question mark, so a payload cannot send control
    // sequences to the terminal that shows the log.
    value.DeserializeFromRemote("abc\x1b[2J");
    // Empties the C library's buffer, so the message is in the captured output before that is
    // read.
    std::fflush(stdout);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "MQTT - Rejected payload \"abc?[2J\" for extendTimeoutMs\n");
    EXPECT_EQ(value.Get(), 20000);
    EXPECT_FALSE(value.HasChangeRemotely());
}

// The MQTT library's thread stores texts while the owner compares and writes.
// Every comparison must see one whole stored text, never a torn one.
TEST(DataValueTest, ComparisonsAndWritesRaceSafelyWithRemoteStores)
{
    // The texts differ in length and in every character, so a mix of the two matches neither and
    // is counted as a mismatch.
    const std::string a(200, 'a');
    const std::string b(300, 'b');
    DataValueString value("state", a);
    std::atomic<bool> done{false};
    std::thread remote([&] {
        for (int i = 0; i < 200000; ++i)
            value.DeserializeFromRemote(i % 2 ? a : b);
        done = true;
    });
    long mismatches = 0;
    long equalToA = 0;
    while (!done)
    {
        // Counted to show that the comparison did meet the text a while the other thread was
        // storing.
        equalToA += value.EqualTo(a) ? 1 : 0;
        // Writes from this side as well, so stores from both threads meet on the same string.
        value.Set(a, false);
        // Taken as a copy, so both comparisons below look at the same text even if a new one is
        // stored in between.
        const std::string seen = value.Get();
        if (seen != a && seen != b)
            ++mismatches;
    }
    // The thread uses value and done by reference and has to end before they go out of scope.
    remote.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(equalToA, 0);
}

} // namespace
