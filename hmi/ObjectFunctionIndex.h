#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>

class NParam;
class NUIParam;

// One setter registered for one value URI: the parameter, already converted to the
// type the setter takes, and the setter. The setter is kept as a plain function
// pointer together with the one function that calls it with its own types, so no
// call ever goes through a pointer of the wrong type.
struct ObjectFunctionIndex
{
    using Function = void (*)();
    using Invoker = void (*)(void* object, Function function, std::string text);

    void* object = nullptr;
    std::type_index objectType = typeid(void);
    Function function = nullptr;
    std::type_index functionType = typeid(void);
    Invoker invoke = nullptr;
    // The panel attributes of the parameter written, when it has them: its enabled
    // flag and required user level decide whether a panel write is taken.
    NUIParam* access = nullptr;
    // The parameter written, which the application may keep from the panel.
    const NParam* param = nullptr;
    // The value is never written to a trace line (codes, passwords).
    bool secret = false;
    // The write stores the parameter's value, which refuses texts that would leave
    // it without a valid one.
    bool storesValue = false;
    // The text of the URI's field as the binding sends it, read from the parameter
    // alone: a write that sent nothing back is answered with it, so the panel never
    // keeps a text the machine does not hold. Null where the panel is shown no value
    // of its own under the URI (a button's press).
    using Shown = std::string (*)(const NParam& param);
    Shown shown = nullptr;
};
