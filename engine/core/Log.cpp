/*
 * Sends each line to spdlog unless quiet, then to the registered listeners, all through one shared
 * state. LogCapture is such a listener, registered for exactly its own lifetime.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <map>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine {

namespace {

struct LogState {
    std::map<int, Log::Listener> listeners;
    int nextId = 1;
    bool quiet = false;
    std::shared_ptr<spdlog::logger> logger = spdlog::stderr_color_mt("quillory");
};

// Built on first use, so logging also works from the initialisers of other static objects.
LogState& State() {
    static LogState state;
    return state;
}

} // namespace

void Log::Write(Level level, std::string_view line) {
    LogState& st = State();
    if (!st.quiet) {
        switch (level) {
        case Level::Info:
            // The line is passed as an argument, not as the format, so braces in it are printed as
            // they are.
            st.logger->info("{}", line);
            break;
        case Level::Warning:
            st.logger->warn("{}", line);
            break;
        case Level::Error:
            st.logger->error("{}", line);
            break;
        }
    }
    // Copy first: a listener may remove itself while it is called.
    auto listeners = st.listeners;
    for (auto& [id, listener] : listeners) {
        listener(level, line);
    }
}

int Log::AddListener(Listener listener) {
    LogState& st = State();
    // Ids rise and are not reused, so the map calls listeners in the order they were added.
    int id = st.nextId++;
    st.listeners.emplace(id, std::move(listener));
    return id;
}

void Log::RemoveListener(int id) {
    State().listeners.erase(id);
}

void Log::SetQuiet(bool quiet) {
    State().quiet = quiet;
}

LogCapture::LogCapture() {
    // The lambda holds this, so the destructor has to remove it. The text is copied because the
    // view may end with the call.
    id = Log::AddListener([this](Log::Level level, std::string_view text) {
        lines.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() {
    Log::RemoveListener(id);
}

bool LogCapture::Contains(std::string_view text) const {
    return Count(text) > 0;
}

// Counts lines, not occurrences: a line holding the text twice adds 1.
size_t LogCapture::Count(std::string_view text) const {
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const Line& l) { return l.text.find(text) != std::string::npos; }));
}

} // namespace engine
