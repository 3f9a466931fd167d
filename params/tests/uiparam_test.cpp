/*
 * Exercises the panel-facing parameter kinds: their starting attributes, who is notified of a
 * change, how setter texts are parsed and what a copy carries over. Most tests drive a setter and
 * compare the counts of two observers, one registered for values and one for panel bindings.
 * Attribute changes have to reach the second alone, while a value change reaches both. One test
 * writes from a second thread while the test thread reads, so there the parameters must do their
 * own guarding.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "NAngle.h"
#include "NListItem.h"
#include "NUIAngleParam.h"
#include "NUIBoolParam.h"
#include "NUIButtonParam.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NUIListParam.h"
#include "NUIStringParam.h"

namespace
{
// Counts notifications and ignores their sender and payload. The counter is a plain int, so read
// it only while no other thread can notify: the threaded test looks at it after the join.
class Listener : public NObserver
{
public:
    void UpdateObserver(NObservable*, void*) override { ++mCount; }
    int mCount = 0;
};

// One value observer (type 0) and one panel binding (type 2) on a parameter.
struct Listeners
{
    // The parameter is handed the addresses of the two members, so an instance must stay where it
    // was built while notifications can arrive.
    explicit Listeners(NParam& param)
    {
        param.AddObserver(&mValue, OBSERVER_TYPE_ALL);
        param.AddObserver(&mPanel, OBSERVER_TYPE_UI);
    }
    Listener mValue;
    Listener mPanel;
};
} // namespace

TEST(UIParamTest, NewPanelParametersAndTypeCodes)
{
    NUIBoolParam b;
    NUIIntParam i;
    NUIDoubleParam d;
    NUIStringParam s;
    NUIListParam l;
    NUIAngleParam a;
    NUIButtonParam button;
    const std::vector<std::pair<NParam*, int>> kinds = {{&b, 6},  {&i, 7},  {&d, 8},      {&s, 9},
                                                        {&l, 10}, {&a, 11}, {&button, 12}};
    for (const auto& kind : kinds)
    {
        // The attributes are reached from an NParam pointer by a run-time cast. The ASSERT ends
        // the test before a null result could be dereferenced below.
        NUIParam* panel = dynamic_cast<NUIParam*>(kind.first);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(kind.first->GetType(), kind.second);
        EXPECT_EQ(panel->GetUILabel(), "");
        EXPECT_TRUE(panel->mVisible);
        EXPECT_TRUE(panel->mEnabled);
        EXPECT_EQ(panel->mUnit, 0);
        EXPECT_STREQ(panel->GetDisplayUnit(), "");
        EXPECT_EQ(panel->mPrecision, 2u);
        EXPECT_EQ(panel->mFormatOptions, 0u);
        EXPECT_EQ(panel->mMinUserLevel, 0u);
    }
    // Each kind starts as its plain kind does.
    EXPECT_FALSE(i.IsValid());
    EXPECT_TRUE(i.IsEmpty());
    EXPECT_TRUE(d.IsEmptyMeansInvalid());
    // A button is valid and empty at once, whereas the int above is invalid while it is empty.
    EXPECT_TRUE(button.IsValid());
    EXPECT_TRUE(button.IsEmpty());
    EXPECT_EQ(button.GetName(), "(none)");
}

TEST(UIParamTest, AttributeChangesReachOnlyPanelBindings)
{
    NUIIntParam param;
    param.Init(5, 0, 10, "speed");
    EXPECT_EQ(param.GetUILabel(), "");
    Listeners listeners(param);

    // Both calls store what a new parameter already holds, visible and an empty label, so neither
    // may notify.
    param.SetVisible(true);
    param.SetUILabel("");
    EXPECT_EQ(listeners.mPanel.mCount, 0);

    // Seven calls, each storing something new, give seven notifications. The two labels differ
    // only in case, so the check for an unchanged label must be case-sensitive.
    param.SetVisible(false);
    param.SetEnabled(false);
    param.SetUnit(NUIParam::UNIT_MM);
    param.SetPrecision(3);
    param.SetFormatOptions(1);
    param.SetUILabel("Speed");
    param.SetUILabel("SPEED");
    EXPECT_EQ(listeners.mPanel.mCount, 7);
    EXPECT_EQ(listeners.mValue.mCount, 0);
    // The filter must be back at its full setting after the attribute changes: left narrowed to
    // panel bindings, it would keep later value changes from the value observers.
    EXPECT_EQ(param.GetNotificationFilter(), OBSERVER_TYPE_ALL);
    EXPECT_EQ(param.GetValue(), 5);

    // A value stored without notification is delivered by the next attribute
    // change to the panel bindings only.
    param.SetValueAsString("7", false, nullptr, true);
    listeners.mValue.mCount = 0;
    listeners.mPanel.mCount = 0;
    param.SetChanged(nullptr);
    // The parameter is hidden at this point, so this is a real change. The pending value and the
    // attribute reach the panel together, as one notification and not two.
    param.SetVisible(true);
    EXPECT_EQ(listeners.mPanel.mCount, 1);
    EXPECT_EQ(listeners.mValue.mCount, 0);
}

TEST(UIParamTest, DisplayUnitsAndStaticSetters)
{
    NUIDoubleParam param;
    // Pairs a unit text with the suffix expected for it. Codes 4, 12 and -1 have no suffix, nor
    // has text without a number. Parsing skips leading blanks, accepts a sign and stops at the
    // first non-digit, so " +8x" reads as 8. The escaped bytes are the degree sign in UTF-8.
    const std::vector<std::pair<std::string, std::string>> units = {
        {"1", "mm"},  {"2", "\xC2\xB0"}, {"3", "rad"},  {"4", ""},     {"5", "dpt"},
        {"6", "lbs"}, {"7", "%"},        {"8", "kRPM"}, {"9", "mm/s"}, {"10", "m/min"},
        {"11", "s"},  {"12", ""},        {"-1", ""},    {"abc", ""},   {" +8x", "kRPM"}};
    for (const auto& unit : units)
    {
        NUIParam::StaticSetUnit(&param, unit.first);
        EXPECT_STREQ(param.GetDisplayUnit(), unit.second.c_str()) << unit.first;
    }
    // The loop left unit 8 behind, so finding 0 shows that unreadable text overwrites the unit and
    // does not leave it alone.
    NUIParam::StaticSetUnit(&param, "abc");
    EXPECT_EQ(param.mUnit, 0);
    // This number is 2^32 + 1: only the low 32 bits are kept, which gives 1.
    NUIParam::StaticSetUnit(&param, "4294967297");
    EXPECT_EQ(param.mUnit, 1);

    // These spellings count as false. The opposite state is set before each check, so a setter
    // that did nothing would fail.
    for (const char* hide : {"FALSE", "false", "False", "0"})
    {
        NUIParam::StaticSetVisible(&param, "true");
        NUIParam::StaticSetVisible(&param, hide);
        EXPECT_FALSE(param.mVisible) << hide;
        // Disabled is stored inverted: "1" clears mEnabled, and the false text then sets it again.
        NUIParam::StaticSetDisabled(&param, "1");
        NUIParam::StaticSetDisabled(&param, hide);
        EXPECT_TRUE(param.mEnabled) << hide;
    }
    // These texts count as true, even "no", "off" and the empty text. "FALSE " with its trailing
    // blank is among them, so the comparison takes the whole text and trims nothing.
    for (const char* show : {"no", "off", "", "FALSE ", "true"})
    {
        NUIParam::StaticSetVisible(&param, "0");
        NUIParam::StaticSetVisible(&param, show);
        EXPECT_TRUE(param.mVisible) << show;
        NUIParam::StaticSetDisabled(&param, "0");
        NUIParam::StaticSetDisabled(&param, show);
        EXPECT_FALSE(param.mEnabled) << show;
    }
    NUIParam::StaticSetUILabel(&param, "Label");
    EXPECT_EQ(param.GetUILabel(), "Label");
    NUIParam::StaticSetFormatOptions(&param, "1");
    EXPECT_EQ(param.mFormatOptions, 1u);
}

TEST(UIParamTest, AngleIsLabelledWithItsNameByInitAngle)
{
    NUIAngleParam angle;
    angle.InitAngle(NAngle(0.5), NAngle(0.0), NAngle(1.0), "Axis");
    EXPECT_EQ(angle.GetUILabel(), "Axis");
    EXPECT_DOUBLE_EQ(angle.GetValue(), 0.5);
    // The contrasting case: Init stores the name but leaves the label empty.
    NUIStringParam text;
    text.Init("abc", "Text");
    EXPECT_EQ(text.GetUILabel(), "");
}

TEST(UIParamTest, ButtonActionValueAndPresses)
{
    NUIButtonParam button;
    button.SetName("Start");
    // With no action value set yet, the button answers with its name.
    EXPECT_EQ(button.GetActionValue(), "Start");
    EXPECT_EQ(button.GetDefaultToString(), "Start");
    Listener listener;
    button.AddObserver(&listener);

    // Storing the same text again still notifies, unlike the attribute setters, so two calls count
    // two.
    button.SetActionValue("Go");
    button.SetActionValue("Go");
    EXPECT_EQ(listener.mCount, 2);
    EXPECT_EQ(button.GetActionValue(), "Go");
    listener.mCount = 0;

    // The setters print a line per call, so the output is captured and compared as well. The empty
    // press is printed but notifies nobody; the two equal presses and the value text make the
    // three notifications.
    testing::internal::CaptureStdout();
    NUIButtonParam::StaticSetReceivedValue(&button, "");
    EXPECT_EQ(listener.mCount, 0);
    NUIButtonParam::StaticSetReceivedValue(&button, "pressed");
    NUIButtonParam::StaticSetReceivedValue(&button, "pressed");
    NParam::StaticSetValueAsString(&button, "again");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NUIButtonParam::SetReceivedValue \n"
                                                      "NUIButtonParam::SetReceivedValue pressed\n"
                                                      "NUIButtonParam::SetReceivedValue pressed\n"
                                                      "NUIButtonParam::SetValueAsString again\n");
    EXPECT_EQ(listener.mCount, 3);
    EXPECT_EQ(button.ToString(), "again");

    // No value state of its own.
    button.ResetToDefault();
    // Neither the reset nor the new default replaces the last text, which is still "again" below.
    button.SetDefaultValueAsString("x");
    EXPECT_TRUE(button.IsValid());
    EXPECT_TRUE(button.IsSetToDefault());
    EXPECT_FALSE(button.IsSet());
    EXPECT_EQ(button.ToString(), "again");
}

// The panel's setter threads and the DCS options change attributes and button
// texts while the panel bindings read them: every read sees one whole value
// that some writer stored (ThreadSanitizer reports any unguarded field).
TEST(UIParamTest, AttributesAndButtonTextsChangeWhileBindingsRead)
{
    NUIIntParam value;
    value.Init(1, 0, 9, "value");
    NUIButtonParam button;
    button.SetName("Connect");
    // Read before the writer starts, since a reader may still see this label, the button's name or
    // precision 2 until the first pass has stored its own.
    const std::string initialLabel = value.GetUILabel();
    Listener panel;
    value.AddObserver(&panel, OBSERVER_TYPE_UI);
    std::atomic<bool> done(false);
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
        {
            // Even and odd passes store different sets of values. The last pass is 1999, an odd
            // one, which fixes the label and action expected after the join.
            const bool odd = (i % 2) != 0;
            value.SetVisible(odd);
            value.SetEnabled(!odd);
            value.SetPrecision(odd ? 3 : 1);
            value.SetUILabel(odd ? "Odd label" : "Even label");
            button.SetActionValue(odd ? "CONNECT_TO_HOST_Serial" : "HOST_START_LISTEN_Serial");
        }
        done = true;
    });
    int wrong = 0;
    // The loop may run few times or not at all if the writer finishes first; the checks after the
    // join hold either way.
    while (!done)
    {
        const std::string label = value.GetUILabel();
        const std::string action = button.GetActionValue();
        const uint32_t precision = value.mPrecision;
        if ((label != "Odd label" && label != "Even label" && label != initialLabel) ||
            (action != "CONNECT_TO_HOST_Serial" && action != "HOST_START_LISTEN_Serial" && action != "Connect") ||
            (precision != 1 && precision != 2 && precision != 3))
            ++wrong;
        (void)static_cast<bool>(value.mVisible);
        (void)static_cast<bool>(value.mEnabled);
    }
    // The join must come before the count is read, and before the locals that the lambda captured
    // by reference go away.
    writer.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(value.GetUILabel(), "Odd label");
    EXPECT_EQ(button.GetActionValue(), "CONNECT_TO_HOST_Serial");
    // The first pass changes three attributes, as enabled is already true, and the other 1999
    // change four: 3 + 1999 * 4 = 7999 changes. The bound is deliberately loose.
    EXPECT_GT(panel.mCount, 2000);
}

TEST(UIParamTest, IntCopyTakesStateAndAttributesButNotFormatOrName)
{
    NUIIntParam source;
    source.Init(7, 0, 9, "source");
    source.SetUILabel("Source");
    source.SetVisible(false);
    source.SetEnabled(false);
    source.SetUnit(NUIParam::UNIT_PERCENT);
    source.SetPrecision(0);
    source.SetFormatOptions(1);
    // Written directly, not through a setter. The copy carries it over, but it adds nothing to the
    // notification count below.
    source.mMinUserLevel = 3;

    NUIIntParam target;
    target.Init(1, 0, 5, "target");
    Listeners listeners(target);
    target = source;
    EXPECT_EQ(target.GetValue(), 7);
    EXPECT_EQ(target.GetMaxValue(), 9);
    EXPECT_EQ(target.GetDefaultValue(), 7);
    EXPECT_TRUE(target.IsValid());
    EXPECT_EQ(target.GetUILabel(), "Source");
    EXPECT_FALSE(target.mVisible);
    EXPECT_FALSE(target.mEnabled);
    EXPECT_EQ(target.mUnit, NUIParam::UNIT_PERCENT);
    EXPECT_EQ(target.mPrecision, 0u);
    EXPECT_EQ(target.mMinUserLevel, 3u);
    EXPECT_EQ(target.mFormatOptions, 0u);
    EXPECT_EQ(target.GetName(), "target");
    EXPECT_EQ(listeners.mPanel.mCount, 6); // five attribute changes, then the value notification
    EXPECT_EQ(listeners.mValue.mCount, 1);

    NUIDoubleParam doubleSource;
    doubleSource.Init(1.5, 0.0, 2.0, "d");
    doubleSource.SetUILabel("D");
    // Copy construction follows the same rule as assignment: value and label come over, the name
    // stays at its default.
    NUIDoubleParam copy(doubleSource);
    EXPECT_DOUBLE_EQ(copy.GetValue(), 1.5);
    EXPECT_EQ(copy.GetUILabel(), "D");
    EXPECT_EQ(copy.GetName(), "(none)");
}

TEST(UIParamTest, BoolStringAndListCopies)
{
    NUIBoolParam boolSource;
    boolSource.Init(true, "b");
    boolSource.SetUILabel("B");
    boolSource.SetUnit(NUIParam::UNIT_MM);
    boolSource.SetVisible(false);
    NUIBoolParam boolTarget;
    // A bool copy takes the value and visibility, but neither label nor unit.
    boolTarget = boolSource;
    EXPECT_TRUE(boolTarget.GetValue());
    EXPECT_FALSE(boolTarget.mVisible);
    EXPECT_EQ(boolTarget.GetUILabel(), "");
    EXPECT_EQ(boolTarget.mUnit, 0);

    NUIStringParam stringSource;
    stringSource.Init("text", "s");
    stringSource.SetUILabel("S");
    stringSource.SetPrecision(5);
    NUIStringParam stringTarget;
    // A string copy takes value, default and label, but the precision stays at 2 although the
    // source has 5.
    stringTarget = stringSource;
    EXPECT_EQ(stringTarget.GetValue(), "text");
    EXPECT_EQ(stringTarget.GetDefaultValue(), "text");
    EXPECT_EQ(stringTarget.GetUILabel(), "S");
    EXPECT_EQ(stringTarget.mPrecision, 2u);
    stringTarget = std::string("other");
    EXPECT_EQ(stringTarget.GetValue(), "other");
    stringTarget = "third";
    EXPECT_EQ(stringTarget.GetValue(), "third");

    NUIListParam listSource;
    listSource.AddItem(new NListItem("one", "", 1, true, nullptr));
    listSource.AddItem(new NListItem("two", "", 2, true, nullptr));
    listSource.GoToID(2, NListParam::CHANGE_SELECTED);
    listSource.SetVisible(false);
    listSource.SetUILabel("List");
    NUIListParam listTarget;
    Listeners listeners(listTarget);
    // A list copy takes the selection and visibility, not the label. Only a lower bound is set on
    // its value notifications.
    listTarget = listSource;
    EXPECT_EQ(listTarget.GetId(), 2);
    EXPECT_FALSE(listTarget.mVisible);
    EXPECT_EQ(listTarget.GetUILabel(), "");
    EXPECT_GE(listeners.mValue.mCount, 1);
}
