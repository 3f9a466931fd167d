#pragma once

#include <memory>
#include <vector>

#include "NIntParam.h"
#include "NToolPoint.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

// Texts of the profile checks.
class NToolProfile_Language : public NUtils::NWLanguageDefinition
{
public:
    NToolProfile_Language();
    void DefineText() override;
};

// The cutting edge of a tool as an ordered list of points; a value the caller
// owns.
class NToolProfile : public NUtils::NWLanguage
{
public:
    NToolProfile();
    // Copies every point.
    NToolProfile(const NToolProfile& other);
    NToolProfile& operator=(const NToolProfile&) = delete;
    ~NToolProfile() override;

    // Appends a copy of the point and counts it; nothing is checked.
    void NewNToolAddToolPoint(const NToolPoint& point);
    const std::vector<std::unique_ptr<NToolPoint>>& GetPoints() const;

    NIntParam NumToolPoints;

private:
    std::vector<std::unique_ptr<NToolPoint>> mPoints;
};
