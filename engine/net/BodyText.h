#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The charset a Content-Type value names ("text/plain; charset=ISO-8859-1" gives "iso-8859-1"),
// lower-cased and unquoted; empty when it names none.
std::string CharsetOf(std::string_view contentType);

// The body as UTF-8 text, read by the charset its content type names: UTF-8 (the default, with
// malformed bytes replaced by U+FFFD), ISO-8859-1 and US-ASCII (its Latin-1 superset), and
// windows-1252. None for any other charset.
std::optional<std::string> DecodeBodyText(std::string_view bytes, std::string_view contentType);

} // namespace engine
