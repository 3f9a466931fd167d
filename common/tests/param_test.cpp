/*
 * Pins down what the parameter kinds share and where they differ: value, default, range, the
 * empty, valid and set flags, text form, notification and the link to a partner. Most tests bring
 * a parameter to a known state with Init, attach a counting observer, do one operation and check
 * value, flags and count. An observer attached before Init counts its notification too, so many
 * tests attach it afterwards or reset it. Link tests look at the partner as well, since stores
 * pass to it while sharing is on. The last two tests store, read, copy and switch links on two
 * threads.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "NAngle.h"
#include "NAngleParam.h"
#include "NBoolParam.h"
#include "NDoubleParam.h"
#include "NIntParam.h"
#include "NListParam.h"
#include "NPoint3D.h"
#include "NStringParam.h"
#include "ParamTestObserver.h"

namespace
{
constexpr double PI = 3.141592653589793;

struct NewParamCase
{
    const char* kind;
    std::function<std::unique_ptr<NParam>()> make;
    int type;
    bool empty;
    bool valid;
};
} // namespace

TEST(ParamTest, NewParametersCarryTheirKindsStartState)
{
    // A new bool counts as filled and valid; the other kinds start empty and invalid until a value
    // is stored.
    const NewParamCase cases[] = {
        {"bool", [] { return std::make_unique<NBoolParam>(); }, 0, false, true},
        {"int", [] { return std::make_unique<NIntParam>(); }, 1, true, false},
        {"double", [] { return std::make_unique<NDoubleParam>(); }, 2, true, false},
        {"string", [] { return std::make_unique<NStringParam>(); }, 3, true, false},
        {"list", [] { return std::make_unique<NListParam>(); }, 4, true, false},
        {"angle", [] { return std::make_unique<NAngleParam>(); }, 5, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<NParam> param = c.make();
        EXPECT_EQ(param->GetName(), "(none)");
        EXPECT_EQ(param->GetType(), c.type);
        EXPECT_EQ(param->IsEmpty(), c.empty);
        EXPECT_EQ(param->IsValid(), c.valid);
        EXPECT_FALSE(param->IsSet());
        EXPECT_EQ(param->GetPartner(), nullptr);
        EXPECT_FALSE(param->IsLinkEnabled());
    }
}

// ---- integer ----

TEST(IntParamTest, NewParameterReadsAsItsDefault)
{
    NIntParam p;
    // The smallest int, written as a difference because 2147483648 does not fit an int before the
    // minus is applied.
    EXPECT_EQ(p.GetValue(), -2147483647 - 1);
    EXPECT_EQ(p.ToString(), "?");
    EXPECT_TRUE(p.IsSetToDefault());
}

TEST(IntParamTest, InitThenOutOfRangeValue)
{
    NIntParam p;
    ParamTestObserver observer;
    p.AddObserver(&observer);
    p.Init(5, 0, 10, "N");
    EXPECT_EQ(p.GetName(), "N");
    EXPECT_EQ(p.GetValue(), 5);
    EXPECT_EQ(p.GetDefaultValue(), 5);
    EXPECT_TRUE(p.IsValid());
    EXPECT_FALSE(p.IsEmpty());
    EXPECT_TRUE(p.IsSet());
    EXPECT_EQ(observer.Count(), 1);

    // 11 is above the maximum of 10: the text becomes "?", GetValue returns the default 5, and
    // observers are still told.
    p.SetValueAsString("11", false, nullptr, true);
    EXPECT_FALSE(p.IsValid());
    EXPECT_EQ(p.ToString(), "?");
    EXPECT_EQ(p.GetValue(), 5);
    EXPECT_TRUE(p.IsSetToDefault());
    EXPECT_EQ(observer.Count(), 2);

    p.ResetToDefault();
    EXPECT_TRUE(p.IsValid());
    EXPECT_EQ(p.ToString(), "5");
}

TEST(IntParamTest, InitRevalidatesTheCurrentValueSilently)
{
    NIntParam p;
    p.Init(50, 0, 100, "N");
    ParamTestObserver observer;
    p.AddObserver(&observer);
    // The value stays 50, so nobody is told, but against the new maximum of 10 it is invalid.
    p.Init(50, 0, 10, "N");
    EXPECT_FALSE(p.IsValid());
    EXPECT_EQ(observer.Count(), 0);
}

TEST(IntParamTest, ReadsTheIntegerTextForm)
{
    // The number is read with 64 bits, up to the first character that does not fit, and cut to its
    // low 32 bits: 4294967297 is 2^32 + 1 and gives 1. Text held at the upper limit, 2^63 - 1, has
    // its 32 low bits set and gives -1; at the lower limit, -2^63, they are clear and give 0.
    const struct
    {
        const char* text;
        int value;
    } cases[] = {
        {"7abc", 7},
        {"abc", 0},
        {"", 0},
        {"  -12", -12},
        {"+3", 3},
        {"4294967297", 1},
        {"-2147483648", -2147483647 - 1},
        {"-", 0},
        {"+-1", 0},
        {"-0", 0},
        {"123456789012345678", -1506741426},
        {"-123456789012345678x", 1506741426},
        // 19 digits and more: the 64-bit reading is exact up to its limit, then held there.
        {"1234567890123456789", 2112454933},
        {"99999999999999999999", -1},
        {"-99999999999999999999", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Without Init the range is the full int range, so even -2147483648 has to print as a
        // number and not as "?".
        NIntParam p;
        p.SetValueAsString(c.text, false, nullptr, true);
        EXPECT_EQ(p.ToString(), std::to_string(c.value));
        NIntParam viaStatic;
        NParam::StaticSetValueAsString(&viaStatic, c.text);
        EXPECT_EQ(viaStatic.ToString(), p.ToString());
        NParam::StaticSetDefaultValueAsString(&viaStatic, c.text);
        EXPECT_EQ(viaStatic.GetDefaultToString(), std::to_string(c.value));
    }
}

TEST(IntParamTest, SameValueRaisesTheSetFlagWithoutNotifying)
{
    NIntParam p;
    p.Init(3, 0, 10, "N");
    p.ClearSetFlag();
    ParamTestObserver observer;
    p.AddObserver(&observer);
    p.SetValue(3);
    EXPECT_TRUE(p.IsSet());
    EXPECT_EQ(observer.Count(), 0);
}

// A store of the value a parameter already holds still restores every flag that
// another setter changed since, and still reaches a sharing partner.
TEST(IntParamTest, StoringTheHeldValueRestoresItsFlags)
{
    const struct
    {
        const char* change;
        std::function<void(NIntParam&)> apply;
    } cases[] = {
        {"nothing", [](NIntParam&) {}},
        {"set flag cleared", [](NIntParam& p) { p.ClearSetFlag(); }},
        {"emptied", [](NIntParam& p) { p.SetEmpty(true); }},
        {"marked invalid", [](NIntParam& p) { p.SetValid(false); }},
        {"stored flags", [](NIntParam& p) { p.SetStoredFlags(true, false); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        NIntParam p;
        NIntParam partner;
        p.Init(3, 0, 10, "N");
        // Starts at 5, so that reading 3 from it later proves a value came over the link.
        partner.Init(5, 0, 10, "M");
        p.LinkWith(&partner, false);
        p.EnableLink(true);
        c.apply(p);
        // The number is the same as before: a shortcut that compared numbers alone would leave the
        // flags as the row set them.
        p.SetValue(3);
        EXPECT_TRUE(p.IsSet());
        EXPECT_FALSE(p.IsEmpty());
        EXPECT_TRUE(p.IsValid());
        EXPECT_EQ(p.ToString(), "3");
        EXPECT_EQ(partner.ToString(), "3");
    }
}

TEST(IntParamTest, SilentStoreStillValidatesAndReachesThePartner)
{
    NIntParam p;
    NIntParam partner;
    p.Init(3, 0, 10, "N");
    partner.Init(3, 0, 10, "M");
    p.LinkWith(&partner, true);
    ParamTestObserver observer;
    p.AddObserver(&observer);
    p.SetValueWithoutNotify(7);
    EXPECT_TRUE(p.IsSet());
    EXPECT_EQ(partner.ToString(), "7");
    // 12 is above the maximum, so the silent store has to mark the value invalid without telling
    // the observer.
    p.SetValueWithoutNotify(12);
    EXPECT_FALSE(p.IsValid());
    EXPECT_EQ(observer.Count(), 0);
}

TEST(IntParamTest, StaticLimitSettersNeitherRevalidateNorNotify)
{
    NIntParam p;
    p.Init(5, 0, 10, "N");
    ParamTestObserver observer;
    p.AddObserver(&observer);
    // The new maximum 3 lies below the held 5, but the value stays valid: the range is checked
    // when a value is stored or Init runs, not here.
    NIntParam::StaticSetMaxValue(&p, "3");
    NIntParam::StaticSetMinValue(&p, "-4x");
    EXPECT_EQ(p.GetMaxValue(), 3);
    EXPECT_EQ(p.GetMinValue(), -4);
    EXPECT_TRUE(p.IsValid());
    EXPECT_EQ(observer.Count(), 0);
}

TEST(IntParamTest, AssignmentCopiesStateKeepsNameAndAlwaysNotifies)
{
    NIntParam source;
    source.Init(4, 0, 9, "Source");
    NIntParam target;
    target.Init(4, 0, 9, "Target");
    ParamTestObserver observer;
    target.AddObserver(&observer);
    // Both sides already agree, yet assignment tells observers, unlike SetValue with the held
    // value.
    target = source;
    EXPECT_EQ(observer.Count(), 1);
    EXPECT_EQ(target.GetName(), "Target");

    source.Init(7, 1, 8, "Source");
    target = source;
    EXPECT_EQ(target.GetValue(), 7);
    EXPECT_EQ(target.GetMinValue(), 1);
    EXPECT_EQ(target.GetMaxValue(), 8);
    EXPECT_EQ(target.GetDefaultValue(), 7);
    EXPECT_EQ(observer.Count(), 2);
}

// ---- double ----

TEST(DoubleParamTest, MovesUpToOneMillionthAreNoChange)
{
    NDoubleParam p;
    NDoubleParam partner;
    p.Init(1.0, 0.0, 10.0, "D");
    partner.Init(1.0, 0.0, 10.0, "P");
    p.LinkWith(&partner, true);
    ParamTestObserver observer;
    p.AddObserver(&observer);

    // A move of 0.0000005 is stored and passed on, but is too small to be announced.
    p.SetValue(1.0000005);
    EXPECT_EQ(p.GetValue(), 1.0000005);
    EXPECT_EQ(partner.GetValue(), 1.0000005);
    EXPECT_EQ(observer.Count(), 0);

    // Measured from the value held now, 1.0000005, the step is 0.0000015 and so a change.
    p.SetValue(1.000002);
    EXPECT_EQ(observer.Count(), 1);

    // From zero the step is exactly 1e-6, the largest that is no change; from 1.0 rounding would
    // blur it.
    p.SetValue(0.0);
    observer.Reset();
    p.SetValue(1e-6);
    EXPECT_EQ(observer.Count(), 0);
}

TEST(DoubleParamTest, NegativeZeroIsStoredOverZeroWithoutNotifying)
{
    NDoubleParam p;
    p.Init(0.0, -1.0, 1.0, "D");
    ParamTestObserver observer;
    p.AddObserver(&observer);
    p.SetValue(-0.0);
    // -0.0 equals 0.0 in a comparison, so the sign bit is what shows that it was stored.
    EXPECT_TRUE(std::signbit(p.GetRawValue()));
    EXPECT_EQ(observer.Count(), 0);
}

TEST(DoubleParamTest, OutOfRangeValueIsKeptAndShown)
{
    NDoubleParam p;
    p.Init(20.0, 0.0, 100.0, "D");
    // 150 is kept: GetRawValue and the text show it, while GetValue returns the default 20. An
    // invalid integer prints "?" instead.
    p.SetValue(150.0);
    EXPECT_FALSE(p.IsValid());
    EXPECT_EQ(p.ToString(), "150.000000");
    EXPECT_EQ(p.GetValue(), 20.0);
    EXPECT_EQ(p.GetRawValue(), 150.0);
    EXPECT_EQ(p.GetDefaultToString(), "20.000000");
}

TEST(DoubleParamTest, NaNIsInvalidAndLeavingItIsAChange)
{
    NDoubleParam p;
    p.Init(1.0, 0.0, 10.0, "D");
    ParamTestObserver observer;
    p.AddObserver(&observer);
    // NaN compares as neither below the minimum nor above the maximum, yet it must not pass for a
    // value inside the range.
    p.SetValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(p.IsValid());
    EXPECT_EQ(observer.Count(), 1);
    // The distance from NaN is NaN, which does not compare as above one millionth, yet this step
    // has to count as a change.
    p.SetValue(2.0);
    EXPECT_TRUE(p.IsValid());
    EXPECT_EQ(observer.Count(), 2);
}

TEST(DoubleParamTest, NotifyFlagAndOriginAreHonoured)
{
    NDoubleParam p;
    p.Init(1.0, 0.0, 10.0, "D");
    ParamTestObserver observer;
    p.AddObserver(&observer);
    int origin = 0;
    // The last false holds the notification back. The change mark and its origin stay, so
    // NotifyObservers can deliver it later.
    p.SetThisValue(2.0, false, &origin, false);
    EXPECT_EQ(observer.Count(), 0);
    EXPECT_TRUE(p.HasChanged());
    EXPECT_EQ(p.GetChangeOrigin(), &origin);
    p.NotifyObservers();
    EXPECT_EQ(observer.Count(), 1);
}

TEST(DoubleParamTest, ResetToDefaultLeavesThePartnerButIntegerResetReachesIt)
{
    NDoubleParam d;
    NDoubleParam dPartner;
    d.Init(1.0, 0.0, 10.0, "D");
    dPartner.Init(1.0, 0.0, 10.0, "D");
    d.LinkWith(&dPartner, true);
    d.SetValue(5.0);
    // Resets this side alone: the partner keeps the 5 that SetValue had passed to it.
    d.ResetToDefault();
    EXPECT_EQ(d.GetValue(), 1.0);
    EXPECT_EQ(dPartner.GetValue(), 5.0);

    NIntParam i;
    NIntParam iPartner;
    i.Init(1, 0, 10, "I");
    iPartner.Init(1, 0, 10, "I");
    i.LinkWith(&iPartner, true);
    i.SetValue(5);
    // For an integer the reset is passed on, so the partner goes from 5 to 1.
    i.ResetToDefault();
    EXPECT_EQ(iPartner.GetValue(), 1);
}

TEST(DoubleParamTest, ReadsTheFloatingTextForm)
{
    NDoubleParam p;
    p.SetValueAsString("2.5e1mm", false, nullptr, true);
    EXPECT_EQ(p.ToString(), "25.000000");
    p.SetValueAsString("x", false, nullptr, true);
    EXPECT_EQ(p.ToString(), "0.000000");
    NDoubleParam::StaticSetMinValue(&p, "-1.5");
    NDoubleParam::StaticSetMaxValue(&p, "7");
    EXPECT_EQ(p.GetMinValue(), -1.5);
    EXPECT_EQ(p.GetMaxValue(), 7.0);
}

// ---- angle ----

TEST(AngleParamTest, TextFormIsDegrees)
{
    NAngleParam p;
    // Limits and value are given in radians, while text is read and printed in degrees: 90 is
    // stored as PI / 2.
    p.InitAngle(NAngle(0.0), NAngle(-PI), NAngle(PI), "A");
    p.SetValueAsString("90", false, nullptr, true);
    EXPECT_DOUBLE_EQ(p.GetValue(), PI / 2);
    EXPECT_EQ(p.ToString(), "90.000000000000");
    EXPECT_DOUBLE_EQ(p.GetDegrees(), 90.0);

    p.SetRadians(PI / 4);
    EXPECT_EQ(p.ToString(), "45.000000000000");
    p.SetDegrees(-30.0);
    EXPECT_DOUBLE_EQ(p.GetValue(), -PI / 6);
    p.SetAngle(NAngle(PI));
    EXPECT_DOUBLE_EQ(p.GetDegrees(), 180.0);
}

// The default is held in radians whichever way it arrives; resetting, reading
// in degrees and comparing with the value all agree on it.
TEST(AngleParamTest, DefaultIsHeldInRadians)
{
    NAngleParam fromInit;
    fromInit.InitAngle(NAngle(NAngle::DegreesToRadians(40.0)), NAngle(0.0), NAngle(PI), "A");
    fromInit.SetDegrees(10.0);
    EXPECT_FALSE(fromInit.IsSetToDefault());
    fromInit.ResetToDefault();
    EXPECT_DOUBLE_EQ(fromInit.GetDegrees(), 40.0);
    EXPECT_TRUE(fromInit.IsSetToDefault());
    EXPECT_EQ(fromInit.GetDefaultToString(), "40.000000000000");

    NAngleParam fromText;
    fromText.InitAngle(NAngle(0.0), NAngle(0.0), NAngle(PI), "A");
    // The text is in degrees and has to arrive as about 0.698 radians.
    fromText.SetDefaultValueAsString("40");
    EXPECT_DOUBLE_EQ(fromText.GetDefaultValue(), NAngle::DegreesToRadians(40.0));
    fromText.ResetToDefault();
    EXPECT_DOUBLE_EQ(fromText.GetDegrees(), 40.0);
    EXPECT_TRUE(fromText.IsSetToDefault());

    // Setup files hold value and default as the same degree text.
    fromText.SetValueAsString(fromText.GetDefaultToString(), false, nullptr, true);
    EXPECT_TRUE(fromText.IsSetToDefault());

    // An invalid angle reads as its default, in degrees.
    fromText.SetDegrees(200.0);
    EXPECT_FALSE(fromText.IsValid());
    EXPECT_DOUBLE_EQ(fromText.GetDegrees(), 40.0);
}

TEST(AngleParamTest, DefaultTextRoundTripsAndTravelsToThePartner)
{
    NAngleParam a;
    NAngleParam b;
    a.InitAngle(NAngle(0.3), NAngle(-PI), NAngle(PI), "A");
    b.InitAngle(NAngle(0.0), NAngle(-PI), NAngle(PI), "B");
    b.SetDefaultValueAsString(a.GetDefaultToString());
    // The text carries twelve decimals of a degree, so 0.3 comes back nearly, not exactly.
    EXPECT_NEAR(b.GetDefaultValue(), 0.3, 1e-12);

    a.LinkWith(&b, true);
    EXPECT_EQ(b.GetDefaultValue(), 0.3);
    // The last false keeps the store from the partner, so a still holds its own value.
    b.SetDegrees(5.0, false, nullptr, true, false);
    b.ResetToDefault();
    EXPECT_EQ(b.GetValue(), 0.3);
    // Resetting an angle reaches a sharing partner, unlike a plain double.
    a.SetDegrees(90.0, false, nullptr, true, false);
    b.ResetToDefault();
    EXPECT_EQ(a.GetValue(), 0.3);
}

// ---- boolean ----

TEST(BoolParamTest, ReadsOnlyTheTrueWords)
{
    // The words are matched exactly: capitals or a trailing space make the text false.
    const struct
    {
        const char* text;
        bool value;
    } cases[] = {
        {"1", true},    {"true", true},  {"yes", true}, {"oui", true}, {"ja", true},
        {"Yes", false}, {"TRUE", false}, {"", false},   {"0", false},  {"yes ", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        NBoolParam p;
        // Starts from the opposite value, so that the row cannot pass unless the text was stored.
        p.SetValue(!c.value);
        p.SetValueAsString(c.text, false, nullptr, true);
        EXPECT_EQ(p.GetValue(), c.value);
        EXPECT_EQ(p.ToString(), c.value ? "true" : "false");
        p.SetDefaultValueAsString(c.text);
        EXPECT_EQ(p.GetDefaultToString(), c.value ? "true" : "false");
    }
}

TEST(BoolParamTest, InitKeepsTheDefault)
{
    NBoolParam p;
    ParamTestObserver observer;
    p.AddObserver(&observer);
    // Sets name and value but, unlike the integer's Init, leaves the default alone, here false.
    p.Init(true, "B");
    EXPECT_EQ(p.GetName(), "B");
    EXPECT_TRUE(p.GetValue());
    EXPECT_FALSE(p.GetDefaultValue());
    EXPECT_FALSE(p.IsSetToDefault());
    EXPECT_EQ(observer.Count(), 1);
    p.ResetToDefault();
    EXPECT_FALSE(p.GetValue());
    EXPECT_EQ(observer.Count(), 2);
}

TEST(BoolParamTest, SilentSetLeavesOnePendingNotification)
{
    NBoolParam p;
    ParamTestObserver observer;
    p.AddObserver(&observer);
    p.SetValue(true, false, nullptr, false, true);
    EXPECT_TRUE(p.GetValue());
    EXPECT_EQ(observer.Count(), 0);
    EXPECT_TRUE(p.HasChanged());
    p.NotifyObservers();
    // The first call delivered the change and cleared its mark; this one finds nothing to tell.
    p.NotifyObservers();
    EXPECT_EQ(observer.Count(), 1);
}

TEST(BoolParamTest, ValidityFollowsTheEmptyFlag)
{
    NBoolParam p;
    p.SetEmpty(true);
    EXPECT_FALSE(p.IsValid());
    p.SetValue(false);
    EXPECT_TRUE(p.IsValid());
}

TEST(BoolParamTest, AssignmentCopiesValueNotDefaultAndNotifies)
{
    NBoolParam source;
    source.SetDefaultValueAsString("true");
    source.SetValue(true);
    NBoolParam target;
    ParamTestObserver observer;
    target.AddObserver(&observer);
    // Unlike integer assignment, this leaves the target's default at false.
    target = source;
    EXPECT_TRUE(target.GetValue());
    EXPECT_FALSE(target.GetDefaultValue());
    EXPECT_EQ(observer.Count(), 1);
}

// ---- links ----

class LinkTest : public ::testing::Test
{
protected:
    // The observers are there before Init, so they count its notification; tests that need a clean
    // count call Reset after their setup.
    void SetUp() override
    {
        a.AddObserver(&aObserver);
        b.AddObserver(&bObserver);
    }

    NIntParam a;
    NIntParam b;
    ParamTestObserver aObserver;
    ParamTestObserver bObserver;
};

TEST_F(LinkTest, SharingFromAnEmptyParameterCopiesNothing)
{
    b.Init(3, 0, 10, "B");
    bObserver.Reset();
    // a holds no value yet, so the 3 in b must survive. The link is made on both sides by this one
    // call.
    a.LinkWith(&b, true);
    EXPECT_EQ(a.GetPartner(), &b);
    EXPECT_EQ(b.GetPartner(), &a);
    EXPECT_TRUE(a.IsLinkEnabled());
    EXPECT_TRUE(b.IsLinkEnabled());
    EXPECT_EQ(b.GetValue(), 3);
    EXPECT_EQ(bObserver.Count(), 0);
}

TEST_F(LinkTest, SharingCopiesValueAndDefaultAndAlwaysTellsThePartner)
{
    a.Init(7, 0, 10, "A");
    b.Init(3, 0, 10, "B");
    bObserver.Reset();
    a.LinkWith(&b, true);
    EXPECT_EQ(b.GetValue(), 7);
    EXPECT_EQ(b.GetDefaultValue(), 7);
    // Value and default both went from 3 to 7 and b heard two notifications; below, d already
    // holds 4 and still hears one.
    EXPECT_EQ(bObserver.Count(), 2);

    NIntParam c;
    NIntParam d;
    ParamTestObserver dObserver;
    c.Init(4, 0, 10, "C");
    d.Init(4, 0, 10, "D");
    d.AddObserver(&dObserver);
    c.LinkWith(&d, true);
    EXPECT_EQ(dObserver.Count(), 1);
}

TEST_F(LinkTest, LinkWithoutSharingThenEnable)
{
    a.Init(7, 0, 10, "A");
    b.Init(3, 0, 10, "B");
    bObserver.Reset();
    a.LinkWith(&b, false);
    EXPECT_EQ(b.GetPartner(), &a);
    EXPECT_FALSE(a.IsLinkEnabled());
    EXPECT_FALSE(b.IsLinkEnabled());
    // Switching on at b also switches a on. The false leaves the values as they are, 7 and 3.
    b.EnableLink(true, false);
    EXPECT_TRUE(a.IsLinkEnabled());
    EXPECT_EQ(b.GetValue(), 3);
    EXPECT_EQ(bObserver.Count(), 0);
}

TEST_F(LinkTest, ValuesFlowBothWaysWithoutBouncing)
{
    a.Init(1, 0, 10, "A");
    b.Init(1, 0, 10, "B");
    a.LinkWith(&b, true);
    aObserver.Reset();
    bObserver.Reset();

    a.SetValue(5);
    EXPECT_EQ(b.GetValue(), 5);
    // One each: b takes the 5 without sending it back, or the counts would grow.
    EXPECT_EQ(aObserver.Count(), 1);
    EXPECT_EQ(bObserver.Count(), 1);

    b.SetValueAsString("6", false, nullptr, true);
    EXPECT_EQ(a.GetValue(), 6);
    EXPECT_EQ(aObserver.Count(), 2);
    EXPECT_EQ(bObserver.Count(), 2);

    // From here on a store stays on its own side, so b keeps 6 when a goes to 9.
    a.EnableLink(false);
    a.SetValue(9);
    EXPECT_EQ(b.GetValue(), 6);
}

TEST_F(LinkTest, AutoEnableLinkSharesOnlyWhileTheValuesAgree)
{
    a.Init(1, 0, 10, "A");
    b.Init(2, 0, 10, "B");
    a.LinkWith(&b, false);
    // Switching the link on copies nothing here, so a with 1 and b with 2 still disagree and
    // AutoEnableLink has to switch it off.
    a.EnableLink(true);
    bObserver.Reset();
    a.AutoEnableLink();
    EXPECT_FALSE(a.IsLinkEnabled());
    EXPECT_FALSE(b.IsLinkEnabled());
    EXPECT_EQ(bObserver.Count(), 0);

    // The link is off, so this changes b alone and makes the values agree; AutoEnableLink then
    // shares and tells b once, though its value stays 1.
    b.SetValue(1);
    bObserver.Reset();
    a.AutoEnableLink();
    EXPECT_TRUE(a.IsLinkEnabled());
    EXPECT_TRUE(b.IsLinkEnabled());
    EXPECT_EQ(bObserver.Count(), 1);
}

TEST_F(LinkTest, ClearEmptiesBothSharingPartners)
{
    a.Init(1, 0, 10, "A");
    b.Init(1, 0, 10, "B");
    a.LinkWith(&b, true);
    aObserver.Reset();
    bObserver.Reset();
    a.Clear();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(aObserver.Count(), 1);
    EXPECT_EQ(bObserver.Count(), 1);
    EXPECT_EQ(a.GetValue(), 1);
}

TEST_F(LinkTest, SetEmptyInvalidatesSilently)
{
    a.Init(1, 0, 10, "A");
    aObserver.Reset();
    // Unlike Clear, this tells nobody.
    a.SetEmpty(true);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(aObserver.Count(), 0);
}

TEST_F(LinkTest, StoredFlagsAreTakenAsTheyAre)
{
    a.Init(1, 0, 10, "A");
    a.LinkWith(&b, true);
    a.ClearSetFlag();
    aObserver.Reset();
    bObserver.Reset();
    a.SetStoredFlags(false, false);
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(a.IsEmpty());
    // Empty and valid at once: the flags are stored as given, with neither derived from the other,
    // and neither reaches b.
    a.SetStoredFlags(true, true);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(a.ToString(), "1");
    EXPECT_FALSE(a.IsSet());
    EXPECT_FALSE(b.IsEmpty());
    EXPECT_EQ(aObserver.Count() + bObserver.Count(), 0);
}

TEST_F(LinkTest, SingleFlagSettersTouchOnlyTheirFlag)
{
    a.Init(1, 0, 10, "A");
    a.LinkWith(&b, true);
    a.ClearSetFlag();
    aObserver.Reset();
    bObserver.Reset();

    a.SetEmptyMeansInvalid(false);
    a.SetEmpty(true);
    EXPECT_TRUE(a.IsValid()) << "an empty value that does not mean invalid stays valid";
    a.SetValid(false);
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(a.IsSet());
    a.MarkSet();
    EXPECT_TRUE(a.IsSet());

    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(aObserver.Count() + bObserver.Count(), 0);
}

TEST_F(LinkTest, NullPartnerLeavesTheParameterUnlinked)
{
    a.LinkWith(&b, true);
    // Drops b and switches sharing off; with no partner, AutoEnableLink must leave it off.
    a.LinkWith(nullptr, true);
    EXPECT_EQ(a.GetPartner(), nullptr);
    EXPECT_FALSE(a.IsLinkEnabled());
    a.AutoEnableLink();
    EXPECT_FALSE(a.IsLinkEnabled());
}

TEST_F(LinkTest, DestroyedPartnerIsUnlinked)
{
    a.Init(1, 0, 10, "A");
    {
        NIntParam shortLived;
        shortLived.Init(1, 0, 10, "S");
        a.LinkWith(&shortLived, true);
    }
    // The destroyed parameter has to remove itself from a, or the next store would be passed to
    // memory that is gone.
    EXPECT_EQ(a.GetPartner(), nullptr);
    EXPECT_FALSE(a.IsLinkEnabled());
    a.SetValue(4);
    EXPECT_EQ(a.GetValue(), 4);
}

TEST(BoolLinkTest, PartnerTakesValueAndDefault)
{
    NBoolParam a;
    NBoolParam b;
    a.SetDefaultValueAsString("yes");
    a.LinkWith(&b, true);
    a.SetValue(true);
    EXPECT_TRUE(b.GetValue());
    EXPECT_TRUE(b.GetDefaultValue());
    // The last false keeps this store on a, so b stays true.
    a.SetValue(false, false, nullptr, true, false);
    EXPECT_TRUE(b.GetValue());
}

// ---- points ----

TEST(PointTest, PolarPointDerivesItsCartesianCoordinates)
{
    NUtils::NPoint3D point(NAngle(PI / 2), 2.0, 1.5);
    // The cosine of PI / 2 is not exactly 0 in double arithmetic, so x is compared with a
    // tolerance.
    EXPECT_NEAR(point.GetX(), 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(point.GetY(), 2.0);

    point.SetX(9.0);
    point.SetY(-9.0);
    // The copy works its coordinates out from angle and radius again, so the 9 and -9 set above do
    // not come along: y is 2 once more.
    NUtils::NPoint3D copy(point);
    EXPECT_NEAR(copy.GetX(), 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(copy.GetY(), 2.0);
    EXPECT_DOUBLE_EQ(copy.GetZ(), 1.5);

    NUtils::NPoint3D assigned;
    assigned = point;
    EXPECT_DOUBLE_EQ(assigned.GetY(), 2.0);
    EXPECT_DOUBLE_EQ(assigned.GetAngle().GetDegrees(), 90.0);
}

// The cycle stores values that the panel's threads read and copy at the same
// time: every read is whole, a value read with its own valid flag (20 is out of
// range and reads as the default 1), and two parameters copied into each other
// on two threads never wait for each other.
TEST(ParamThreadTest, ValuesStoredOnOneThreadReadAndCopiedOnOthers)
{
    NIntParam count;
    count.Init(1, 0, 10, "Count");
    NDoubleParam speed;
    speed.Init(1.0, 0.0, 10.0, "Speed");
    NDoubleParam shown;
    shown.Init(1.0, 0.0, 10.0, "Shown");

    const int rounds = 20000;
    std::thread cycle([&] {
        for (int i = 0; i < rounds; ++i)
        {
            // Alternates between valid and invalid, so a read can fall between number and flag.
            count.SetValue(i % 2 == 0 ? 2 : 20);
            speed.SetValue(i % 2 == 0 ? 2.0 : 20.0);
            // Copies against the direction of the copy in the reading loop: holding one parameter
            // while waiting for the other could stop both threads for good.
            shown = speed;
        }
    });
    int wrong = 0;
    for (int i = 0; i < rounds; ++i)
    {
        const int c = count.GetValue();
        const double s = speed.GetValue();
        const std::string text = count.ToString();
        // A 20 here would mean that the number was read with the valid flag of another store.
        wrong += c == 1 || c == 2 ? 0 : 1;
        wrong += s == 1.0 || s == 2.0 ? 0 : 1;
        wrong += text == "?" || text == "1" || text == "2" ? 0 : 1;
        speed = shown;
    }
    cycle.join();
    EXPECT_EQ(wrong, 0);
}

// A page links the lenses' values while the panel's writes set them, and the
// cycle's job download switches the link on and off meanwhile: each switch and
// each value passed on is whole, and once the link is on again the values follow.
TEST(ParamThreadTest, LinkSwitchedOnOneThreadWhileValuesPassOnAnother)
{
    NDoubleParam right;
    right.Init(1.0, 0.0, 100.0, "Right");
    NDoubleParam left;
    left.Init(1.0, 0.0, 100.0, "Left");

    const int rounds = 20000;
    std::thread download([&] {
        for (int i = 0; i < rounds; ++i)
        {
            // Linking anew from time to time also turns sharing off, which the next line turns on
            // again, as these rounds are even.
            if (i % 100 == 0)
                right.LinkWith(&left, false);
            right.EnableLink(i % 2 == 0);
        }
        // The last round is 19999, which is odd and leaves the link off.
        right.EnableLink(true);
    });
    for (int i = 0; i < rounds; ++i)
        right.SetValue(i % 50);
    download.join();

    // The loop ended on 49, so 42 is a new value that has to pass over the link.
    right.SetValue(42.0);
    EXPECT_EQ(left.GetPartner(), &right);
    EXPECT_DOUBLE_EQ(left.GetValue(), 42.0);
}
