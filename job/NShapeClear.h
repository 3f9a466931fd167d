#pragma once

#include "NShape.h"

namespace NJob
{

// Empties a trace for a new job: no points, its derived sizes and its panel
// values at 0.
void ClearShape(NShape& shape);

} // namespace NJob
