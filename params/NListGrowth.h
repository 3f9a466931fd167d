#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Makes room for one more entry in a list that owners fill one entry at a time:
// it starts with room for `first` entries and then doubles, so that a group of
// twenty parameters takes three allocations rather than six. Throws
// std::bad_alloc, the list unchanged, when it cannot grow.
template <class T>
void ReserveOneMore(std::vector<T>& list, std::size_t first)
{
    if (list.size() == list.capacity())
        list.reserve(std::max(first, list.size() * 2));
}
