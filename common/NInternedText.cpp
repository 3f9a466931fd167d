#include "NInternedText.h"

#include <array>
#include <functional>
#include <mutex>
#include <set>

namespace NUtils
{

const std::string* InternText(std::string_view text)
{
    // A trace's new points and their parameters ask for the same few texts
    // thousands of times in a row: the thread's last answers, by hash, spare
    // them the lock and the search.
    thread_local std::array<const std::string*, 64> recent{};
    const std::string*& slot = recent[std::hash<std::string_view>()(text) % recent.size()];
    if (slot != nullptr && *slot == text)
        return slot;
    // Never destroyed: static objects name themselves during exit too.
    static std::mutex* lock = new std::mutex();
    static std::set<std::string, std::less<>>* texts = new std::set<std::string, std::less<>>();
    std::lock_guard<std::mutex> guard(*lock);
    auto found = texts->find(text);
    if (found == texts->end())
        found = texts->emplace(text).first;
    slot = &*found;
    return slot;
}

} // namespace NUtils
