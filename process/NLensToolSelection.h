#pragma once

#include "NIntParam.h"
#include "NListParam.h"
#include "NObserver.h"
#include "NWLanguage.h"

class NToolStore;

// The tool choice of one eye: for nine process phases a list of the tools that
// can do the phase on the lens material, with one chosen. The lists follow the
// lens's material list (its selected label is the material name) and the eye's
// frame type: rimless and grooved frames call for non-bevel tools where the
// geometry matters, other frames for bevel tools. A lab host can request tools
// by uid; the finishing and grooving requests are honoured.
class NLensToolSelection : public NUtils::NWLanguage, public NObserver
{
public:
    // Ids of the fixed items that lead the lists.
    static constexpr int ID_NONE = -2;
    static constexpr int ID_UNKNOWN_REQUESTED_TOOL = -1;

    // The lists hold their fixed items; nothing is registered with the two lists
    // until ObserveLists.
    NLensToolSelection(NToolStore* toolStore, NListParam* materialList, NListParam* frameTypeList);
    NLensToolSelection(const NLensToolSelection&) = delete;
    NLensToolSelection& operator=(const NLensToolSelection&) = delete;
    // Leaves the observer lists of the material and frame-type lists.
    ~NLensToolSelection() override;

    // Empties the list, then appends "NONE" (when asked) and the disabled
    // "UNKNOWN REQUESTED TOOL", and selects the first of them.
    void InitializeList(NListParam& list, bool withNone);
    // Every list back to its fixed items.
    void ResetLists();
    // Appends the store's tools to each list for the selected material; nothing
    // while the material list holds no valid material.
    void FillListsFromToolStore();
    // Rebuilds the lists for the current material and frame type and chooses a
    // tool per list.
    void UpdateLists();
    // Observes the material and frame-type lists it was built with; a second call
    // changes nothing.
    void ObserveLists();
    // A change of the material or frame-type list rebuilds the lists; the
    // clearing of the material list and item changes of the frame-type list do not.
    void UpdateObserver(NObservable* subject, void* data) override;

    NListParam Roughing;
    NListParam Finishing;
    NListParam DryPolishing;
    NListParam WetPolishing;
    NListParam Drilling;
    NListParam Shelving;
    NListParam Grooving;
    NListParam FrontSafetyBevelling;
    NListParam BackSafetyBevelling;

    // Requested tool uids, 0 for none.
    NIntParam _KVZ_ROUGH_TOOL;
    NIntParam _KVZ_FINISH_TOOL;
    NIntParam _KVZ_DRY_POLISH_TOOL;
    NIntParam _KVZ_WET_POLISH_TOOL;
    NIntParam _KVZ_DRILL_TOOL;
    NIntParam _KVZ_SHELF_TOOL;
    NIntParam _KVZ_GROOVE_TOOL;
    NIntParam _KVZ_FRONT_SB_TOOL;
    NIntParam _KVZ_BACK_SB_TOOL;

private:
    // Selects the first enabled item after the leading one, if any.
    static void SelectFirstEnabled(NListParam& list);
    // Selects the item with the requested id, enabled or not; false when none has it.
    static bool SelectRequested(NListParam& list, int id);
    void SelectGroovingTool();

    NToolStore* mToolStore;
    NListParam* mMaterialList;
    NListParam* mFrameTypeList;
    bool mRimlessOrGroove;
};
