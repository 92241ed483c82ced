#pragma once

#include <fmt/format.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The engine log. Lines go to standard error (through spdlog) and to every listener,
// which is how tests read what the game reported.
class Log {
public:
    enum class Level { Info, Warning, Error };

    using Listener = std::function<void(Level, std::string_view)>;

    static void Write(Level level, std::string_view line);

    template <typename... Args> static void Info(fmt::format_string<Args...> format, Args&&... args) {
        Write(Level::Info, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args> static void Warning(fmt::format_string<Args...> format, Args&&... args) {
        Write(Level::Warning, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args> static void Error(fmt::format_string<Args...> format, Args&&... args) {
        Write(Level::Error, fmt::format(format, std::forward<Args>(args)...));
    }

    // Returns an id for RemoveListener.
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    // Silences standard error (listeners still hear everything); tests use it to keep output readable.
    static void SetQuiet(bool quiet);
};

// Collects every log line while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        Log::Level level;
        std::string text;
    };
    const std::vector<Line>& Lines() const { return lines; }
    // True when some line contains the text.
    bool Contains(std::string_view text) const;
    size_t Count(std::string_view text) const;
    void Clear() { lines.clear(); }

private:
    int id;
    std::vector<Line> lines;
};

} // namespace engine
