/*
 * Gives the parameters of a chuck their start values, limits and stored names, then adds them to
 * the group by address, as members of the same object.
 */
#include "NChuck.h"

#include <limits>

NChuck::NChuck() : NParamGroup("root", nullptr, 0)
{
    name.Init("", "name");
    ASize.Init(20, 0, std::numeric_limits<int>::max(), "ASize");
    BSize.Init(20, 0, std::numeric_limits<int>::max(), "BSize");
    image.Init("", "image");
    uid.Init(0, 0, 1000, "uid");
    Installed.Init(false, "Installed");
    for (NParam* param : std::initializer_list<NParam*>{&name, &uid, &image, &ASize, &BSize, &Installed})
        Add(param);
}

NChuck::~NChuck() = default;
