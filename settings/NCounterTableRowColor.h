#pragma once

#include <cstdint>

// The colour of a row of a counter table, each component 0 to 255.
class NCounterTableRowColor
{
public:
    NCounterTableRowColor(uint16_t red = 255, uint16_t green = 255, uint16_t blue = 255, uint16_t alpha = 255);
    virtual ~NCounterTableRowColor();

    uint16_t red;
    uint16_t green;
    uint16_t blue;
    uint16_t alpha;
};
