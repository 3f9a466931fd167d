#include "NInternedText.h"

#include <mutex>
#include <set>

namespace NUtils
{

const std::string* InternText(std::string_view text)
{
    // Never destroyed: static objects name themselves during exit too.
    static std::mutex* lock = new std::mutex();
    static std::set<std::string, std::less<>>* texts = new std::set<std::string, std::less<>>();
    std::lock_guard<std::mutex> guard(*lock);
    auto found = texts->find(text);
    if (found == texts->end())
        found = texts->emplace(text).first;
    return &*found;
}

} // namespace NUtils
