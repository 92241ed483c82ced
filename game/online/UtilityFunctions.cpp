/*
 * Bridges to an optional native library opened at run time, and computes the local time offset and
 * the display diagonal without it. Apart from IsLibraryPresent, the Plugin calls ask Entry for a
 * function by name, which opens the library on first need and remembers what it found. If the
 * library or the function is absent, they do nothing or return false, 0 or an empty text, so
 * callers need no check beforehand.
 */
#include "game/online/UtilityFunctions.h"

#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/DateTime.h"
#include "engine/core/Log.h"
#include "engine/core/WallClock.h"

#include <cmath>
#include <dlfcn.h>
#include <map>

namespace quillory::UtilityFunctions {

ENGINE_COMPONENT(UtilityFunctionsController);

namespace {

// The open is tried once and a failure is remembered too, so a library added later is not noticed
// until a restart. The handle is never closed, which keeps the looked-up functions valid. RTLD_NOW
// makes unresolved symbols fail here instead of in the middle of a later call.
void* Library() {
    static void* handle = [] {
        void* opened = dlopen("libUtilityFunctionsPlugin.so", RTLD_NOW | RTLD_LOCAL);
        if (opened == nullptr) {
            engine::Log::Info(
                "UtilityFunctions: the native library UtilityFunctionsPlugin is not on this machine");
        }
        return opened;
    }();
    return handle;
}

// An entry point, looked up once; nullptr when it is not there.
template <typename Function> Function* Entry(const char* name) {
    // Each function signature gets its own map, because the static belongs to the template
    // instance.
    static std::map<std::string, void*> resolved;
    auto it = resolved.find(name);
    if (it == resolved.end()) {
        void* library = Library();
        void* symbol = library ? dlsym(library, name) : nullptr;
        if (library && !symbol) {
            engine::Log::Warning("UtilityFunctions: the native library has no {}", name);
        }
        // A null is stored as well, so a missing function is warned about once and not on each
        // call.
        it = resolved.emplace(name, symbol).first;
    }
    // The cast is unchecked: the signature given to Entry must match the library's own.
    return reinterpret_cast<Function*>(it->second);
}

// A text the library returns is copied and its copy released.
std::string TakeText(char* text) {
    if (text == nullptr) {
        return {};
    }
    std::string copy(text);
    // The library must hand over text allocated with malloc; a literal or a buffer it still uses
    // would break here.
    std::free(text);
    return copy;
}

} // namespace

bool Plugin::IsLibraryPresent() {
    return Library() != nullptr;
}

// True means only that the function was found and called, since it returns nothing to judge by.
bool Plugin::Init() {
    auto* init = Entry<void()>("UtilityFunctionsPluginInit");
    if (init == nullptr) {
        return false;
    }
    init();
    return true;
}

int32_t Plugin::GetLocalTimezone() {
    auto* call = Entry<int32_t()>("GetLocalTimezone");
    return call ? call() : 0;
}

void Plugin::SaveImageToGallery(const std::string& imagePath) {
    if (auto* call = Entry<void(const char*)>("SaveImageToGallery")) {
        call(imagePath.c_str());
    }
}

void Plugin::ClearAppBadge() {
    if (auto* call = Entry<void()>("ClearAppBadge")) {
        call();
    }
}

void Plugin::UpdateUserDefaults() {
    if (auto* call = Entry<void()>("UpdateUserDefaults")) {
        call();
    }
}

void Plugin::RegisterNotification() {
    if (auto* call = Entry<void()>("RegisterNotification")) {
        call();
    }
}

bool Plugin::IsiCloudAvailable() {
    auto* call = Entry<int()>("IsiCloudAvailable");
    return call && call() != 0;
}

// An absent function, a null and an empty text all come back as an empty string.
std::string Plugin::iCloudID() {
    auto* call = Entry<char*()>("iCloudID");
    return call ? TakeText(call()) : std::string();
}

void Plugin::SynchronizeiCloud() {
    if (auto* call = Entry<void()>("SynchronizeiCloud")) {
        call();
    }
}

bool Plugin::iCloudHasKey(const std::string& key) {
    auto* call = Entry<int(const char*)>("iCloudHasKey");
    return call && call(key.c_str()) != 0;
}

std::string Plugin::iCloudGetString(const std::string& key) {
    auto* call = Entry<char*(const char*)>("iCloudGetString");
    return call ? TakeText(call(key.c_str())) : std::string();
}

void Plugin::iCloudSetString(const std::string& key, const std::string& value) {
    // The pointers are guaranteed only for the duration of the call, so the library has to copy
    // any text it keeps.
    if (auto* call = Entry<void(const char*, const char*)>("iCloudSetString")) {
        call(key.c_str(), value.c_str());
    }
}

UtilityFunctionsController::~UtilityFunctionsController() {
    // Only the current instance clears the pointer, so destroying an older controller does not
    // unset a newer one.
    if (Instance == this) {
        Instance = nullptr;
    }
}

void UtilityFunctionsController::Start() {
    Plugin::Init();
}

int32_t UtilityFunctionsController::GetLocalTimezoneOffset() {
    if (engine::Application::isMobilePlatform()) {
        return 0;
    }
    // The offset is taken at the present moment, so it follows daylight saving; an offset of two
    // hours gives 7200 seconds.
    const engine::TimeSpan offset =
        engine::WallClock::Current().LocalOffsetAt(engine::DateTime::UtcNow().Ticks());
    return static_cast<int32_t>(offset.Ticks() / engine::TimeSpan::TicksPerSecond);
}

// Pixels become inches per side, then the diagonal: 1200 by 900 at 300 dpi is 4 by 3, giving 5.
// The dpi must be above zero.
float UtilityFunctionsController::DisplaySizeInInches(int width, int height, float dpi) {
    const float w = static_cast<float>(width) / dpi;
    const float h = static_cast<float>(height) / dpi;
    return std::sqrt(w * w + h * h);
}

float UtilityFunctionsController::GetDisplaySizeInInches() {
    return DisplaySizeInInches(engine::Screen::width(), engine::Screen::height(), engine::Screen::dpi());
}

} // namespace quillory::UtilityFunctions
