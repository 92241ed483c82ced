/*
 * Takes http and https addresses apart, classifies hosts and converts HTTP dates to and from Unix
 * seconds. IsPrivateChannel hands the host from ParseHttpUrl to IsLoopbackHost, which compares
 * exactly and so relies on the parser's lower-casing and bracket stripping. Text that cannot be
 * parsed comes back as an empty optional.
 */
#include "engine/net/Url.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <curl/curl.h>

namespace engine {

namespace {

std::string Lower(std::string text) {
    // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
    // be.
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Owns the curl handle, so each early return of the parser frees it.
struct CurlUrl {
    CURLU* handle = curl_url();
    ~CurlUrl() { curl_url_cleanup(handle); }

    std::optional<std::string> Get(CURLUPart part, unsigned flags = 0) const {
        char* value = nullptr;
        if (curl_url_get(handle, part, &value, flags) != CURLUE_OK || value == nullptr) {
            return std::nullopt;
        }
        // The string was allocated by curl, so it is copied before curl_free releases it.
        std::string out(value);
        curl_free(value);
        return out;
    }
};

} // namespace

std::optional<UrlParts> ParseHttpUrl(std::string_view url) {
    CurlUrl parsed;
    // With no flags set, curl guesses no scheme, so an address without one fails here.
    if (parsed.handle == nullptr ||
        curl_url_set(parsed.handle, CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    std::optional<std::string> scheme = parsed.Get(CURLUPART_SCHEME);
    std::optional<std::string> host = parsed.Get(CURLUPART_HOST);
    // The flag makes curl fill in the scheme's own port: https without a port gives 443.
    std::optional<std::string> port = parsed.Get(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) {
        return std::nullopt;
    }
    UrlParts parts;
    parts.scheme = Lower(*scheme);
    if (parts.scheme != "http" && parts.scheme != "https") {
        return std::nullopt;
    }
    parts.host = Lower(*host);
    // Turns "[::1]" into "::1", the form IsLoopbackHost compares with.
    if (parts.host.size() >= 2 && parts.host.front() == '[' && parts.host.back() == ']') {
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    }
    parts.port = std::atoi(port->c_str());
    return parts;
}

bool IsLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "::1") {
        return true;
    }
    // 127.x.y.z, written as a dotted quad.
    if (host.substr(0, 4) != "127.") {
        return false;
    }
    int dots = 0;
    int digits = 0;
    for (char c : host) {
        if (c == '.') {
            if (digits == 0) {
                return false;
            }
            ++dots;
            digits = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c)) && digits < 3) {
            ++digits;
        } else {
            return false;
        }
    }
    return dots == 3 && digits > 0;
}

bool IsPrivateChannel(std::string_view url) {
    std::optional<UrlParts> parts = ParseHttpUrl(url);
    // An address that does not parse counts as not private.
    return parts && (parts->scheme == "https" || IsLoopbackHost(parts->host));
}

std::optional<int64_t> ParseHttpDate(std::string_view text) {
    std::string value(text);
    // curl_getdate reads all three HTTP date forms; -1 is its failure, an instant no server sends.
    time_t seconds = curl_getdate(value.c_str(), nullptr);
    if (seconds == -1) {
        return std::nullopt;
    }
    return static_cast<int64_t>(seconds);
}

std::string FormatHttpDate(int64_t unixSeconds) {
    // Fixed English names, since strftime would follow the process locale. Zero seconds gives
    // "Thu, 01 Jan 1970 00:00:00 GMT".
    static constexpr std::array<const char*, 7> days = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t seconds = static_cast<time_t>(unixSeconds);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday],
                  utc.tm_mday, months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return buffer;
}

} // namespace engine
