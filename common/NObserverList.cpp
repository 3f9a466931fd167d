#include "NObserverList.h"

void NObserverList::Grow()
{
    NObserver** entries = new NObserver*[mCapacity * 2];
    std::copy(mEntries, mEntries + mSize, entries);
    if (mEntries != mInPlace)
        delete[] mEntries;
    mEntries = entries;
    mCapacity *= 2;
}
