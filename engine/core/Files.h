#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine {

// The deepest nesting of arrays and objects a JSON document may have. The game's own files stay far
// below it; the bound keeps every reader (and every copy or dump of a document) off the stack's edge.
inline constexpr int kMaxJsonDepth = 256;

// The whole file as bytes. The error names the file by label (its path when label is empty).
Result<std::string> ReadFile(const std::filesystem::path& file, std::string_view label = {});

// Parses a JSON document; every way the text can be wrong is an error naming label: a syntax error
// with its line and column, a number beyond a double with the field it stands in, nesting deeper
// than kMaxJsonDepth.
Result<nlohmann::json> ParseJson(std::string_view text, std::string_view label);

// ReadFile, then ParseJson.
Result<nlohmann::json> ReadJsonFile(const std::filesystem::path& file, std::string_view label = {});

// Replaces the file with the bytes so that a reader (or a crash) sees the old content or the new,
// never a part: the bytes go to a temporary file of its own beside it (<file>.XXXXXX.tmp), reach the
// disk, and the temporary file is renamed over the file. On failure the old file is untouched and no
// temporary file is left.
Result<void> WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// A name that can only ever mean a file inside the folder it is joined to: letters, digits, '-',
// '_' and '.', not starting with '.', at most maxLength characters.
bool IsPlainFileName(std::string_view name, size_t maxLength);

} // namespace engine
