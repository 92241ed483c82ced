#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace engine {

// Replaces the file with the bytes so that a reader (or a crash) sees the old content or the new,
// never a part: the bytes go to a temporary file of its own beside it (<file>.XXXXXX.tmp), reach the
// disk, and the temporary file is renamed over the file. On failure the old file is untouched and no
// temporary file is left.
Result<void> WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// A name that can only ever mean a file inside the folder it is joined to: letters, digits, '-',
// '_' and '.', not starting with '.', at most maxLength characters.
bool IsPlainFileName(std::string_view name, size_t maxLength);

} // namespace engine
