#pragma once

#include <string>
#include <utility>
#include <vector>

namespace engine {

enum class HttpMethod { Get, Post };

// One request as the caller builds it. The headers go out exactly as given (besides the Host line
// the protocol needs); a POST body is sent with its length, never chunked.
struct HttpRequest {
    // Every request gets a time-out: one that never answers must still end.
    static constexpr double DefaultTimeoutSeconds = 30.0;

    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Seconds from sending to the last byte; zero or less means the default.
    double timeoutSeconds = DefaultTimeoutSeconds;

    static HttpRequest Get(std::string url) {
        HttpRequest request;
        request.url = std::move(url);
        return request;
    }
    static HttpRequest Post(std::string url, std::string body) {
        HttpRequest request;
        request.method = HttpMethod::Post;
        request.url = std::move(url);
        request.body = std::move(body);
        return request;
    }
};

} // namespace engine
