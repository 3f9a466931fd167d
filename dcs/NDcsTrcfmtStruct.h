#pragma once

#include <cstdint>

// One trace format the blocker offers a lab host.
struct NDcsTrcfmtStruct
{
    // DCS trace format number, 1 to 4.
    int32_t mFormat = 1;
    // 400 or 800.
    int32_t mPoints = 400;
    // 'E' even, 'U' uneven, 'C' creative.
    char mAngle = 'E';
    // The blocker always offers both sides.
    char mSide = 'B';
};
