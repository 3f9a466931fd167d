#pragma once

#include <string>

#include "NBoolParam.h"
#include "NIntParam.h"
#include "NStringParam.h"

// A top-side clamp; the machine has two built in, neither stored.
class NTopSideClamp
{
public:
    NTopSideClamp(std::string clampName, unsigned int id, int a, int b);
    NTopSideClamp(const NTopSideClamp&) = delete;
    NTopSideClamp& operator=(const NTopSideClamp&) = delete;
    virtual ~NTopSideClamp();

    NStringParam name;
    NIntParam ASize;
    NIntParam BSize;
    NStringParam image;
    NIntParam uid;
    NBoolParam Installed;
};
