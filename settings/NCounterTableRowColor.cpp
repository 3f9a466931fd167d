/*
 * Stores the four colour components as given, without limiting them to 255.
 */
#include "NCounterTableRowColor.h"

NCounterTableRowColor::NCounterTableRowColor(uint16_t red, uint16_t green, uint16_t blue, uint16_t alpha)
    : red(red), green(green), blue(blue), alpha(alpha)
{
}

NCounterTableRowColor::~NCounterTableRowColor() = default;
