/*
 * Sets up the two sizes of an eye's groove as parameters that start hidden, with one check entry
 * each. The constructor does all the work: it hangs the group into the eye's group and treats both
 * values alike in a loop. Visibility is then switched by the owning eye, according to its frame
 * type.
 */
#include "NGroove.h"

#include "NWClassID.h"

namespace NJob
{
namespace
{
const unsigned int GROOVE_CHECK_MASK = 4;
const double MAX_GROOVE = 1.25;
} // namespace

NGroove_Language::NGroove_Language() : NWLanguageDefinition("NJob", "NGroove") {}

void NGroove_Language::DefineText()
{
    SetText("ERR_WIDTH_INVALID", "The groove width is invalid.");
    SetText("ERR_DEPTH_INVALID", "The groove depth is invalid.");
}

NGroove::NGroove(NSetupGroup* parent) : NWLanguage(NUtils::NWClassID("NJob", "NGroove")), mGroup("Groove")
{
    NGroove_Language texts;
    texts.LoadText();
    mValidCheck.SetOwner(this);
    if (parent != nullptr)
        parent->mGroups.push_back(&mGroup);

    // The two arrays run in parallel: names[i] is both the parameter name and the panel label of
    // values[i], so their order must match.
    NUIDoubleParam* values[] = {&Width, &Depth};
    const char* names[] = {"Width", "Depth"};
    for (int i = 0; i < 2; ++i)
    {
        values[i]->Init(0.0, 0.0, MAX_GROOVE, names[i]);
        values[i]->SetUILabel(names[i]);
        values[i]->SetVisible(false);
        mGroup.AddParam(values[i]);
    }
    mValidCheck.AddCheck(&Width, GROOVE_CHECK_MASK, "ERR_WIDTH_INVALID");
    mValidCheck.AddCheck(&Depth, GROOVE_CHECK_MASK, "ERR_DEPTH_INVALID");
}

NSetupGroup* NGroove::GetGroup()
{
    return &mGroup;
}

const NJobValidCheck& NGroove::GetValidCheck() const
{
    return mValidCheck;
}

} // namespace NJob
