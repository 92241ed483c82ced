/*
 * Exercises helpers that visit, remove from and shuffle vectors, and visit raw arrays. DoForEach
 * and Shuffle work on the caller's own elements, while RemoveAt returns a new vector or nothing
 * and leaves its source as it was. All three accept a null pointer in place of a list. Shuffle
 * draws from a callback, which makes the result exact, or from the static ArrayHelper::rng, which
 * has to be seeded for a repeatable order.
 */
#include "game/utility/ArrayHelper.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using quillory::ArrayHelper;

TEST(ArrayHelper, DoForEachVisitsEveryElementInOrder) {
    std::vector<int> list = {3, 1, 2};
    std::vector<int> seen;
    // The callback gets a reference, so its writes land in the list. Each value is recorded before
    // it is multiplied, which is why seen keeps the old ones.
    ArrayHelper::DoForEach(list, [&](int& value) {
        seen.push_back(value);
        value *= 10;
    });
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(list, (std::vector<int>{30, 10, 20}));

    int array[] = {5, 6};
    seen.clear();
    ArrayHelper::DoForEach(array, 2, [&](int value) { seen.push_back(value); });
    EXPECT_EQ(seen, (std::vector<int>{5, 6}));
}

TEST(ArrayHelper, DoForEachOnAMissingListDoesNothing) {
    int calls = 0;
    // The null pointers have types because a bare nullptr would leave the element type undeduced.
    std::vector<int>* missingList = nullptr;
    int* missingArray = nullptr;
    ArrayHelper::DoForEach(missingList, [&](int) { ++calls; });
    // The count is 4 although there is no array, so the pointer has to be checked before the count
    // is used.
    ArrayHelper::DoForEach(missingArray, 4, [&](int) { ++calls; });
    std::vector<int> empty;
    ArrayHelper::DoForEach(&empty, [&](int) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(ArrayHelper, RemoveAtKeepsTheOthersInOrder) {
    struct Case {
        std::vector<std::string> array;
        int index;
        std::optional<std::vector<std::string>> expected;
    };
    for (const Case& c : std::vector<Case>{
             {{"a", "b", "c"}, 0, std::vector<std::string>{"b", "c"}},
             {{"a", "b", "c"}, 1, std::vector<std::string>{"a", "c"}},
             {{"a", "b", "c"}, 2, std::vector<std::string>{"a", "b"}},
             {{"a", "b"}, 1, std::vector<std::string>{"a"}},
             // No array (not an empty one) for 0 or 1 elements, or an index outside.
             {{}, 0, std::nullopt},
             {{"a"}, 0, std::nullopt},
             {{"a", "b"}, 2, std::nullopt},
             {{"a", "b"}, -1, std::nullopt},
         }) {
        EXPECT_EQ(ArrayHelper::RemoveAt(c.array, c.index), c.expected) << c.array.size() << " at " << c.index;
    }
    const std::vector<int>* missing = nullptr;
    EXPECT_EQ(ArrayHelper::RemoveAt(missing, 0), std::nullopt);
    std::vector<int> source = {1, 2, 3};
    // The result is dropped on purpose: only the untouched source matters here.
    ArrayHelper::RemoveAt(source, 1);
    EXPECT_EQ(source, (std::vector<int>{1, 2, 3}));
}

TEST(ArrayHelper, ShuffleWalksFromTheEndSwappingWithADrawnIndex) {
    std::vector<char> list = {'a', 'b', 'c', 'd', 'e'};
    std::vector<int> asked;
    const std::vector<int> draws = {0, 3, 1, 0};
    // The callback gets the number of positions still open and returns an index below it. Five
    // elements need four draws, from 5 down to 2, since the last one left has nowhere to go.
    // Recording n first makes asked.size() - 1 the index of the current draw.
    ArrayHelper::Shuffle(list, [&](int n) {
        asked.push_back(n);
        return draws[asked.size() - 1];
    });
    EXPECT_EQ(asked, (std::vector<int>{5, 4, 3, 2}));
    // swap(0,4): e b c d a; swap(3,3): same; swap(1,2): e c b d a; swap(0,1): c e b d a.
    EXPECT_EQ(list, (std::vector<char>{'c', 'e', 'b', 'd', 'a'}));
}

TEST(ArrayHelper, ShuffleLeavesShortListsAlone) {
    for (std::vector<int> list : {std::vector<int>{}, std::vector<int>{7}}) {
        std::vector<int> before = list;
        bool drew = false;
        ArrayHelper::Shuffle(list, [&](int) {
            drew = true;
            return 0;
        });
        EXPECT_FALSE(drew);
        // The same short lists go through the form that uses the shared generator, which must
        // leave them alone as well.
        ArrayHelper::Shuffle(list);
        EXPECT_EQ(list, before);
    }
    std::vector<int>* missing = nullptr;
    ArrayHelper::Shuffle(missing);
}

TEST(ArrayHelper, ShuffleReachesEveryOrderAndRepeatsForASeed) {
    // The fixed seed makes every run draw the same numbers. 600 rounds over 6 possible orders give
    // each about 100 chances to appear.
    ArrayHelper::rng.seed(12345);
    std::set<std::vector<int>> orders;
    for (int i = 0; i < 600; ++i) {
        std::vector<int> list = {1, 2, 3};
        ArrayHelper::Shuffle(list);
        orders.insert(list);
    }
    // A draw range that missed an end (0..n-2) would reach only the rotations.
    EXPECT_EQ(orders.size(), 6u);

    std::vector<int> first(20), second(20);
    for (int i = 0; i < 20; ++i) {
        first[i] = second[i] = i;
    }
    ArrayHelper::rng.seed(7);
    ArrayHelper::Shuffle(first);
    // The first shuffle has moved the generator on, so it must be seeded again before the second.
    ArrayHelper::rng.seed(7);
    ArrayHelper::Shuffle(second);
    EXPECT_EQ(first, second);
    // Two equal results could both have lost or doubled an element; this rules that out.
    EXPECT_TRUE(std::is_permutation(first.begin(), first.end(), second.begin()));
}

} // namespace
