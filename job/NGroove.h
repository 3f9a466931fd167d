#pragma once

#include "NJobValidCheck.h"
#include "NSetupGroup.h"
#include "NUIDoubleParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NJob
{

// Texts of a groove.
class NGroove_Language : public NUtils::NWLanguageDefinition
{
public:
    NGroove_Language();
    void DefineText() override;
};

// Width and depth of the groove an eye's frame needs, in mm; hidden on the panel.
class NGroove : public NUtils::NWLanguage
{
public:
    // Builds the group "Groove" as a child of the eye's group. The group stays
    // there when the groove goes: the eye is destroyed with it.
    explicit NGroove(NSetupGroup* parent);
    NGroove(const NGroove&) = delete;
    NGroove& operator=(const NGroove&) = delete;

    NSetupGroup* GetGroup();
    const NJobValidCheck& GetValidCheck() const;

private:
    NSetupGroup mGroup;
    NJobValidCheck mValidCheck;

public:
    NUIDoubleParam Width; // 0..1.25 mm
    NUIDoubleParam Depth; // 0..1.25 mm
};

} // namespace NJob
