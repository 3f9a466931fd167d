/*
 * Connects a measure to one tool dimension, reading and writing it as text and passing its changes
 * on. Until Bind is called the link reads 0 and ignores writes.
 */
#include "NToolAssemblyMeasureLink.h"

#include <cstdio>

#include "NDoubleParam.h"
#include "NParam.h"

NToolAssemblyMeasureLink::NToolAssemblyMeasureLink(const std::string& groupName)
    : mGroup(groupName, nullptr, 0), mBound(nullptr)
{
    toolName.Init("", "toolName");
    toolDimension.Init("", "toolDimension");
    mGroup.Add(&toolName);
    mGroup.Add(&toolDimension);
}

NToolAssemblyMeasureLink::~NToolAssemblyMeasureLink()
{
    if (mBound != nullptr)
        mBound->RemoveObserver(this);
}

// The dimension must not be null and must outlive the link, whose destructor still uses it. It is
// stored before observers are told, so they already read its real value.
void NToolAssemblyMeasureLink::Bind(NParam* dimension)
{
    mBound = dimension;
    dimension->AddObserver(this, OBSERVER_TYPE_ALL);
    SetChanged();
    NotifyObservers();
}

NParam* NToolAssemblyMeasureLink::GetBound() const
{
    return mBound;
}

double NToolAssemblyMeasureLink::GetValue() const
{
    return mBound == nullptr ? 0.0 : NDoubleParam::ReadDouble(mBound->ToString());
}

double NToolAssemblyMeasureLink::GetDefaultValue() const
{
    return mBound == nullptr ? 0.0 : NDoubleParam::ReadDouble(mBound->GetDefaultToString());
}

void NToolAssemblyMeasureLink::SetValue(double x)
{
    // Skipping an equal number stops the circle between measure and dimension.
    if (mBound == nullptr || x == GetValue())
        return;
    char text[64];
    // Six decimals are kept, so 0.12345678 is written as 0.123457.
    std::snprintf(text, sizeof(text), "%f", x);
    mBound->SetValueAsString(text, false, nullptr, true);
}

void NToolAssemblyMeasureLink::UpdateObserver(NObservable*, void*)
{
    SetChanged();
    NotifyObservers();
}

NUtils::NParamGroup* NToolAssemblyMeasureLink::GetGroup()
{
    return &mGroup;
}
