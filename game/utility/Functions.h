#pragma once

#include "engine/core/Image.h"
#include "engine/core/TimeSpan.h"

#include <string>
#include <string_view>

namespace quillory {

// Display formatting, fast sines and the privacy and share actions that every screen uses.
// Numbers follow the device's culture and texts the current language.
class Functions {
public:
    // The microblogging service's post-composing link, from assets/config/links.json; empty (and logged)
    // when the settings are missing.
    static std::string TWITTER_ADDRESS();
    static constexpr std::string_view TWEET_LANGUAGE = "en";

    // "{0:#,0}": 1234567 gives "1,234,567" in an English culture.
    static std::string GetCurrencyFormat(int value);
    static std::string GetNumberFormat(int value);
    // The grouped number, a space and the short meters unit: "1,234 m".
    static std::string GetMetersFormat(int value);
    // The span's two largest units from the first non-zero one: "1d 5h", "5h 30m", "1m 1s"; "59s" and a
    // span of zero or less show its seconds alone.
    static std::string GetTimeFormat(engine::TimeSpan span);
    // The rank's suffix: by its last digit ("ordinalIndicator1" for 1 and 21), except that ranks
    // ending in 11, 12 and 13 take "ordinalIndicatorMore".
    static std::string GetOrdinalIdicatorLocalizedString(int value);

    // A parabola sine of an angle in turns, wrapped once into [-pi, pi]; about 6% off at worst.
    static float SinLowP(float x);
    // The same parabola with one refinement step, for an angle in radians; about 0.1% off at worst.
    static float SinHighP(float x);
    // 0 -> 1 -> 0 over 2 x length; 0 for a length that is not positive.
    static float PingPong01(float time, float length);

    // Open the privacy page, share a round picture, or compose a post. Each does nothing (and logs why)
    // when the link settings are missing; false then, or when the device refused.
    static bool ShowToS();
    static bool SharePhoto(const engine::Image& snapTexture);
    static bool ShareToTwitter(std::string_view textToDisplay);

    // The builder's contents as they are, without a copy; valid until the builder changes.
    static std::string_view GarbageFreeString(std::string& builder);
};

} // namespace quillory
