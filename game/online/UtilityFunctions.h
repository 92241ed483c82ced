#pragma once

#include "engine/core/Component.h"

#include <cstdint>
#include <string>

namespace quillory::UtilityFunctions {

// The entry points of the native utility library "UtilityFunctionsPlugin", each looked up by name
// on its first use. A device without the library, or without an entry point, fails the call: the
// function logs once and gives the empty answer.
class Plugin {
public:
    static bool Init();
    static int32_t GetLocalTimezone();
    static void SaveImageToGallery(const std::string& imagePath);
    static void ClearAppBadge();
    static void UpdateUserDefaults();
    static void RegisterNotification();
    static bool IsiCloudAvailable();
    static std::string iCloudID();
    static void SynchronizeiCloud();
    static bool iCloudHasKey(const std::string& key);
    static std::string iCloudGetString(const std::string& key);
    static void iCloudSetString(const std::string& key, const std::string& value);

    // Whether the library could be opened (it is opened on the first call).
    static bool IsLibraryPresent();
};

// The game's front to the utility library: initialises it when it starts and answers the game's
// questions with fixed answers that do not reach the library.
class UtilityFunctionsController : public engine::Component {
public:
    // The controller made last.
    static inline UtilityFunctionsController* Instance = nullptr;

    UtilityFunctionsController() { Instance = this; }
    ~UtilityFunctionsController() override;

    void Start() override;

    static bool IsiCloudAvailable() { return false; }
    static void SynchronizeiCloud() {}
    static std::string iCloudID() { return {}; }
    static bool iCloudHasKey(const std::string&) { return false; }
    static std::string iCloudGetString(const std::string&) { return {}; }
    static void iCloudSetString(const std::string&, const std::string&) {}
    static void SaveImageToPhotoAlbum(const std::string&) {}
    static void ClearAppBadge() {}
    static void UpdateUserDefaults() {}
    static void RegisterNotification() {}
    // 0 on a device; on a desktop the local zone's offset from UTC now, in whole seconds.
    static int32_t GetLocalTimezoneOffset();
    static float GetDisplaySizeInInches();
    // The diagonal of a screen of that many pixels at that density.
    static float DisplaySizeInInches(int width, int height, float dpi);

    void ScreenshotCallbackError(const std::string& data) { (void)data; }
    void ScreenshotCallbackSuccess(const std::string& data) { (void)data; }
};

} // namespace quillory::UtilityFunctions
