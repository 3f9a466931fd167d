#pragma once

#include "NParamGroup.h"
#include "NStringParam.h"
#include "NUIBoolParam.h"
#include "NUIIntParam.h"
#include "NUIStringParam.h"

// A blocking chuck: the group "root" of its own file in the chuck folder, saved
// by the periodic setup store.
class NChuck : public NUtils::NParamGroup
{
public:
    // A chuck named by the empty text, uid 0, both sizes 20, not installed.
    NChuck();
    NChuck(const NChuck&) = delete;
    NChuck& operator=(const NChuck&) = delete;
    ~NChuck() override;

    NUIStringParam name;
    NUIIntParam ASize;
    NUIIntParam BSize;
    NStringParam image;
    NUIIntParam uid;
    NUIBoolParam Installed;
};
