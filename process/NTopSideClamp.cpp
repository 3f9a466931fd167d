/*
 * Gives the clamp's parameters their start values and limits: sizes from 0 up, uid from 0 to 1000,
 * not installed.
 */
#include "NTopSideClamp.h"

#include <limits>

NTopSideClamp::NTopSideClamp(std::string clampName, unsigned int id, int a, int b)
{
    name.Init(clampName, "name");
    ASize.Init(a, 0, std::numeric_limits<int>::max(), "ASize");
    BSize.Init(b, 0, std::numeric_limits<int>::max(), "BSize");
    image.Init("", "image");
    uid.Init(static_cast<int>(id), 0, 1000, "uid");
    Installed.Init(false, "Installed");
}

NTopSideClamp::~NTopSideClamp() = default;
