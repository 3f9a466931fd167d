#pragma once

#include <memory>
#include <string>
#include <vector>

#include "NObserver.h"
#include "NParamGroup.h"
#include "NStringParam.h"
#include "NToolAssemblyMeasureLink.h"
#include "NUIDoubleParam.h"
#include "NUIStringParam.h"

// A value the operator measures on a tool assembly and enters on the panel. Its
// type ties it to one or two tool dimensions (A and B, through its links):
// "Abs" shows A, "Diff(A-B)" A - B, "Diff(B-A)" B - A, and an entered value is
// written into A; "Equ" shows 0 and keeps A equal to B. Other types have no links.
class NToolAssemblyMeasure : public NObserver
{
public:
    // The group "Measure" at the given position among the assembly's measures.
    NToolAssemblyMeasure(std::string measureType, unsigned index);
    NToolAssemblyMeasure(const NToolAssemblyMeasure&) = delete;
    NToolAssemblyMeasure& operator=(const NToolAssemblyMeasure&) = delete;
    ~NToolAssemblyMeasure() override;

    // Adds a link whose group is named groupName and recomputes.
    void CreateToolDimenstionData(std::string groupName);
    // The value from the links, with notification.
    void UpdateMeasure();
    // A new label names the value (and shows it once named); a link's change
    // recomputes; an entered value is written back into the first link.
    void UpdateObserver(NObservable* subject, void* data) override;

    NUtils::NParamGroup* GetGroup();
    const std::vector<std::unique_ptr<NToolAssemblyMeasureLink>>& GetLinks() const;

private:
    // For "Abs": the value's default follows the dimension's default.
    void TakeDefaultFromLink();

    NUtils::NParamGroup mGroup;

public:
    NUIStringParam label;
    NStringParam type;
    // Not stored; named by the label.
    NUIDoubleParam value;

private:
    std::vector<std::unique_ptr<NToolAssemblyMeasureLink>> mLinks;
};
