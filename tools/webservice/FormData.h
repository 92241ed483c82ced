#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory::webservice {

// A decoded application/x-www-form-urlencoded body or query: pairs in order, a name may repeat.
class FormData {
public:
    static FormData Parse(std::string_view encoded);

    // The last value given for the name (a later pair overrides an earlier one).
    std::optional<std::string> Get(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& Pairs() const { return pairs; }

private:
    std::vector<std::pair<std::string, std::string>> pairs;
};

// "+" is a blank and "%xx" a byte (either case); a broken escape stays as written.
std::string DecodeFormComponent(std::string_view text);

} // namespace quillory::webservice
