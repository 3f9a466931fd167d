#include "NShapeClear.h"

namespace NJob
{

void ClearShape(NShape& shape)
{
    // Points and derived values go together: no reader sees the one without the other.
    const auto lock = shape.LockTrace();
    shape.ClearPoints();
    shape.mBoxWidth = shape.mMaxX = shape.mMinX = 0.0;
    shape.mBoxHeight = shape.mMaxY = shape.mMinY = 0.0;
    shape.mCircumference = shape.mCircumference3D = 0.0;
    shape.mMaxDiameter = 0.0;
    shape.mCenterX = shape.mCenterY = 0.0;
    shape.A.SetValue(0.0);
    shape.B.SetValue(0.0);
    shape.C.SetValue(0.0);
}

} // namespace NJob
