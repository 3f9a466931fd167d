#pragma once

#include <sstream>
#include <string>
#include <type_traits>

// The field text of a number as DCS records carry it: plain decimal integers, and
// doubles in the stream's default notation with 6 significant digits ("2.5", "65",
// "1.23457e+06").
template <typename T>
std::string DCS2STR(T value)
{
    static_assert(std::is_same<T, int>::value || std::is_same<T, unsigned int>::value || std::is_same<T, double>::value,
                  "DCS fields hold int, unsigned int or double");
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}
