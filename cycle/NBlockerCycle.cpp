/*
 * Builds the blocker's cycle engine on NCycle and turns failing settings saves into operator
 * notices. The constructor subscribes to the setup store's mSaveFailure and the destructor
 * unsubscribes. The first look at the value and later change calls both end in NoticeSaveFailure,
 * which posts the translated text.
 */
#include "NBlockerCycle.h"

#include "NBlockerCycleStatus.h"
#include "NSetupSystem.h"
#include "NWStringVar.h"

NBlockerCycle_Language::NBlockerCycle_Language() : NWLanguageDefinition("VQX", "NBlockerCycle") {}

void NBlockerCycle_Language::DefineText()
{
    SetText("SETTINGS_NOT_SAVED",
            "The settings could not be saved: %STRING_A%.\nThe machine tries again every few seconds; changes made "
            "since the last successful save are lost if it is switched off before a save succeeds.");
}

NBlockerCycle::NBlockerCycle(NCycleState* initialState, NBlockerCycleStatus* status, NMachine* machine)
    : NCycle("Trosk", initialState, status, nullptr),
      NWLanguage(NUtils::TextOwner<NBlockerCycle_Language>("VQX", "NBlockerCycle")), mBlockerStatus(status),
      mMachine(machine), mBlockerLogSource("NBlockerCycle")
{
    AttachCommand(&mCommandObject);
    // Subscribing before reading the value leaves no gap in which a failure could be missed.
    NSetupSystem::mSetupSys.mSaveFailure.AddObserver(this);
    // Saves may have failed before the engine was built.
    NoticeSaveFailure(NSetupSystem::mSetupSys.mSaveFailure.GetValue());
}

NBlockerCycle::~NBlockerCycle()
{
    // Unsubscribing comes first, so that the store does not notify an engine whose thread is
    // already being ended.
    NSetupSystem::mSetupSys.mSaveFailure.RemoveObserver(this);
    // The command object goes before the engine's own destructor ends the thread
    // that reads it, so the thread is ended here first.
    EndCycle();
}

void NBlockerCycle::UpdateObserver(NObservable* subject, void*)
{
    if (subject == &NSetupSystem::mSetupSys.mSaveFailure)
        NoticeSaveFailure(NSetupSystem::mSetupSys.mSaveFailure.GetValue());
}

void NBlockerCycle::NoticeSaveFailure(const std::string& failure)
{
    // An empty text posts nothing, which also covers the constructor's call when no save has
    // failed.
    if (failure.empty())
        return;
    PostNotice(
        NUtils::NWStringVar("STRING_A", failure).ReplaceVariables(GetTranslatedText("SETTINGS_NOT_SAVED").GetText()));
}
