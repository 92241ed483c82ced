#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace engine {

// The failure half of a Result: a text that says what went wrong, for a log line or a message.
// Explicit, so that a Result<std::string> never mistakes its value for an error.
struct Error {
    explicit Error(std::string message) : message(std::move(message)) {}
    std::string message;
};

namespace detail {

[[noreturn]] inline void ResultMisuse(const std::string& error) {
    // Reading the value of a failure is a programming error, not bad input: stop loudly.
    std::fprintf(stderr, "engine::Result: value() of a failed result (error: %s)\n", error.c_str());
    std::abort();
}

} // namespace detail

// A value or an error text: how the game reports failures without exceptions.
//   Result<int> r = 3;                          // success
//   Result<int> e = Error("no such entry");     // failure, also Result<int>::Fail("no such entry")
//   Result<void> done = Ok();                   // success with nothing to return
template <typename T = void> class [[nodiscard]] Result {
    static_assert(!std::is_reference_v<T>, "Result holds values");
    static_assert(!std::is_same_v<std::remove_cv_t<T>, Error>, "an Error is not a value");

public:
    // Anything a T can be made from, implicitly where T itself converts implicitly.
    template <typename U = T>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Result> &&
             !std::is_same_v<std::remove_cvref_t<U>, Error>) explicit(!std::is_convertible_v<U&&, T>)
        Result(U&& value)
        : state(std::in_place_index<0>, std::forward<U>(value)) {}
    Result(Error error) : state(std::in_place_index<1>, std::move(error.message)) {}

    static Result Fail(std::string message) { return Result(Error(std::move(message))); }

    bool ok() const { return state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        Check();
        return std::get<0>(state);
    }
    const T& value() const& {
        Check();
        return std::get<0>(state);
    }
    T&& value() && {
        Check();
        return std::get<0>(std::move(state));
    }

    template <typename U> T value_or(U&& fallback) const& {
        return ok() ? std::get<0>(state) : static_cast<T>(std::forward<U>(fallback));
    }

    // The error text; empty on success.
    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<1>(state);
    }

private:
    void Check() const {
        if (!ok()) {
            detail::ResultMisuse(std::get<1>(state));
        }
    }

    std::variant<T, std::string> state;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : failed(true), message(std::move(error.message)) {}

    static Result Ok() { return {}; }
    static Result Fail(std::string message) { return Result(Error(std::move(message))); }

    bool ok() const { return !failed; }
    explicit operator bool() const { return ok(); }
    void value() const {
        if (failed) {
            detail::ResultMisuse(message);
        }
    }
    const std::string& error() const { return message; }

private:
    bool failed = false;
    std::string message;
};

// A success with nothing to return: `return engine::Ok();`.
inline Result<void> Ok() {
    return {};
}

} // namespace engine
