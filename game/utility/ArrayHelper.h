#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace quillory {

// Small list helpers. A missing list (a null pointer) is never an error: the helpers do nothing.
class ArrayHelper {
public:
    // The helpers' own generator, seeded from the clock at start-up; tests may reseed it.
    inline static std::mt19937 rng{static_cast<std::mt19937::result_type>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count())};

    // Calls the action on every element in index order.
    template <typename T, typename Action> static void DoForEach(std::vector<T>& list, Action&& action) {
        for (T& element : list) {
            action(element);
        }
    }
    template <typename T, typename Action>
    static void DoForEach(const std::vector<T>& list, Action&& action) {
        for (const T& element : list) {
            action(element);
        }
    }
    template <typename T, typename Action> static void DoForEach(std::vector<T>* list, Action&& action) {
        if (list) {
            DoForEach(*list, std::forward<Action>(action));
        }
    }
    template <typename T, typename Action>
    static void DoForEach(T* array, std::size_t size, Action&& action) {
        if (!array) {
            return;
        }
        for (std::size_t i = 0; i < size; ++i) {
            action(array[i]);
        }
    }

    // A new list without the element at `index`, the others in order. None (not an empty list) for a
    // missing list, for one of 0 or 1 elements, and for an index outside the list.
    template <typename T>
    static std::optional<std::vector<T>> RemoveAt(const std::vector<T>& array, int index) {
        if (array.size() <= 1 || index < 0 || static_cast<std::size_t>(index) >= array.size()) {
            return std::nullopt;
        }
        std::vector<T> result;
        result.reserve(array.size() - 1);
        for (std::size_t i = 0; i < array.size(); ++i) {
            if (i != static_cast<std::size_t>(index)) {
                result.push_back(array[i]);
            }
        }
        return result;
    }
    template <typename T>
    static std::optional<std::vector<T>> RemoveAt(const std::vector<T>* array, int index) {
        return array ? RemoveAt(*array, index) : std::nullopt;
    }

    // Shuffles in place: for n from the count down to 2, k = draw(n) in 0..n-1, then the elements at k
    // and n-1 swap. Lists of fewer than 2 elements stay as they are.
    template <typename T, typename Draw> static void Shuffle(std::vector<T>& list, Draw&& draw) {
        for (std::size_t n = list.size(); n > 1; --n) {
            std::size_t k = static_cast<std::size_t>(draw(static_cast<int>(n)));
            using std::swap;
            swap(list[k], list[n - 1]);
        }
    }
    template <typename T> static void Shuffle(std::vector<T>& list) {
        Shuffle(list, [](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); });
    }
    template <typename T> static void Shuffle(std::vector<T>* list) {
        if (list) {
            Shuffle(*list);
        }
    }
};

} // namespace quillory
