#pragma once

#include <string>
#include <vector>

namespace core_tests {

// What test components did, in order; each test clears it first.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> lines;
    return lines;
}

inline void Note(std::string line) {
    Journal().push_back(std::move(line));
}

} // namespace core_tests
