/*
 * Turns numbers, time spans and ranks into display text, evaluates cheap periodic curves, and
 * builds the links behind the privacy, photo and post actions. No state is kept between calls:
 * unit words are looked up as each text is built, and the link settings are loaded anew for each
 * action. The link actions share one path: load the settings through Links, give up with false if
 * that fails, assemble an address, then hand it to the platform and return its answer.
 */
#include "game/utility/Functions.h"

#include "engine/core/Log.h"
#include "engine/platform/LinkOpener.h"
#include "engine/platform/ShareSheet.h"
#include "engine/text/Format.h"
#include "engine/text/Localization.h"
#include "game/utility/LinkSettings.h"

#include <cmath>
#include <optional>

namespace quillory {

namespace {

constexpr std::string_view kPrivacyPath = "/privacy.htm";
constexpr std::string_view kStorePath = "/store/apps/details";
constexpr std::string_view kShareFileName = "tempScreenshot";
constexpr std::string_view kShareSubject = "Quillory";
constexpr std::string_view kShareText = "I painted the world a better place with Quillory #quillory!";

std::string Term(std::string_view term) {
    return engine::Localization::GetTranslation(term);
}

// Folds a failed load into an empty optional after logging it under the caller's action name, so
// callers need a single test and no logging of their own.
std::optional<LinkSettings> Links(std::string_view action) {
    engine::Result<LinkSettings> settings = LinkSettings::Load();
    if (!settings) {
        engine::Log::Error("Functions::{} skipped: {}", action, settings.error());
        return std::nullopt;
    }
    return std::move(settings).value();
}

// Percent-encodes everything but the unreserved characters, so a text is one query value whatever
// it holds ("&", "#", spaces, non-Latin letters).
std::string EscapeUrl(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        // Plain char may be signed, so a byte such as 0xC3 could be negative and the shift below
        // would index outside hex.
        auto byte = static_cast<unsigned char>(c);
        bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' ||
                          byte == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            // High half first: '#' is 0x23 and becomes "%23". A letter of several UTF-8 bytes
            // becomes one such triplet per byte.
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

} // namespace

std::string Functions::TWITTER_ADDRESS() {
    std::optional<LinkSettings> links = Links("TWITTER_ADDRESS");
    return links ? links->tweetAddress : std::string();
}

std::string Functions::GetCurrencyFormat(int value) {
    return engine::Format::Composite("{0:#,0}", value);
}

std::string Functions::GetNumberFormat(int value) {
    return engine::Format::Composite("{0:#,0}", value);
}

std::string Functions::GetMetersFormat(int value) {
    return GetCurrencyFormat(value) + " " + Term("SHORT METERS");
}

// Tests run from the largest unit down, so each branch knows that the units above it are not
// positive. Smaller units are cut off, not rounded: 1 day, 5 hours and 59 minutes gives "1d 5h".
// The second unit is printed even when zero, as in "2h 0m".
std::string Functions::GetTimeFormat(engine::TimeSpan span) {
    if (span.Days() > 0) {
        return engine::Format::Composite("{0}{1} {2}{3}", span.Days(), Term("SHORT DAYS"), span.Hours(),
                                         Term("SHORT HOURS"));
    }
    if (span.Hours() > 0) {
        return engine::Format::Composite("{0}{1} {2}{3}", span.Hours(), Term("SHORT HOURS"), span.Minutes(),
                                         Term("SHORT MINUTES"));
    }
    if (span.Minutes() > 0) {
        return engine::Format::Composite("{0}{1} {2}{3}", span.Minutes(), Term("SHORT MINUTES"),
                                         span.Seconds(), Term("SHORT SECONDS"));
    }
    return engine::Format::Composite("{0}{1}", span.Seconds(), Term("SHORT SECONDS"));
}

std::string Functions::GetOrdinalIdicatorLocalizedString(int value) {
    std::string digits = engine::FormatNumber(value, "D");
    // 11th, 12th and 13th (and 111th ...) take the general form whatever their last digit.
    if (digits.size() >= 2 && digits[digits.size() - 2] == '1') {
        return Term("ordinalIndicatorMore");
    }
    // Reached when the tens digit is missing or not 1: 22 ends in '2' and takes ordinalIndicator2,
    // while 20 falls to the default.
    switch (digits.back()) {
    case '1':
        return Term("ordinalIndicator1");
    case '2':
        return Term("ordinalIndicator2");
    case '3':
        return Term("ordinalIndicator3");
    default:
        return Term("ordinalIndicatorMore");
    }
}

float Functions::SinLowP(float x) {
    float a = (x + x) * 3.1415927f;
    // One turn is added or taken at most, so x must lie between -1.5 and 1.5. At x = 2 the angle
    // would still be a full turn outside the range and the parabola would give about -8.
    if (a < -3.1415927f) {
        a = a + 6.2831855f;
    } else if (a > 3.1415927f) {
        a = a - 6.2831855f;
    }
    // The square must work against the linear term on both sides of zero, hence the sign choice
    // below. For x = 0.25 the angle is half of pi, the linear term is 2 and b is 1, which gives
    // the peak of 1.
    float b = 0.40528473f * a * a;
    return a < 0.0f ? 1.2732395f * a + b : 1.2732395f * a - b;
}

float Functions::SinHighP(float x) {
    if (x < -3.1415927f) {
        x = x + 6.2831855f;
    } else if (x > 3.1415927f) {
        x = x - 6.2831855f;
    }
    float y = x < 0.0f ? 1.2732395f * x + 0.40528473f * x * x : 1.2732395f * x - 0.40528473f * x * x;
    // The correction vanishes where y is 0, 1 or -1, so zeros and peaks stay put and only the
    // slopes move. For pi / 6 the parabola gives 0.5556 and this step brings it to 0.5.
    return y + 0.225f * (y * std::fabs(y) - y);
}

float Functions::PingPong01(float time, float length) {
    // Written as a negation so that a NaN length is caught too; a zero length would otherwise be a
    // divisor below.
    if (!(length > 0.0f)) {
        return 0.0f;
    }
    // fmod keeps the sign of time, so negative times need the shift by one period that follows.
    // With length 2, a time of -1 becomes 3.
    float folded = std::fmod(time, 2.0f * length);
    if (folded < 0.0f) {
        folded += 2.0f * length;
    }
    // The distance from the middle of the period gives the triangle: with length 2, folded 2 gives
    // 1, and folded 3 gives (2 - 1) / 2 = 0.5.
    return (length - std::fabs(folded - length)) / length;
}

bool Functions::ShowToS() {
    std::optional<LinkSettings> links = Links("ShowToS");
    if (!links) {
        return false;
    }
    return engine::LinkOpener::OpenUrl("https://" + links->publisherHost + std::string(kPrivacyPath));
}

bool Functions::SharePhoto(const engine::Image& snapTexture) {
    std::optional<LinkSettings> links = Links("SharePhoto");
    if (!links) {
        return false;
    }
    engine::ShareRequest request;
    request.picture = snapTexture;
    request.fileName = kShareFileName;
    request.subject = kShareSubject;
    request.text = kShareText;
    // Only the package identifier is escaped, being a query value; the host goes in as configured
    // and must hold no scheme.
    request.link =
        "https://" + links->storeHost + std::string(kStorePath) + "?id=" + EscapeUrl(links->storePackageId);
    // The player may cancel the sheet; nothing waits for that.
    return engine::ShareSheet::Share(request);
}

bool Functions::ShareToTwitter(std::string_view textToDisplay) {
    std::optional<LinkSettings> links = Links("ShareToTwitter");
    if (!links) {
        return false;
    }
    const std::string& address = links->tweetAddress;
    // The configured address may already carry a query, so the first parameter is joined with '&'
    // in that case and with '?' otherwise. Unescaped, a '#' in the text would end the query and
    // lose the rest of the post.
    std::string link = address + (address.find('?') == std::string::npos ? "?" : "&") +
                       "text=" + EscapeUrl(textToDisplay) + "&lang=" + EscapeUrl(TWEET_LANGUAGE);
    return engine::LinkOpener::OpenUrl(link);
}

std::string_view Functions::GarbageFreeString(std::string& builder) {
    return builder;
}

} // namespace quillory
