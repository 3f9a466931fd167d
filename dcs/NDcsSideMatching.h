#pragma once

#include <string>
#include <utility>
#include <vector>

#include "NDcsPacket.h"

// (right index, left index) of a right and a left element that mirror each other.
using NDcsIndexPairs = std::vector<std::pair<int, int>>;

// The upload shared by the records that carry one element of a right and a left
// list ("_BEVEL", "DRILLE", "DRILLS"): a right and a left element that mirror each
// other travel as one record with side "B", every other element as an "R" or an
// "L" record. The receiver gives the left eye the mirror image of a "B" record.
//
// Record is the record class; it provides
//   static int Count(const List&)                      the list's count parameter,
//   static bool Mirrors(const Element& right, const Element& left, const List& rightList),
//   Record(std::string label, std::string side, const Element&).
// Elements are fetched with the list's operator[], which throws its own
// out-of-range error when the count parameter is larger than the list. Counts are
// read again on every turn.
template <class Record, class List>
class NDcsSideMatching
{
public:
    // Every pair that mirrors, in the order found: a right element may pair with
    // several left ones and the other way round.
    static void Find(NDcsIndexPairs& pairs, const List& right, const List& left)
    {
        for (int r = 0; r < Record::Count(right); ++r)
        {
            const auto rightElement = right[r];
            for (int l = 0; l < Record::Count(left); ++l)
            {
                if (Record::Mirrors(rightElement, left[l], right))
                    pairs.emplace_back(r, l);
            }
        }
    }

    // One "B" record per pair, from its right element.
    static void AddMatching(const NDcsIndexPairs& pairs, NDcsPacket* packet, const List& right,
                            const std::string& label)
    {
        for (const auto& pair : pairs)
            packet->addRecord(new Record(label, "B", right[pair.first]));
    }

    // One record per element of the list that takes part in no pair: "R" records
    // from the right list, "L" records from the left one (as it holds them).
    static void AddUnmatched(const NDcsIndexPairs& pairs, NDcsPacket* packet, const List& list,
                             const std::string& label, bool rightSide)
    {
        for (int i = 0; i < Record::Count(list); ++i)
        {
            bool paired = false;
            for (const auto& pair : pairs)
                paired = paired || (rightSide ? pair.first : pair.second) == i;
            if (!paired)
                packet->addRecord(new Record(label, rightSide ? "R" : "L", list[i]));
        }
    }
};
