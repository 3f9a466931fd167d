#pragma once

#include <chrono>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "KestovaServiceTMessageConsumer.h"
#include "NParam.h"
#include "NSemaphore.h"
#include "NThreadNew.h"
#include "NUIButtonParam.h"
#include "NUIParam.h"
#include "ObjectFunctionIndex.h"
#include "UxServerCommand_types.h"

// Carries the operator's panel writes into the parameters. Value messages arrive on
// the connector's reader thread ("dataChanged"); writes of one URI are taken at most
// once per 250 ms: a write that follows the last accepted one of its URI more closely
// waits, and a newer write of the same URI replaces the waiting one, which is then
// dropped. The waiting write is taken as soon as the 250 ms have passed, so the last
// write of a burst (the value the panel shows) always takes effect. Taken writes are
// queued, and the broker's thread applies one per 10 ms pass by starting a detached
// thread that calls the setter the bindings registered for the URI, so a slow
// reaction to one write never holds up the next.
//
// The panel is not trusted: only URIs that a binding registered are applied, a
// write to a disabled parameter or one above the logged-in user's level is refused,
// so is a value the parameter cannot hold as valid (no number, one outside the
// limits, a list entry the page does not offer), and values of secret parameters
// never appear in a trace line. The panel shows what it wrote until it is sent
// something else: a write that is refused, or that sends nothing back because it
// leaves the parameter as it was, is answered with the value the binding shows.
// The newest write of a burst is always applied, so the panel is never left on a
// write that was dropped.
class HmiToParamBroker : public NThreadNew,
                         public Kestova::Services::Connector::KestovaServiceTMessageConsumer<UxGetSetValue>
{
public:
    static constexpr uint64_t kMinWriteSpacingMs = 250;

    // Built at the first call, from whichever thread makes it (the others wait for
    // it); the thread is started by the caller with Resume.
    static HmiToParamBroker* GetInstance();

    ~HmiToParamBroker() override;

    // Registers the setter for the URI; only the first registration of a URI takes
    // effect. The parameter is handed to the setter as the type the setter takes:
    // its value part, its panel-attribute part or the whole button. With shown, a
    // write is answered with that text of the parameter when it sends nothing back.
    template <class Param, class Arg>
    void WatchForEvent(const std::string& uri, Param* param, void (*setter)(Arg*, std::string),
                       ObjectFunctionIndex::Shown shown = nullptr);

    // A button that writes its action value into another binding's URI: a write of
    // that action value is refused while the button would refuse it.
    void GuardCommand(const std::string& uri, NUIButtonParam* button);

    // A parameter only the application sets (the logged-in user level, or a value the
    // pages only show, such as the cycle's state): every panel write to any of its
    // URIs is refused.
    void KeepFromPanel(const NParam* param);
    // A value URI whose widget the application publishes read-only: panel writes to
    // it are refused, whatever else offers the parameter for input.
    void KeepFromPanel(const std::string& uri);

    // A body that does not decode (or exceeds the connector's limits) is dropped
    // with a trace line.
    void ProcessMessage(std::string body) override;
    void ProcessTMessage(UxGetSetValue* message) override;
    // One panel write received at the given tick.
    void ReceiveWrite(const std::string& uri, const std::string& value, uint64_t tickMs);
    // Takes every waiting write whose URI's last accepted write is more than 250 ms
    // before the given tick; the broker's thread calls it in every pass.
    void TakeDueWrites(uint64_t tickMs);

    void Execute() override;

    // Waits until every setter thread started so far has returned, at most the given
    // time; false when one still runs. A setter runs detached, so whoever is about to
    // destroy bound parameters waits here first.
    static bool WaitForSetters(std::chrono::milliseconds limit);

    // Tick of the last value message from the panel, taken or dropped; the light
    // reads it without the lock to notice operator activity.
    std::atomic<uint64_t> mLastHmiTick;

    static std::unique_ptr<HmiToParamBroker> mInstance;

    // Names of parameters whose values stay out of trace lines.
    static bool IsSecretName(const std::string& name);

private:
    HmiToParamBroker();

    void Register(const std::string& uri, const ObjectFunctionIndex& entry);
    // Takes the front write and starts its setter; a refused write gives the answer
    // the panel is to be sent (empty URI for none), which the caller sends once the
    // lock is released.
    std::pair<std::string, std::string> ApplyFront();
    // Why the write may not be applied; empty when it may.
    std::string Refusal(const std::pair<std::string, std::string>& write,
                        const std::vector<ObjectFunctionIndex>& entries) const;
    bool IsSecretUri(const std::string& uri) const;

    std::map<std::string, uint64_t> mLastUpdateTicks;
    // The newest write of each URI that came too soon after its last accepted one.
    std::map<std::string, std::string> mWaiting;
    std::deque<std::pair<std::string, std::string>> mQueue;
    std::map<std::string, std::vector<ObjectFunctionIndex>> mFunctionMap;
    std::map<std::string, std::vector<NUIButtonParam*>> mCommandGuards;
    std::set<const NParam*> mAppOwned;
    std::set<std::string> mReadOnlyUris;
    NSemaphore mSemaphore;
};

// Body of one setter thread.
void ExecuteUpdate(ObjectFunctionIndex entry, std::pair<std::string, std::string> write);

template <class Param, class Arg>
void HmiToParamBroker::WatchForEvent(const std::string& uri, Param* param, void (*setter)(Arg*, std::string),
                                     ObjectFunctionIndex::Shown shown)
{
    static_assert(std::is_base_of_v<NParam, Param>, "only parameters are bound to panel values");
    if (param == nullptr || setter == nullptr)
        return;
    Arg* object = nullptr;
    if constexpr (std::is_base_of_v<Arg, Param>)
        object = param;
    else
        object = dynamic_cast<Arg*>(param); // the panel-attribute part of a panel kind
    if (object == nullptr)
        return;

    ObjectFunctionIndex entry;
    entry.object = object;
    entry.objectType = typeid(Arg*);
    entry.function = reinterpret_cast<ObjectFunctionIndex::Function>(setter);
    entry.functionType = typeid(setter);
    entry.invoke = [](void* target, ObjectFunctionIndex::Function function, std::string text) {
        reinterpret_cast<void (*)(Arg*, std::string)>(function)(static_cast<Arg*>(target), std::move(text));
    };
    entry.access = dynamic_cast<NUIParam*>(static_cast<NParam*>(param));
    entry.param = param;
    entry.secret = IsSecretName(param->GetName());
    if constexpr (std::is_same_v<Arg, NParam>)
        entry.storesValue = setter == &NParam::StaticSetValueAsString;
    entry.shown = shown;
    Register(uri, entry);
}
