#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "NAtomicValue.h"
#include "NObservable.h"
#include "NSerializable.h"
#include "NSpinLock.h"

// Abstract base of every typed parameter: name, type code, flags and the link
// to one partner of the same kind with which it can share its value.
//
// Storing a value follows one frame in every kind: store, clear the empty flag,
// raise the set flag, recompute validity; on a change mark the parameter
// changed (with the setter's origin) and notify unless asked not to; then, when
// sharing is on, pass the value to the partner (UpdateFromLink), changed or not.
// A value received from the partner is never passed back.
class NParam : public NObservable, public NUtils::NSerializable
{
public:
    enum PARAM_TYPE : int32_t
    {
        PARAM_BOOL = 0,
        PARAM_INT = 1,
        PARAM_DOUBLE = 2,
        PARAM_STRING = 3,
        PARAM_LIST = 4,
        PARAM_ANGLE = 5,
        PARAM_UI_BOOL = 6,
        PARAM_UI_INT = 7,
        PARAM_UI_DOUBLE = 8,
        PARAM_UI_STRING = 9,
        PARAM_UI_LIST = 10,
        PARAM_UI_ANGLE = 11,
        PARAM_UI_BUTTON = 12
    };

    NParam(int type, bool emptyMeansInvalid);
    NParam(const NParam&) = delete;
    NParam& operator=(const NParam&) = delete;
    // Also unlinks a partner that still points here, so it never reaches a
    // destroyed parameter. Observers are not notified.
    virtual ~NParam();

    virtual bool IsValid() const = 0;
    // Parses the text in the kind's text form and stores it as the value. The
    // three trailing arguments have no effect in any kind.
    virtual void SetValueAsString(const std::string& text, bool flag, void* origin, bool notify) = 0;
    // Parses the text and stores it as the default: no flag, no notification,
    // no partner update.
    virtual void SetDefaultValueAsString(const std::string& text) = 0;
    virtual bool IsSetToDefault() const = 0;
    virtual void ResetToDefault() = 0;
    virtual std::string GetDefaultToString() const = 0;
    virtual std::string ToString() const = 0;
    // Takes the partner's value (called by the partner when sharing is on).
    virtual void UpdateFromLink() = 0;
    // Sharing on while both partners hold the same value, otherwise off.
    virtual void AutoEnableLink() = 0;
    // Why SetValueAsString with the text would not leave a valid value here (no
    // number, one outside the limits, an entry the list does not offer), said as
    // the end of a sentence about the text; empty when it would. The panel's
    // writes go through it, so that a mistyped value never replaces the one held.
    // Every text gives a valid truth value or text: those kinds take them all.
    virtual std::string TextRefusal(const std::string& text) const;
    // Common header of the binary form: type code, valid, empty,
    // empty-means-invalid, name. Each kind appends its own fields.
    void WriteObject(std::shared_ptr<NUtils::NOutputStream> stream) override;
    // Stores the fields read directly: no notification, no partner update, the
    // set flag stays, validity is not recomputed. Throws NUtils::NWUtilsException.
    void ReadObject(std::shared_ptr<NUtils::NInputStream> stream) override;

    const std::string& GetName() const { return *mName; }
    void SetName(const std::string& name);
    // Inline, as the other plain reads: a trace checks them of each of its
    // points' parameters when it takes the points back for a new job.
    int GetType() const { return mType; }

    bool IsEmpty() const { return mEmpty; }
    bool IsEmptyMeansInvalid() const { return mEmptyMeansInvalid; }
    // The set flag: raised by every value setter, cleared by the setup store
    // when it writes the parameter. Read and cleared from the save thread.
    bool IsSet() const;
    void ClearSetFlag();
    // What the setup store writes, taken as one view: under the state lock the set
    // flag is cleared and the text form and the valid and empty flags are read. A
    // setter racing it either lands wholly before it or raises the set flag again
    // after it, so that a later save writes the change.
    void TakeSavedState(std::string& text, bool& valid, bool& empty);

    // Asks the processor for the memory a store of the value works on, ahead
    // of a pass over many: the subject's first cache line, and the state with
    // the kind's value fields after it (under 64 bytes from the lock on for the
    // number kinds, so two lines at most).
    void Prefetch() const
    {
        const char* state = reinterpret_cast<const char*>(&mStateLock);
        __builtin_prefetch(this);
        __builtin_prefetch(state);
        __builtin_prefetch(state + 63);
    }
    // The same for a pass that asks only for the validity.
    void PrefetchValidity() const { __builtin_prefetch(&mValid); }

    NParam* GetPartner() const { return mPartner; }
    bool IsLinkEnabled() const;

