/*
 * Computes a measure's value from its linked tool dimensions and writes an entered value back into
 * the first one. Both directions run through observers: a link's change leads to UpdateMeasure,
 * and setting the value leads back to UpdateObserver. The circle ends because a link does not
 * write a number its dimension already has.
 */
#include "NToolAssemblyMeasure.h"

namespace
{
// Wide enough for any difference of two tool dimensions.
const double VALUE_LIMIT = 1000.0;
} // namespace

NToolAssemblyMeasure::NToolAssemblyMeasure(std::string measureType, unsigned index) : mGroup("Measure", nullptr, index)
{
    label.Init("", "label");
    type.Init(measureType, "type");
    value.Init(0, -VALUE_LIMIT, VALUE_LIMIT, "");
    // The value stays hidden until UpdateObserver sees a label that is not empty.
    value.SetVisible(false);
    mGroup.Add(&label);
    mGroup.Add(&type);
    if (measureType == "Abs")
    {
        CreateToolDimenstionData("DataLink");
    }
    else if (measureType == "Diff(A-B)" || measureType == "Diff(B-A)" || measureType == "Equ")
    {
        // The order counts: elsewhere the first link is taken as A and the second as B.
        CreateToolDimenstionData("DataLink_A");
        CreateToolDimenstionData("DataLink_B");
    }
    label.AddObserver(this, OBSERVER_TYPE_ALL);
    value.AddObserver(this, OBSERVER_TYPE_ALL);
}

NToolAssemblyMeasure::~NToolAssemblyMeasure()
{
    // The links need no such call, since this object owns them and they go with it.
    label.RemoveObserver(this);
    value.RemoveObserver(this);
}

void NToolAssemblyMeasure::CreateToolDimenstionData(std::string groupName)
{
    NToolAssemblyMeasureLink* link = new NToolAssemblyMeasureLink(groupName);
    mLinks.emplace_back(link);
    mGroup.Add(link->GetGroup());
    link->AddObserver(this, OBSERVER_TYPE_ALL);
    // With the first of two links this does nothing yet, as a difference needs both.
    UpdateMeasure();
}

void NToolAssemblyMeasure::TakeDefaultFromLink()
{
    value.SetDefaultValueAsString(std::to_string(mLinks[0]->GetDefaultValue()));
}

void NToolAssemblyMeasure::UpdateMeasure()
{
    // With A = 50 and B = 42.5, "Diff(A-B)" gives 7.5 and "Diff(B-A)" gives -7.5.
    const std::string kind = type.GetValue();
    if (kind == "Abs" && mLinks.size() == 1)
    {
        value.SetValue(mLinks[0]->GetValue());
        TakeDefaultFromLink();
        return;
    }
    if (mLinks.size() != 2)
        return;
    const double a = mLinks[0]->GetValue();
    const double b = mLinks[1]->GetValue();
    if (kind == "Diff(A-B)")
    {
        value.SetValue(a - b);
    }
    else if (kind == "Diff(B-A)")
    {
        value.SetValue(b - a);
    }
    else if (kind == "Equ")
    {
        value.SetValue(0);
        // A is overwritten from B whichever of the two changed, so a change made to A alone is
        // undone.
        mLinks[0]->SetValue(b);
    }
}

void NToolAssemblyMeasure::UpdateObserver(NObservable* subject, void*)
{
    if (subject == &label)
    {
        value.SetName(label.GetValue());
        // Emptying the label later renames the value but does not hide it again.
        if (!label.GetValue().empty())
            value.SetVisible(true);
        return;
    }
    // Whatever is neither the label nor the value is one of the links.
    if (subject != &value)
    {
        UpdateMeasure();
        return;
    }
    const std::string kind = type.GetValue();
    const double entered = value.GetValue();
    if (kind == "Abs" && mLinks.size() == 1)
    {
        mLinks[0]->SetValue(entered);
        TakeDefaultFromLink();
    }
    else if (kind == "Diff(A-B)" && mLinks.size() == 2)
    {
        // Solved for A: entering 8 with B = 42.5 writes 50.5, and recomputing gives 8 again.
        mLinks[0]->SetValue(entered + mLinks[1]->GetValue());
    }
    else if (kind == "Diff(B-A)" && mLinks.size() == 2)
    {
        mLinks[0]->SetValue(mLinks[1]->GetValue() - entered);
    }
}

NUtils::NParamGroup* NToolAssemblyMeasure::GetGroup()
{
    return &mGroup;
}

const std::vector<std::unique_ptr<NToolAssemblyMeasureLink>>& NToolAssemblyMeasure::GetLinks() const
{
    return mLinks;
}
