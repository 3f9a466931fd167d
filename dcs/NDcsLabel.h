#pragma once

#include <string>

#include "NDcsElement.h"

// The label of a DCS record, held trimmed and upper case so that labels compare
// without regard to case or surrounding blanks.
class NDcsLabel : private NDcsElement
{
public:
    NDcsLabel() = default;
    explicit NDcsLabel(const std::string& text);

    void Set(const std::string& text);
    const std::string& Get() const { return mValue; }
    // Whether the label equals the text once that is trimmed and upper-cased.
    bool Is(const std::string& text) const;

    // The text as a label holds it.
    static std::string Normalize(const std::string& text);

private:
    std::string mValue;
};
