#pragma once

#include <array>
#include <string>

namespace engine {

// How a culture writes dates and times, in .NET's pattern letters (FormatDateTime reads them). The
// invariant values are .NET's own; the cultures' come from the build's culture table (ICU's locale
// data, tools/culturegen).
struct DateTimeFormatInfo {
    std::string shortDatePattern = "MM/dd/yyyy";        // "d"
    std::string longDatePattern = "dddd, dd MMMM yyyy"; // "D"
    std::string shortTimePattern = "HH:mm";             // "t"
    std::string longTimePattern = "HH:mm:ss";           // "T"
    std::string monthDayPattern = "MMMM dd";            // "M"
    std::string yearMonthPattern = "yyyy MMMM";         // "Y"
    std::string dateSeparator = "/";                    // what "/" in a pattern shows
    std::string timeSeparator = ":";                    // what ":" in a pattern shows
    std::string amDesignator = "AM";
    std::string pmDesignator = "PM";
    // January first; the genitive forms stand beside a day number ("5 января").
    std::array<std::string, 12> monthNames{"January",   "February", "March",    "April",
                                           "May",       "June",     "July",     "August",
                                           "September", "October",  "November", "December"};
    std::array<std::string, 12> monthGenitiveNames = monthNames;
    std::array<std::string, 12> abbreviatedMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Sunday first.
    std::array<std::string, 7> dayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    std::array<std::string, 7> abbreviatedDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
};

} // namespace engine
