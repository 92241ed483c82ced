#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// How one request ended: either a transport error (no connection, refused, time-out, TLS failure,
// a broken answer) or an HTTP answer with its status, headers and body.
struct HttpResponse {
    // The transport's description of what went wrong; empty when an HTTP answer arrived.
    std::string error;
    int status = 0;
    // As the server wrote it; the standard phrase when it wrote none (HTTP/2 has none).
    std::string reason;
    // In the order they arrived, names as written.
    std::vector<std::pair<std::string, std::string>> headers;
    // The body decoded by the charset its content type names (UTF-8 when none); none after a
    // transport error or when the charset is one the client cannot read.
    std::optional<std::string> text;
    // The body as it arrived.
    std::string bytes;

    bool TransportFailed() const { return !error.empty(); }
    // The first header of that name, compared without regard to case.
    std::optional<std::string> Header(std::string_view name) const;
    // "404 Not Found": the status code and reason phrase joined by a blank.
    std::string StatusLine() const;
};

// The standard reason phrase of a status code, empty for an unknown one.
std::string_view StandardReasonPhrase(int status);

} // namespace engine
