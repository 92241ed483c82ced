#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The parts of an absolute http or https address the game checks before it sends anything.
struct UrlParts {
    std::string scheme; // lower case
    std::string host;   // lower case, without the brackets of an IPv6 literal
    int port = 0;       // the scheme's default when the address names none
};

// None for an address that is not absolute http or https.
std::optional<UrlParts> ParseHttpUrl(std::string_view url);

// localhost, 127.0.0.0/8 and ::1: a host that never leaves this machine.
bool IsLoopbackHost(std::string_view host);

// Safe for secrets: https anywhere, plain http only to a loopback host.
bool IsPrivateChannel(std::string_view url);

// The seconds since 1970-01-01 UTC of an HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT", and the older
// forms HTTP still allows); none when the text is not such a date.
std::optional<int64_t> ParseHttpDate(std::string_view text);

// The HTTP date form of the instant.
std::string FormatHttpDate(int64_t unixSeconds);

} // namespace engine
