/*
 * Brings labels to one form before storing or comparing them: " lens " becomes "LENS".
 */
#include "NDcsLabel.h"

#include <cctype>

NDcsLabel::NDcsLabel(const std::string& text) : mValue(Normalize(text)) {}

void NDcsLabel::Set(const std::string& text)
{
    mValue = Normalize(text);
}

bool NDcsLabel::Is(const std::string& text) const
{
    return mValue == Normalize(text);
}

std::string NDcsLabel::Normalize(const std::string& text)
{
    std::string result = Trim(text);
    // toupper needs an unsigned char value; a negative char would be undefined behaviour.
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}
