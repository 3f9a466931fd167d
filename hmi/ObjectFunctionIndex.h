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
};