    // Empties the parameter (and a sharing partner) and notifies both; the stored
    // value stays but no longer counts.
    void Clear();
    // With true: raises the empty flag and, when empty means invalid, clears the
    // valid flag. No notification, no partner update.
    void SetEmpty(bool empty);
    // Stores both flags as a setup file holds them: no notification, no partner
    // update, value and set flag untouched.
    void SetStoredFlags(bool empty, bool valid);
    // Single-flag setters for job objects: no notification, no partner update.
    void SetEmptyMeansInvalid(bool emptyMeansInvalid);
    void SetValid(bool valid);
    // Whether the job needs a value here; the panel side shows a required value
    // that is not valid as missing. No notification.
    void SetRequired(bool required);
    bool IsRequired() const { return mRequired; }
    // Raises the set flag only.
    void MarkSet();
    // Links both ways; with share on and a value here, the partner takes it.
    void LinkWith(NParam* partner, bool share);
    // Switches sharing on both partners; nothing is copied or notified.
    void EnableLink(bool enable, bool unused = false);

    // Setter callbacks of the panel bridge.
    static void StaticSetValueAsString(NParam* param, std::string text);
    static void StaticSetDefaultValueAsString(NParam* param, std::string text);

protected:
    // Step 1 of the frame, the part common to all kinds.
    void MarkStored();
    // Step 2 of the frame: mark changed with the origin and notify when asked;
    // the data is the kind's (null for plain value changes).
    void AnnounceChange(void* origin, bool notify, void* data = nullptr);
    // Step 3 of the frame: hand the value to the partner when sharing is on. Inline:
    // every store takes it.
    void PassToPartner()
    {
        NParam* partner = mPartner;
        if (mLinkEnabled && partner != nullptr)
            partner->UpdateFromLink();
    }
    // The end of every kind's copy assignment: marks the value set and changed,
    // notifies every observer (changed or not) and updates a sharing partner.
    void AnnounceCopy();
    // Linking with sharing on: the partner takes this value and its observers
    // always hear of it.
    void ShareWithPartner();
    // The end of every kind's AutoEnableLink, once the kind compared the values.
    void ApplyAutoLink(bool equal);
    // The partner as the given kind; null without a partner or of another kind.
    template <class T>
    T* PartnerAs() const
    {
        return dynamic_cast<T*>(GetPartner());
    }

    // A store of the value or its flags: the state lock, with the store count
    // odd while it runs.
    class StateWrite
    {
    public:
        explicit StateWrite(NParam& param) : mParam(param)
        {
            mParam.mStateLock.lock();
            // One writer at a time under the lock: no read-modify-write needed.
            mParam.mStores.store(mParam.mStores.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            // The odd count is seen before any field this write stores.
            std::atomic_thread_fence(std::memory_order_release);
        }
        ~StateWrite()
        {
            mParam.mStores.store(mParam.mStores.load(std::memory_order_relaxed) + 1, std::memory_order_release);
            mParam.mStateLock.unlock();
        }
        StateWrite(const StateWrite&) = delete;
        StateWrite& operator=(const StateWrite&) = delete;

    private:
        NParam& mParam;
    };

    // Runs read, which loads atomic fields only, until it ran while no store
    // did: what it read is one stored state, such as a value with its own valid
    // flag and not the flag of the store before.
    template <class Read>
    void ReadState(Read read) const
    {
        for (;;)
        {
            const uint32_t before = mStores.load(std::memory_order_acquire);
            if (before % 2 == 0)
            {
                read();
                std::atomic_thread_fence(std::memory_order_acquire);
                if (mStores.load(std::memory_order_relaxed) == before)
                    return;
            }
            std::this_thread::yield();
        }
    }

    // One shared copy (NUtils::InternText): a name repeats across many parameters.
    const std::string* mName;
    int32_t mType;
    bool mEmptyMeansInvalid;
    bool mRequired;
    // What every store and read of the value takes comes from here on, next to
    // the kind's value fields that follow, as the subject's own (change mark,
    // list head) come first in it: a trace's resize reads and stores thousands
    // of parameters at a time, and so touches two or three cache lines of each.
    //
    // Held by the setters while they store a value and its flags (through
    // StateWrite), and by TakeSavedState; never while observers are told.
    // Readers take no lock: the value and flag fields are atomic values, and a
    // reader that pairs the value with the valid flag reads them in ReadState.
    mutable NSpinLock mStateLock;
    std::atomic<bool> mSet;
    NAtomicValue<bool> mEmpty;
    NAtomicValue<bool> mValid;
    NAtomicValue<bool> mLinkEnabled;
    // Raised on entering and on leaving every StateWrite.
    std::atomic<uint32_t> mStores{0};
    // Linked while pages are built and switched by the cycle's job download while
    // panel writes pass values on: each is stored and read whole.
    NAtomicValue<NParam*> mPartner;
};
