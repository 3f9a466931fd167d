#pragma once

#include <array>

#include "NBevel.h"
#include "NJobValidCheck.h"
#include "NObservable.h"
#include "NShape.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"

namespace NJob
{

// The step (shelf) of a lens: a bevel whose position list offers the shelf
// positions, plus the shelf height at eight directions around the lens and one
// that sets all eight. It keeps the heights consistent (a side height moves its
// two corners to the mean of their sides) and tells its own observers (the tray)
// of every change it heard.
//
// The step trace is built from the lens's edge trace by CreateStepBevelFromEdge
// (the construction itself is NStepBevelTrace), which works on the two trace
// pointers, the eight direction heights and LensSideReference.
class NStepBevel : public NBevel, public NObservable
{
public:
    // Notification data of the step bevel's own height updates, which it ignores.
    static void* const OWN_UPDATE;
    // Check mask of the shelf-width entries.
    static constexpr unsigned int SHELF_CHECK_MASK = 4;

    NStepBevel(const char* name, NSetupGroup* parent);
    // Stops observing the heights before its members go.
    ~NStepBevel() override;

    // The consistency rules of the heights, the position change of Type, then
    // the step bevel's own notification.
    void UpdateObserver(NObservable* subject, void* data) override;

    using NBevel::Clear;
    // Links off, observers and checks reset; with withoutShelfChecks false the four
    // side heights are checked again; with clearValues the bevel base is cleared and
    // the nine heights emptied. Links that have partners are switched on again.
    void Clear(bool withoutShelfChecks, bool clearValues);
    // At least one of the nine heights is valid.
    bool HasHeight() const;
    // Value 0, empty, marked set; its observers hear of it whatever its changed flag said.
    void ClearAndSetEmpty(NUIDoubleParam* height);
    // Switches off, at both ends, the links of the heights, Type, Modifier and Curve,
    // so that values received for one lens are not copied to the other.
    void DisableLinks();
    // Observes the nine heights (once each).
    void AddObservers();

    // The shelf-width entries (none until Clear with withoutShelfChecks false).
    const NJobValidCheck& GetShelfValidCheck() const;

    // Rebuilds the step trace from the edge trace; (x, y) is where a moved edge
    // trace's step trace is centred. Nothing happens without both traces, with an
    // empty edge or with LensSideReference other than 'R'.
    void CreateStepBevelFromEdge(double x, double y);

    // The lens's traces, not owned; set by the lens.
    NShape* mShelfShape;
    NShape* mEdgeShape;

private:
    // The corner between two sides becomes their mean, set without links, then notified.
    void SetCorner(NUIDoubleParam& corner, const NUIDoubleParam& side1, const NUIDoubleParam& side2);
    // Value stored without links or notification (the caller notifies).
    static void SetQuietly(NUIDoubleParam& height, double value);

    NJobValidCheck mShelfChecks;

public:
    NUIDoubleParam HeightTop;      // 90 degrees
    NUIDoubleParam HeightBottom;   // 270 degrees
    NUIDoubleParam HeightLeft;     // 180 degrees
    NUIDoubleParam HeightRight;    // 0 degrees
    NUIDoubleParam HeightTopLeft;  // 135 degrees
    NUIDoubleParam HeightBotLeft;  // 225 degrees
    NUIDoubleParam HeightTopRight; // 45 degrees
    NUIDoubleParam HeightBotRight; // 315 degrees
    NUIDoubleParam HeightAll;      // sets the eight others
    NUIIntParam LensSideReference; // character code: 'R' (82) builds the step trace, down to 'F' (70)

private:
    // The nine heights in declared order (HeightAll last).
    std::array<NUIDoubleParam*, 9> AllHeights();
};

} // namespace NJob
