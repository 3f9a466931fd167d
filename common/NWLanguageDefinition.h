#pragma once

#include <string>

namespace NUtils
{

// Base of each class's text table (named after the class with the suffix _Language), which
// registers the English text of every id of the class once. Tables are built on the stack:
//     X_Language table; table.LoadText();
class NWLanguageDefinition
{
public:
    NWLanguageDefinition(std::string module, std::string className);

    virtual void DefineText() = 0;

    // Registers (or replaces) the English text of one id of this class.
    void SetText(const char* id, const char* englishText);
    // Calls DefineText() unless the class already has English texts.
    void LoadText();

protected:
    ~NWLanguageDefinition() = default;

private:
    std::string mModule;
    std::string mClassName;
};

// Loads a text table the first time any object of its class asks; later calls
// cost nothing, so classes with many objects call it from their constructors.
template <class Table>
void LoadTextOnce()
{
    static const bool loaded = [] {
        Table table;
        table.LoadText();
        return true;
    }();
    (void)loaded;
}

} // namespace NUtils
