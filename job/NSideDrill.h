#pragma once

#include <vector>

#include "NIntParam.h"
#include "NJobValidCheck.h"
#include "NSetupGroup.h"
#include "NShape.h"
#include "NSideDrillFeature.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NJob
{

// Texts of a side drill.
class NSideDrill_Language : public NUtils::NWLanguageDefinition
{
public:
    NSideDrill_Language();
    void DefineText() override;
};

// The side-drill features of one eye, in order. Feature groups are named
// "Feature" with their index and NumFeatures follows the list.
class NSideDrill : public NUtils::NWLanguage
{
public:
    // Most features a side drill carries; counts from outside above it are refused.
    static constexpr int MAX_FEATURES = 1000;

    // The group "SideDrill", appended to parent's child groups when parent is not null.
    explicit NSideDrill(NSetupGroup* parent);
    NSideDrill(const NSideDrill&) = delete;
    NSideDrill& operator=(const NSideDrill&) = delete;
    ~NSideDrill() override;

    // NumFeatures := the number of features, the groups renamed in order.
    void UpdateNumFeatures();
    // Replaces all features by NumFeatures blank ones (without trace) for a reader
    // to fill by name. A count above MAX_FEATURES throws
    // "ERR_DRILL_TOO_MANY_FEATURES" and leaves the features as they were.
    void AllocateStorage();
    // Appends a copy of feature's type and values with this side drill's trace
    // (the index is not used). A full side drill throws "ERR_DRILL_FEATURE_CANT_INSERT".
    void InsertFeature(unsigned int index, const NSideDrillFeature& feature);
    // A copy of feature i; i < 0 or i >= the count throws "ERR_DRILL_FEATURE_OUT_OF_RANGE".
    NSideDrillFeature operator[](int i) const;

    NSetupGroup* GetGroup();
    const NJobValidCheck& GetValidCheck() const;

private:
    NSetupGroup mGroup;
    NJobValidCheck mValidCheck;

public:
    NShape* mShape;                            // not owned: the same side lens's "EdgeShape"
    std::vector<NSideDrillFeature*> mFeatures; // owned
    NIntParam NumFeatures;
};

} // namespace NJob
