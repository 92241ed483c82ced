#pragma once

#include "engine/core/Component.h"
#include "engine/platform/NativePlugin.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// The native bridge of the start-up scene. On this machine there is no native plug-in to set up,
// so its one duty is to bring in the managers of the scene "Loader" on top of the start-up scene.
// Without them there is no settings hub and nothing to play: a Loader that cannot be loaded ends
// the run at once, before anything of the player's is touched.
//
// It is also the bridge to the device's native plug-in (engine::NativePlugin): each static
// operation calls the plug-in's static method of the same name with a leading "_", and the
// plug-in's callbacks arrive as the public methods taking one text.
class AndroidPlugin : public engine::Component {
public:
    // The push service's sender id (the sender project's number).
    static std::vector<std::string> SENDER_IDS;

    void Awake() override;

    static std::string getDeviceID();
    static std::optional<std::string> getPlayerID();
    static std::optional<std::string> getPlayerName();
    static std::string getStoreType();
    static void setPlayerID(const std::optional<std::string>& id);
    static void setNotification(int32_t time, int32_t type, const std::string& msg, int32_t id);
    static void setNotification(int32_t time, int32_t type, const std::string& msg);
    static void setNotification(const std::string& msg);
    static void cancelNotification(int32_t id);
    static void showAchievementDialog();
    static void showLeaderboardsDialog(const std::string& name);
    static void showAllLeaderboardsDialog();
    static void sendGift();
    static void unlockAch(const std::string& achiev, float per);
    static void updateLeaderboard(int32_t score, const std::string& name);
    static void handleLoginClick();
    static int32_t loadQualitySettings();
    static void saveQualitySettings(int32_t quality);
    static void saveToPrefs(const std::string& field, const std::string& data);
    static std::string loadFromPrefs(const std::string& field);
    static void saveToDefaultPrefs(const std::string& field, const std::string& data);
    static std::string loadFromDefaultPrefs(const std::string& field);
    static void logAnalyticsEvent(const std::string& type, const std::map<std::string, std::string>& data);
    static void showInterstitial();
    static void showExitPopup();
    static void showErrorDialog(const std::string& msg, bool kill);
    static void getNextFriend(int64_t score, const std::string& leaderboard);
    static std::string getAppDataPath();
    static bool getQualityAutodetect();
    static void saveImageToPhotoAlbum(const std::string& path);
    static std::string getAdvertisingID();
    static void resetImmersive();
    static bool getTVEnabled();
    static void universalCall(const std::string& methodName);

    // Starts push registration under SENDER_IDS.
    static void RegisterGCMID();
    // Sets up the push-registration plug-in with this bridge's object as its receiver.
    static void init();

    // Whether the native class has been looked up; the first outgoing call does it.
    static bool JNIclass() { return classObtained; }
    static void ForgetNativeClass() { classObtained = false; }

    void _addTextPopup(const std::string& text);
    void _addOkCancelPopup(const std::string& data);
    void OnMessage(const std::string& message);
    void OnError(const std::string& errorId);
    void OnRegistered(const std::string& registrationId);
    void OnUnregistered(const std::string& registrationId);
    void OnDeleteMessages(const std::string& total);

    // Whether the last start-up could not load the Loader scene (the game then quit).
    static bool StartupFailed() { return startupFailed; }

private:
    static void FailStartup(const std::string& error);
    // Looks up the native class on the first call of the run, then calls the method.
    static engine::NativeResult CallNative(const std::string& method,
                                           std::vector<engine::NativeArgument> arguments = {});
    static inline bool startupFailed = false;
    static inline bool classObtained = false;
};

// JSON helpers of the bridge. Members that are texts keep their text; other values are kept in
// their JSON form. Text that is not a JSON object gives an empty map.
class AndroidTools {
public:
    static std::map<std::string, std::string> dataFromJson(const std::string& json);
    static std::string dataToJson(const std::map<std::string, std::string>& data);
};

} // namespace quillory
