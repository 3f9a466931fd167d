/*
 * Binds the parameters of the user management to the log-in block: the constructor creates one
 * binding per parameter, hands each to the generator's lists and then copies the bindings' present
 * fields into the inherited widget struct. The widget therefore holds a snapshot from
 * construction, while later changes travel through the bindings.
 */
#include "NUxUserManagement.h"

#include <cstdio>

#include "HmiToParamBroker.h"
#include "NUserManagement.h"
#include "NUxGenerator.h"

NUxUserManagement::NUxUserManagement(NUserManagement* users, std::string base)
    : mUsers(users), mBaseURI(std::move(base))
{
    const std::string prefix = mBaseURI + "_Management_";
    std::printf("NUxUserManagement::Initialize for %s & %p\n", prefix.c_str(), static_cast<void*>(mUsers));
    std::fflush(stdout);
    // All binding pointers then stay null, and only the trace line above has been written.
    if (mUsers == nullptr)
        return;

    // Done before the level's binding is created further down, so the level is already kept from
    // the panel when that binding comes into being.
    HmiToParamBroker::GetInstance()->KeepFromPanel(&mUsers->UserLevel);
    mHeader = new NUxString(&mUsers->UserManagement, prefix);
    gCreatedStrings.push_back(mHeader);
    mSelection = new NUxList(&mUsers->UserSelection, prefix);
    gCreatedLists.push_back(mSelection);
    mCode = new NUxString(&mUsers->Password, prefix);
    gCreatedStrings.push_back(mCode);
    // Must exist before the two buttons, which both take this pointer.
    mCommand = new NUxString(&mUsers->Command, prefix);
    gCreatedStrings.push_back(mCommand);
    mOk = new NUxCommand(&mUsers->OkBtn, prefix, mCommand);
    gCreatedCommands.push_back(mOk);
    mCancel = new NUxCommand(&mUsers->CancelBtn, prefix, mCommand);
    gCreatedCommands.push_back(mCancel);
    mCheckResult = new NUxBool(&mUsers->CheckResult, prefix);
    gCreatedBools.push_back(mCheckResult);
    mError = new NUxString(&mUsers->ErrorMsg, prefix);
    gCreatedStrings.push_back(mError);
    mErrorShown = new NUxBool(&mUsers->ShowErrorMsg, prefix);
    gCreatedBools.push_back(mErrorShown);
    mLevel = new NUxInteger(&mUsers->UserLevel, prefix);
    gCreatedInts.push_back(mLevel);

    // Each binding is bound already, and panel writes refresh it on their threads.
    __set_header(mHeader->Fields().currentValue);
    __set_userSelection(mSelection->Fields());
    // A copy, so the key pad flag goes to the widget without touching the binding's own fields.
    UxDataString input = mCode->Fields();
    UxBool keyPad;
    keyPad.value = true;
    input.__set_keyPadEntry(keyPad);
    __set_input(input);
    __set_buttonOk(mOk->Fields());
    __set_buttonCancel(mCancel->Fields());
    __set_checkResult(mCheckResult->Fields().currentValue);
    __set_errorMessage(mError->Fields().currentValue);
    __set_showErrorMessage(mErrorShown->Fields().currentValue);
    __set_currentUserLevel(mLevel->Fields().currentValue);
}

// The raw binding pointers are not deleted here, as the generator's lists still hold them.
NUxUserManagement::~NUxUserManagement() = default;

void NUxUserManagement::UpdateObserver(NObservable*, void*) {}
