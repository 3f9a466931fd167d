// The widget generator: the widget member each kind of parameter gets, and the
// bindings it keeps for the rest of the run.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NAngle.h"
#include "NUIAngleParam.h"
#include "NUIBoolParam.h"
#include "NUIButtonParam.h"
#include "NUIIntParam.h"
#include "NUIListParam.h"
#include "NUIStringParam.h"
#include "NUxGenerator.h"

namespace
{
// The generator keeps its bindings bound for the whole run, so the parameters it is
// given live as long, held where the leak check at exit still finds them.
template <class T>
T* Lasting()
{
    static std::vector<T*>& kept = *new std::vector<T*>();
    kept.push_back(new T());
    return kept.back();
}

// A parameter kind the panel has no widget for.
class FutureParam : public NParam
{
public:
    FutureParam() : NParam(13, false) {}
    bool IsValid() const override { return true; }
    void SetValueAsString(const std::string&, bool, void*, bool) override {}
    void SetDefaultValueAsString(const std::string&) override {}
    bool IsSetToDefault() const override { return true; }
    void ResetToDefault() override {}
    std::string GetDefaultToString() const override { return ""; }
    std::string ToString() const override { return ""; }
    void UpdateFromLink() override {}
    void AutoEnableLink() override {}
};

TEST(GeneratorTest, EachKindGetsItsWidgetMemberAndAKeptBinding)
{
    auto* count = Lasting<NUIIntParam>();
    count->Init(2, 0, 9, "Count");
    auto* name = Lasting<NUIStringParam>();
    name->Init("job", "Name");
    auto* list = Lasting<NUIListParam>();
    list->SetName("Choice");
    list->AddItem(new NListItem("One", "", 1, true, nullptr));
    auto* axis = Lasting<NUIAngleParam>();
    axis->InitAngle(NAngle(M_PI), NAngle(0), NAngle(2 * M_PI), "Axis");
    auto* button = Lasting<NUIButtonParam>();
    button->SetName("Go");

    const size_t ints = gCreatedInts.size();
    const size_t angles = gCreatedAngles.size();
    const UxWidget intWidget = NUxGenerator::ConvertParamToWidget(count, "amqp://gen");
    const UxWidget stringWidget = NUxGenerator::ConvertParamToWidget(name, "amqp://gen");
    const UxWidget listWidget = NUxGenerator::ConvertParamToWidget(list, "amqp://gen");
    const UxWidget angleWidget = NUxGenerator::ConvertParamToWidget(axis, "amqp://gen");
    const UxWidget buttonWidget = NUxGenerator::ConvertParamToWidget(button, "amqp://gen");

    EXPECT_TRUE(intWidget.__isset.intWidget);
    EXPECT_FALSE(intWidget.__isset.index);
    EXPECT_EQ(intWidget.intWidget.currentValue.value_URI, "amqp://gen_Count_Value");
    EXPECT_TRUE(stringWidget.__isset.stringWidget);
    EXPECT_TRUE(listWidget.__isset.selectionWidget);
    EXPECT_EQ(listWidget.selectionWidget.items.size(), 1u);
    EXPECT_TRUE(angleWidget.__isset.doubleWidget);
    EXPECT_DOUBLE_EQ(angleWidget.doubleWidget.currentValue.value, 180);
    EXPECT_EQ(gCreatedAngles.size(), angles + 1);
    EXPECT_TRUE(buttonWidget.__isset.actionWidget);
    EXPECT_EQ(buttonWidget.actionWidget.value_URI, "amqp://gen_Go_Value");

    // The kept binding follows the parameter after the caller's copy is gone.
    ASSERT_EQ(gCreatedInts.size(), ints + 1);
    count->SetValue(5);
    EXPECT_EQ(gCreatedInts.back()->currentValue.value, 5);
}

TEST(GeneratorTest, HandedOutBindingsAreCopiesThatOnlyTheKeptBindingFollows)
{
    auto* busy = Lasting<NUIBoolParam>();
    busy->Init(false, "Busy");
    NUxBool copy = NUxGenerator::ConvertBool(busy, "amqp://gen");
    NUxBool* kept = gCreatedBools.back();
    EXPECT_EQ(copy.currentValue.value_URI, "amqp://gen_Busy_Value");
    busy->SetValue(true);
    EXPECT_TRUE(kept->Fields().currentValue.value);
    EXPECT_FALSE(copy.currentValue.value);

    // Another thread changes the parameter while widgets are handed out and read:
    // what the caller reads is its own.
    std::atomic<bool> handing{true};
    std::thread changer([&] {
        for (bool value = false; handing; value = !value)
            busy->SetValue(value);
    });
    for (int i = 0; i < 50; ++i)
    {
        const UxDataBool widget = NUxGenerator::ConvertBool(busy, "amqp://gen");
        EXPECT_EQ(widget.currentValue.value_URI, "amqp://gen_Busy_Value");
    }
    handing = false;
    changer.join();
}

TEST(GeneratorTest, KindsWithoutWidgetAndMissingParametersGiveNoContent)
{
    FutureParam future;
    const size_t kept = gCreatedBools.size() + gCreatedInts.size() + gCreatedStrings.size();
    const UxWidget none = NUxGenerator::ConvertParamToWidget(&future, "amqp://gen");
    EXPECT_EQ(none, UxWidget());
    EXPECT_EQ(gCreatedBools.size() + gCreatedInts.size() + gCreatedStrings.size(), kept);

    const NUxBool empty = NUxGenerator::ConvertBool(nullptr, "amqp://gen");
    EXPECT_EQ(static_cast<const UxDataBool&>(empty), UxDataBool());
    EXPECT_EQ(gCreatedBools.back()->GetParam(), nullptr);

    auto* list = Lasting<NUIListParam>();
    list->SetName("Choice");
    EXPECT_EQ(NUxGenerator::ConvertParamsToWidget(list, list, "amqp://gen"), UxWidget());
}

TEST(GeneratorTest, CombinedEntryOfAnIntegerFillsOnlyTheIntegerSlot)
{
    auto* count = Lasting<NUIIntParam>();
    count->Init(1, 0, 5, "Layers");
    auto* list = Lasting<NUIListParam>();
    list->SetName("Mode");
    list->AddItem(new NListItem("Auto", "", 1, true, nullptr));
    const UxWidget widget = NUxGenerator::ConvertParamsToWidget(count, list, "amqp://gen");
    ASSERT_TRUE(widget.__isset.comboEntryWidget);
    const UxComboEntryList& combo = widget.comboEntryWidget;
    EXPECT_TRUE(combo.__isset.intValue);
    EXPECT_FALSE(combo.__isset.doubleValue || combo.__isset.stringValue || combo.__isset.boolValue);
    // The bindings inside add their own "_" and name to the entry's prefix.
    EXPECT_EQ(combo.intValue.currentValue.value_URI, "amqp://gen_Layers_Mode__Layers_Value");
    EXPECT_EQ(combo.selection.currentUID.value_URI, "amqp://gen_Layers_Mode__Mode_Value");
    EXPECT_EQ(combo.visible.value_URI, "amqp://gen_Layers_Mode_Visible");
}

TEST(GeneratorTest, CombinedEntriesAreHandedOutWholeWhileTheirValueChangesOnAnotherThread)
{
    auto* count = Lasting<NUIIntParam>();
    count->Init(1, 0, 1000, "Layers");
    auto* list = Lasting<NUIListParam>();
    list->SetName("Mode");
    list->AddItem(new NListItem("Auto", "", 1, true, nullptr));
    // The value and its visibility change on another thread while entries are
    // made and handed out: the entry's own fields and those of the value's
    // binding inside it follow them there.
    std::atomic<bool> handing{true};
    std::thread changer([&] {
        for (int value = 0; handing; value = (value + 1) % 1000)
        {
            count->SetValue(value);
            count->SetVisible(value % 2 == 0);
        }
    });
    for (int i = 0; i < 50; ++i)
    {
        const UxWidget widget = NUxGenerator::ConvertParamsToWidget(count, list, "amqp://gen");
        EXPECT_EQ(widget.comboEntryWidget.intValue.currentValue.value_URI, "amqp://gen_Layers_Mode__Layers_Value");
        EXPECT_EQ(widget.comboEntryWidget.visible.value_URI, "amqp://gen_Layers_Mode_Visible");
    }
    handing = false;
    changer.join();
}
} // namespace
