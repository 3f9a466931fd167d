#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "NDrillFeature.h"
#include "NIntParam.h"
#include "NJobValidCheck.h"
#include "NObservable.h"
#include "NSetupGroup.h"
#include "NShape.h"
#include "NUIBoolParam.h"
#include "NUIListParam.h"
#include "NUIStringParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NJob
{

// Texts of a drill.
class NDrill_Language : public NUtils::NWLanguageDefinition
{
public:
    NDrill_Language();
    void DefineText() override;
};

// The drill features of one eye, in order. Feature groups are named "Feature"
// with their index and NumFeatures follows the list.
//
// The drill tells its own observers of every change of its list: before features
// go (so that nobody keeps a pointer to one) and after one was added.
//
// The list itself is guarded by the tray's trace lock, reached through mShape: a
// reader on another thread (an overlay renderer) holds LockFeatures() while it
// reads the list or a feature in it. Features join and leave the list under it,
// and a feature that left is deleted only after it is released: its observers may
// be in a call that waits for the trace.
class NDrill : public NUtils::NWLanguage, public NObservable
{
public:
    // Most features a drill carries; counts from outside above it are refused.
    static constexpr int MAX_FEATURES = 1000;

    // The group "Drill", appended to parent's child groups when parent is not null.
    explicit NDrill(NSetupGroup* parent);
    NDrill(const NDrill&) = delete;
    NDrill& operator=(const NDrill&) = delete;
    ~NDrill() override;

    // "Feature" followed by the index in decimal; the side drill names its features the same way.
    static std::string NameFeature(unsigned int index);

    // NumFeatures := the number of features, the groups renamed in order; the
    // first feature becomes the selected one when none is.
    void UpdateNumFeatures();
    // Replaces all features by NumFeatures blank ones for a reader to fill by
    // name. A count above MAX_FEATURES throws "ERR_DRILL_TOO_MANY_FEATURES" and
    // leaves the features as they were.
    void AllocateStorage();
    // Deletes every feature for a new job.
    void ClearFeatures();
    // Both throw "ERR_DRILL_FEATURE_OUT_OF_RANGE" for i < 0 or i >= the count.
    NDrillFeature& GetFeature(int i);
    NDrillFeature operator[](int i) const;
    // Appends a copy of feature (the index is not used: features are always
    // appended) with this drill's trace and feature's active flag; with link the
    // copy is connected. A full drill throws "ERR_DRILL_FEATURE_CANT_INSERT".
    void InsertFeature(unsigned int index, const NDrillFeature& feature, bool link);
    // Appends feature mirrored for the other eye: centre X values change sign,
    // box and edge values stay.
    void AddFlippedFeature(const NDrillFeature& feature, bool link);
    // i not below the count throws "ERR_DRILL_FEATURE_CANT_DELETE".
    void DeleteFeature(unsigned int i);
    // Every bridge hole (DrillTag 1) switches to CENTER values.
    void ConvertChemFeaturesToCenter();
    // Selects every feature once in order, connecting each, then selects the first.
    void PostJobInitialize();
    // ChemBridgeSize := "30.00mm" for a DBL of 0, otherwise DBL + 15 to hundredths.
    void UpdateInitialBridgeSize(double dbl, double);

    NSetupGroup* GetGroup();
    const NJobValidCheck& GetValidCheck() const;
    // Not locked without a trace: such a drill is not shared.
    std::unique_lock<std::recursive_mutex> LockFeatures() const;

private:
    [[noreturn]] void Fail(const char* id) const;
    void AnnounceListChange();
    // Takes every feature off the list under the lock and deletes them after it.
    void DropFeatures();

    NSetupGroup mGroup;
    NJobValidCheck mValidCheck;

public:
    NShape* mShape;                        // not owned: the same side lens's "EdgeShape", given to inserted features
    std::vector<NDrillFeature*> mFeatures; // owned
    NIntParam NumFeatures;
    NIntParam SelectedIndex; // -1: none
    NUIListParam RecutPref;  // 0 modified features, 1 all features
    NUIBoolParam EdgeChemLens;
    NUIBoolParam EdgeChemClip;
    NUIStringParam ChemBridgeSize;
    char mSide; // 'R' or 'L', set by the tray
    // Told when the edited feature moved or changed its size or kind, so that
    // drawings of the drill follow.
    NObservable mGeometry;
};

} // namespace NJob
