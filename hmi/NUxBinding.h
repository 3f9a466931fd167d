#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "HmiToParamBroker.h"
#include "NObservable.h"
#include "NObserver.h"
#include "NParam.h"
#include "NUIParam.h"
#include "NUxFields.h"

// The frame every panel binding shares: it is the widget message a page carries
// and an observer of one parameter (not owned). Bound, it fills the widget from the
// parameter, gives each field a value URI, registers the setters the panel writes
// through, and sends each field that changed when the parameter notifies.
//
// Each binding class calls Bind() at the end of its own constructor, when the
// object is complete, and Unbind() at the start of its destructor, before its part
// of the object goes.
template <class Widget, class Param>
class NUxBinding : public Widget, public NObserver
{
public:
    ~NUxBinding() override { Unbind(); }

    // From the parameter, from the user level, or (lists) from an entry: the fields
    // are recomputed whatever the source.
    void UpdateObserver(NObservable* source, void* data) override
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        if (mParam == nullptr || source == nullptr)
            return;
        Refresh(source, data);
    }

    // Fills the widget from the parameter and registers the setters; sends nothing
    // (the fields travel with the page).
    virtual void Initialize(std::string prefix) = 0;

    // The widget as it stands, copied under the lock: notifications of the
    // parameter change the fields on other threads once it is bound.
    Widget Fields()
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        return static_cast<const Widget&>(*this);
    }

    Param* GetParam() const { return mParam; }
    const std::string& GetBaseURI() const { return mBaseURI; }

protected:
    NUxBinding() = default;
    NUxBinding(Param* param, std::string base) : mParam(param), mBaseURI(std::move(base)) {}
    NUxBinding(const NUxBinding&) = delete;

    // Marks the constructor of an unbound copy.
    struct Unbound
    {
    };
    // The other binding's widget as it stands, copied under its lock, with its
    // parameter and base URI (which a binding keeps while bound); the copy neither
    // observes nor registers anything. What the widget generator hands out: its
    // callers read the copy on their own while the kept binding follows the
    // parameter on other threads.
    NUxBinding(NUxBinding& other, Unbound)
        : Widget(other.Fields()), mParam(other.GetParam()), mBaseURI(other.GetBaseURI())
    {
    }

    void Bind()
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        if (mParam == nullptr)
            return;
        mParam->AddObserver(this, OBSERVER_TYPE_UI);
        Initialize(NUxFields::Prefix(mBaseURI, *mParam));
    }

    // Assignment binds this binding to the other's parameter and base URI; the
    // other's widget fields are not copied, they are filled from the parameter.
    NUxBinding& operator=(const NUxBinding& other)
    {
        if (this == &other)
            return *this;
        Param* const bound = Release();
        if (bound != nullptr)
            bound->RemoveObserver(this);
        {
            std::lock_guard<std::recursive_mutex> lock(mLock);
            mParam = other.mParam;
            mBaseURI = other.mBaseURI;
        }
        Bind();
        return *this;
    }

    // The removals run without the lock: each waits for a notification under
    // way on another thread, and that one takes the lock.
    void Unbind()
    {
        Param* const bound = Release();
        if (bound != nullptr)
            bound->RemoveObserver(this);
        bool watched = false;
        {
            std::lock_guard<std::recursive_mutex> lock(mLock);
            watched = mWatchesUserLevel;
            mWatchesUserLevel = false;
        }
        if (watched)
            NUxFields::UnwatchUserLevel(this);
    }

    // For a parameter with a required user level: the disable flag follows log-ins.
    void WatchUserLevel()
    {
        if (mWatchesUserLevel)
            return;
        NUxFields::WatchUserLevel(this);
        mWatchesUserLevel = true;
    }

    // The text of a field as the binding sends it, read from the parameter alone by
    // Read (a member of Param, or a function taking it): what the broker answers a
    // panel write with that sent nothing back. Bindings come and go while the
    // broker's registration of a URI stays, so it holds no binding.
    template <auto Read>
    static std::string Shown(const NParam& param)
    {
        return NUxFields::TextOf(std::invoke(Read, static_cast<const Param&>(param)));
    }

    // Label, value, enabled state and default value, the fields every value widget
    // shares, with the setters the panel writes value and default through and the
    // texts its writes are answered with; for a parameter with panel attributes (ui)
    // the visibility too.
    template <class Value>
    void PlaceValueFields(const std::string& prefix, const NUIParam* ui, const std::string& labelText,
                          const Value& value, const Value& defaultValue, ObjectFunctionIndex::Shown shownValue,
                          ObjectFunctionIndex::Shown shownDefault)
    {
        HmiToParamBroker* broker = HmiToParamBroker::GetInstance();
        if (ui != nullptr)
            NUxFields::Place(this->label, labelText, prefix + "UILabel");
        else
            this->label.value.clear();
        NUxFields::Place(this->currentValue, value, prefix + "Value");
        broker->WatchForEvent(prefix + "Value", mParam, &NParam::StaticSetValueAsString, shownValue);
        if (ui != nullptr)
        {
            this->readonly.value = false;
            NUxFields::Place(this->disable, !ui->mEnabled, prefix + "Disable");
        }
        NUxFields::Place(this->defaultValue, defaultValue, prefix + "DefaultValue");
        this->__isset.defaultValue = true;
        broker->WatchForEvent(prefix + "DefaultValue", mParam, &NParam::StaticSetDefaultValueAsString, shownDefault);
        if (ui == nullptr)
            return;
        NUxFields::Place(this->visible, ui->mVisible, prefix + "Visible");
        this->__isset.visible = true;
    }

    // Sends label, value, enabled state and default value where they changed.
    template <class Value>
    void RefreshValueFields(const NUIParam* ui, const Value& value, const Value& defaultValue)
    {
        if (ui != nullptr)
            NUxFields::CreateUpdateIfNeeded(this->label, ui->GetUILabel());
        NUxFields::CreateUpdateIfNeeded(this->currentValue, value);
        if (ui != nullptr)
            NUxFields::CreateUpdateIfNeeded(this->disable, NUxFields::Disabled(*ui));
        NUxFields::CreateUpdateIfNeeded(this->defaultValue, defaultValue);
    }

    // Sends the fields that changed; called with the lock held and a parameter bound.
    virtual void Refresh(NObservable* source, void* data) = 0;

    Param* mParam = nullptr;
    std::string mBaseURI;
    // Notifications of one binding come from several threads (panel writes of two
    // fields run on two setter threads); the cached fields are changed one at a time.
    std::recursive_mutex mLock;

private:
    // Leaves the binding without a parameter, so a notification from now on
    // changes nothing, and returns the one it had.
    Param* Release()
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        Param* const bound = mParam;
        mParam = nullptr;
        return bound;
    }

    bool mWatchesUserLevel = false;
};
