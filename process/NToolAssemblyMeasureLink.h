#pragma once

#include <string>

#include "NObservable.h"
#include "NObserver.h"
#include "NParamGroup.h"
#include "NStringParam.h"

class NParam;

// One side of a measure: names a tool of the assembly and one of its dimensions,
// and, once bound to that dimension, reads and writes it through its text form.
// A change of the dimension is passed on to the link's own observers.
class NToolAssemblyMeasureLink : public NObservable, public NObserver
{
public:
    // The group named groupName ("DataLink", "DataLink_A" or "DataLink_B").
    explicit NToolAssemblyMeasureLink(const std::string& groupName);
    NToolAssemblyMeasureLink(const NToolAssemblyMeasureLink&) = delete;
    NToolAssemblyMeasureLink& operator=(const NToolAssemblyMeasureLink&) = delete;
    ~NToolAssemblyMeasureLink() override;

    // Observes the dimension and tells the link's observers, so that the measure
    // recomputes.
    void Bind(NParam* dimension);
    NParam* GetBound() const;
    // 0 while unbound, else the dimension's text read as a decimal number.
    double GetValue() const;
    // The dimension's default text read the same way (0 while unbound).
    double GetDefaultValue() const;
    // Writes x as "%f" into the dimension when it differs from GetValue(); nothing
    // while unbound.
    void SetValue(double x);
    void UpdateObserver(NObservable* subject, void* data) override;

    NUtils::NParamGroup* GetGroup();

private:
    NUtils::NParamGroup mGroup;

public:
    NStringParam toolName;
    NStringParam toolDimension;

private:
    NParam* mBound;
};
