/*
 * Copies the list before choosing the selection, because the id has to be looked up among the new
 * items.
 */
#include "NUIListParam.h"

NUIListParam::NUIListParam() : NUIParam(), NListParam()
{
    mType = PARAM_UI_LIST;
}

NUIListParam& NUIListParam::operator=(const NUIListParam& other)
{
    NListParam::operator=(other);
    // Without a selected item in the source, id 0 is requested.
    const NListItem* selected = other.GetListItem(-1);
    GoToID(selected != nullptr ? selected->GetId() : 0, CHANGE_SELECTED);
    mVisible = other.mVisible;
    mEnabled = other.mEnabled;
    CopyUserLevel(other);
    SetChanged(nullptr);
    NotifyObservers();
    return *this;
}
