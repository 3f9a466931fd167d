#pragma once

#include <mutex>
#include <string>
#include <utility>

#include "NObservable.h"
#include "NObserver.h"

#include "data/DataValue.h"

// The part every binding of a parameter to a synchronised value shares. A change
// of the parameter is published; a value received from the I/O controller is
// written into the parameter. `Binding` supplies the per-kind rules as static
// members: `Read` (the parameter's current value), `Write` (its setter, notifying
// its observers) and `SameOnWire` (two values that the text form on the wire does
// not tell apart).
//
// No echo: writing a received value notifies the binding too, which then finds the
// parameter equal to the stored value and publishes nothing. The value lock is
// never held while the parameter's setter runs, so an observer that writes another
// bound parameter cannot deadlock on it. The parameter is read under the value
// lock: a change on another thread then lands wholly before or after the read, and
// a value read earlier never overwrites a later one.
template <typename Binding, typename Kind, typename Param, typename T>
class NIoDataBinding : public Kind, public NObserver
{
public:
    // For a setting the application stores: the parameter is the master. The value
    // is published at every connection, and one received from the I/O controller
    // never overwrites the parameter: a different one (the controller's defaults
    // after it came back) is answered with the parameter's value.
    void MakeStoredSetting()
    {
        this->ListenToRemoteChanges(true);
        this->mIsMaster = true;
        mParameterIsMaster = true;
    }

    void UpdateObserver(NObservable* subject, void*) override
    {
        if (subject != static_cast<NObservable*>(mParam))
            return;
        StoreLocal();
    }

    void DeserializeFromRemote(const std::string& text) override
    {
        if (mParameterIsMaster)
        {
            Kind::DeserializeFromRemote(text);
            std::lock_guard<std::mutex> lock(DataValue::gDataLock);
            const T own = Binding::Read(mParam);
            // Our own publication comes back rounded to the wire's precision; only
            // another value is answered, or the two would echo for ever.
            if (!Binding::SameOnWire(this->mValue, own))
                this->MarkChangedLocally();
            this->mValue = own;
            this->mHasChangedRemotely = false;
            return;
        }
        // An unreadable text leaves the stored value, which is handed on all the same.
        Kind::DeserializeFromRemote(text);
        T received;
        {
            std::lock_guard<std::mutex> lock(DataValue::gDataLock);
            received = this->mValue;
            this->mHasChangedRemotely = false;
        }
        Binding::Write(mParam, received);
    }

protected:
    NIoDataBinding(std::string name, Param* param)
        : Kind(std::move(name), Binding::Read(param)), mParam(param), mParameterIsMaster(false)
    {
        // The application's values follow the controller's unless marked master.
        this->mIsMaster = false;
        mParam->AddObserver(this, OBSERVER_TYPE_ALL);
    }

    ~NIoDataBinding() override { mParam->RemoveObserver(this); }

private:
    // Stores the parameter's value and marks it for publishing when it is not
    // exactly the stored one: a double differing below a millionth is a change here.
    void StoreLocal()
    {
        std::lock_guard<std::mutex> lock(DataValue::gDataLock);
        const T value = Binding::Read(mParam);
        if (this->mValue == value)
            return;
        this->mValue = value;
        this->MarkChangedLocally();
    }

    Param* mParam;
    bool mParameterIsMaster;
};
