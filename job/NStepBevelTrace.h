#pragma once

#include <array>

#include "NShape.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NJob
{

class NStepBevel;

// Texts of the step trace construction.
class NStepBevelTrace_Language : public NUtils::NWLanguageDefinition
{
public:
    NStepBevelTrace_Language();
    void DefineText() override;
};

// Builds a lens's step (shelf) trace from its edge trace: every edge point moves
// inward by a step height interpolated in angle between eight direction heights,
// loops the offset outline forms are collapsed and points closer than 0.05 mm to
// their successor are dropped.
class NStepBevelTrace : public NUtils::NWLanguage
{
public:
    // Step heights in mm at 0, 45, 90, ... 315 degrees (right, top right, top,
    // top left, left, bottom left, bottom, bottom right); positive moves inward.
    typedef std::array<double, 8> Heights;

    // Densified edge traces have no segment longer than this (mm).
    static constexpr double MAX_SPACING = 0.75;
    // Step points closer than this to their successor are dropped (mm).
    static constexpr double MIN_SPACING = 0.05;

    NStepBevelTrace(const NShape& edge, NShape& step, const Heights& heights);

    // The construction of a step bevel: reads its edge and step traces, its eight
    // direction heights (as read) and LensSideReference; nothing happens without
    // both traces, with an empty edge or a reference other than 'R'.
    static void Create(NStepBevel& bevel, double x, double y);

    // Rebuilds the step trace. When the edge trace is moved and the step trace is
    // not, the step trace's box centre is moved to (x, y) and it is marked moved.
    // An edge that encloses no area (fewer than 3 distinct points, all on one
    // line) throws "ERR_STEP_EDGE_DEGENERATE", one that crosses or touches itself
    // "ERR_STEP_EDGE_SELF_CROSSING"; the step trace is then left empty.
    void Build(double x, double y);

    // The step height at a trace angle (radians), linear within each 45 degree octant.
    static double HeightAt(double angle, const Heights& heights);

private:
    const NShape& mEdge;
    NShape& mStep;
    Heights mHeights;
};

} // namespace NJob
