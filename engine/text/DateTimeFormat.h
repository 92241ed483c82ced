#pragma once

#include "engine/core/DateTime.h"
#include "engine/text/Culture.h"

#include <string>
#include <string_view>

namespace engine {

// A date and time in a .NET-style format, with the culture's patterns and names
// (Culture::dateTimeFormat). Standard formats, one letter: "d" short date, "D" long date, "f" long
// date and short time, "F" long date and long time, "g" short date and short time, "G" short date
// and long time (also for an empty format), "M"/"m" month and day, "t" short time, "T" long time,
// "Y"/"y" year and month, "s" sortable, "u" universal sortable, "o"/"O" round trip. Custom
// patterns: d dd (day), ddd dddd (day name), M MM (month), MMM MMMM (month name; the genitive form
// when the pattern has a day number), y yy yyy yyyy yyyyy (year), h hh H HH m mm s ss, f… and F…
// (fractions of a second, up to seven), t tt (AM/PM), ":" and "/" (the culture's separators),
// 'quoted' and "quoted" literals, "\" escapes, "%" before a single letter, K (the zone: "Z" for
// UTC). Other characters stand as they are. An unknown one-letter format is logged and shown as a
// pattern.
std::string FormatDateTime(const DateTime& value, std::string_view format,
                           const Culture& culture = Culture::Current());

} // namespace engine
