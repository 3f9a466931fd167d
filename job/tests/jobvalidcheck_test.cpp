/*
 * Runs lists of parameter checks under a bit mask and compares the id that is thrown, where an
 * empty id means that nothing was thrown. An entry takes part when its mask shares a bit with the
 * mask of the run, and the first such entry with an invalid parameter decides the id. The owner
 * supplies the class name in front of it, so it has to be set before a run can report.
 */
#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "NIntParam.h"
#include "NJobValidCheck.h"
#include "NWClassID.h"
#include "NWLanguage.h"

using JobTest::ThrownId;
using NJob::NJobValidCheck;

namespace
{

class JobValidCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a.Init(1, 0, 10, "A");
        b.Init(1, 0, 10, "B");
        c.Init(1, 0, 10, "C");
        check.SetOwner(&owner);
        // 48 is 32 + 16, so C shares one bit with A and one with B; the order of adding decides
        // which is reported.
        check.AddCheck(&a, 32, "ERR_A");
        check.AddCheck(&b, 16, "ERR_B");
        check.AddCheck(&c, 48, "ERR_C");
    }

    // -1 is below the lower limit of 0 that SetUp gives.
    static void Invalidate(NIntParam& param) { param.SetValue(-1); }

    NUtils::NWLanguage owner{NUtils::NWClassID("NJob", "CheckOwner")};
    NIntParam a, b, c;
    NJobValidCheck check;
};

TEST_F(JobValidCheckTest, NullOwnerChecksNothing)
{
    Invalidate(a);
    Invalidate(b);
    NJobValidCheck unowned;
    unowned.AddCheck(&a, 0xFFFFFFFFu, "ERR_A");
    EXPECT_EQ(ThrownId([&] { unowned.Run(0xFFFFFFFFu); }), "");
}

TEST_F(JobValidCheckTest, MaskSelectsTheFirstFailingEntry)
{
    struct Case
    {
        bool aValid, bValid, cValid;
        unsigned int mask;
        const char* expected;
    };
    const Case cases[] = {
        {false, false, false, 16, "CheckOwner/ERR_B"}, // A not selected, B first of the rest
        {false, true, true, 16, ""},                   // only A (mask 32) invalid
        {false, true, true, 32, "CheckOwner/ERR_A"},
        {true, true, false, 16, "CheckOwner/ERR_C"}, // 48 shares bit 4
        {false, false, false, 0, ""},                // an empty mask selects nothing
        {false, false, false, 0xFFFFFFFFu, "CheckOwner/ERR_A"},
        {true, true, true, 0xFFFFFFFFu, ""},
    };
    for (const Case& c : cases)
    {
        a.SetValue(c.aValid ? 1 : -1);
        b.SetValue(c.bValid ? 1 : -1);
        // The loop variable hides the fixture's c, hence the explicit this.
        this->c.SetValue(c.cValid ? 1 : -1);
        EXPECT_EQ(ThrownId([&] { check.Run(c.mask); }), c.expected) << "mask " << c.mask;
    }
}

TEST_F(JobValidCheckTest, EntryWithMaskZeroNeverFails)
{
    NIntParam d;
    // D starts at -5, below its minimum, so only its zero mask keeps it from failing.
    d.Init(-5, 0, 10, "D");
    check.AddCheck(&d, 0, "ERR_D");
    for (unsigned int mask : {0u, 1u, 4u, 16u, 0xFFFFFFFFu})
        EXPECT_EQ(ThrownId([&] { check.Run(mask); }), "") << mask;
}

TEST_F(JobValidCheckTest, EntriesCanBeErased)
{
    Invalidate(b);
    // Index 1 is B. Mask 16 still selects C, but C is valid.
    check.mEntries.erase(check.mEntries.begin() + 1);
    EXPECT_EQ(ThrownId([&] { check.Run(16); }), "");
}

} // namespace
