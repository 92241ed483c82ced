/*
 * Starts the game's manager scene and forwards the game's calls to the device's native plug-in. On
 * waking, the component sets up push registration, then loads "Loader" on top of the current
 * scene; any failure of that load goes through FailStartup, which quits. The static operations all
 * pass through CallNative, which obtains the native class once and shares that state across the
 * run. Results come back in one structure, from which each wrapper picks the text, integer or
 * boolean it needs. AndroidTools converts between flat string maps and JSON for calls that carry
 * structured data.
 */
#include "game/online/AndroidPlugin.h"

#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

#include <nlohmann/json.hpp>
#include <string>

namespace quillory {

ENGINE_COMPONENT(AndroidPlugin);

std::vector<std::string> AndroidPlugin::SENDER_IDS = {"418203990217"};

void AndroidPlugin::FailStartup(const std::string& error) {
    engine::Log::Error("AndroidPlugin: the scene Loader could not be loaded, so the game cannot start: {}",
                       error);
    // Set before quitting, so StartupFailed can tell this exit from an ordinary one.
    startupFailed = true;
    engine::Application::Quit();
}

void AndroidPlugin::Awake() {
    // The flag is static and outlives the component, so each new start clears the result of the
    // last.
    startupFailed = false;
    init();
    auto loading = engine::SceneManager::LoadSceneAsync("Loader", engine::LoadSceneMode::Additive);
    // A load can fail at three points: no operation is returned, the operation already carries an
    // error, or the error appears on completion. The first two return early, so the completion
    // handler is added only to a load still in good standing.
    if (!loading) {
        FailStartup("the load could not be started");
        return;
    }
    if (!loading->error.empty()) {
        FailStartup(loading->error);
        return;
    }
    // The handler captures nothing and FailStartup is static, so it does not need this component
    // to be alive when the load ends.
    loading->completed.Add([](engine::AsyncOperation& operation) {
        if (!operation.error.empty()) {
            FailStartup(operation.error);
        }
    });
}

engine::NativeResult AndroidPlugin::CallNative(const std::string& method,
                                               std::vector<engine::NativeArgument> arguments) {
    engine::NativePlugin& plugin = engine::NativePlugin::Active();
    // Only a successful lookup is remembered. While the class is missing, each call tries again,
    // logs the method's name and returns an empty result.
    if (!classObtained) {
        if (!plugin.ObtainClass()) {
            engine::Log::Error("AndroidPlugin: the native plug-in is missing; {} does nothing", method);
            return {};
        }
        classObtained = true;
    }
    return plugin.CallStatic(method, arguments);
}

std::string AndroidPlugin::getDeviceID() {
    // A missing text becomes "", so callers cannot tell it from an empty id. getPlayerID and
    // getPlayerName keep the optional and leave that difference visible.
    return CallNative("_getDeviceID").text.value_or("");
}

std::optional<std::string> AndroidPlugin::getPlayerID() {
    return CallNative("_getPlayerID").text;
}

std::optional<std::string> AndroidPlugin::getPlayerName() {
    return CallNative("_getPlayerName").text;
}

std::string AndroidPlugin::getStoreType() {
    return CallNative("_getStoreType").text.value_or("");
}

void AndroidPlugin::setPlayerID(const std::optional<std::string>& id) {
    // The native method takes a text, so having no id is sent as "".
    CallNative("_setPlayerID", {id.value_or("")});
}

void AndroidPlugin::setNotification(int32_t time, int32_t type, const std::string& msg, int32_t id) {
    // The three overloads call one native name with four, three or one arguments, so the order and
    // number of values in the braces select the form.
    CallNative("_setNotification", {time, type, msg, id});
}

void AndroidPlugin::setNotification(int32_t time, int32_t type, const std::string& msg) {
    CallNative("_setNotification", {time, type, msg});
}

void AndroidPlugin::setNotification(const std::string& msg) {
    CallNative("_setNotification", {msg});
}

void AndroidPlugin::cancelNotification(int32_t id) {
    CallNative("_cancelNotification", {id});
}

void AndroidPlugin::showAchievementDialog() {
    CallNative("_showAchievementDialog");
}

void AndroidPlugin::showLeaderboardsDialog(const std::string& name) {
    CallNative("_showLeaderboardsDialog", {name});
}

void AndroidPlugin::showAllLeaderboardsDialog() {
    CallNative("_showAllLeaderboardsDialog");
}

void AndroidPlugin::sendGift() {
    CallNative("_sendGift");
}

void AndroidPlugin::unlockAch(const std::string& achiev, float per) {
    // The native side spells this method without the "l".
    CallNative("_unockAch", {achiev, per});
}

void AndroidPlugin::updateLeaderboard(int32_t score, const std::string& name) {
    CallNative("_updateLeaderboard", {score, name});
}

void AndroidPlugin::handleLoginClick() {
    CallNative("_handleLoginClick");
}

int32_t AndroidPlugin::loadQualitySettings() {
    return CallNative("_loadQualitySettings").integer;
}

void AndroidPlugin::saveQualitySettings(int32_t quality) {
    CallNative("_saveQualitySettings", {quality});
}

void AndroidPlugin::saveToPrefs(const std::string& field, const std::string& data) {
    // Saved through a different native method from saveToDefaultPrefs; read a field back with the
    // load function of the same pair.
    CallNative("_saveToPrefs", {field, data});
}

std::string AndroidPlugin::loadFromPrefs(const std::string& field) {
    return CallNative("_loadFromPrefs", {field}).text.value_or("");
}

void AndroidPlugin::saveToDefaultPrefs(const std::string& field, const std::string& data) {
    CallNative("_saveToDefaultPrefs", {field, data});
}

std::string AndroidPlugin::loadFromDefaultPrefs(const std::string& field) {
    return CallNative("_loadFromDefaultPrefs", {field}).text.value_or("");
}

void AndroidPlugin::logAnalyticsEvent(const std::string& type,
                                      const std::map<std::string, std::string>& data) {
    // The map crosses as one JSON text with its values kept as strings, so level 3 is sent as
    // {"level":"3"}.
    CallNative("_logAnalyticsEvent", {type, AndroidTools::dataToJson(data)});
}

void AndroidPlugin::showInterstitial() {
    CallNative("_showInterstitial");
}

void AndroidPlugin::showExitPopup() {
    CallNative("_showExitPopup");
}

void AndroidPlugin::showErrorDialog(const std::string& msg, bool kill) {
    CallNative("_showErrorDialog", {msg, kill});
}

void AndroidPlugin::getNextFriend(int64_t score, const std::string& leaderboard) {
    // The score is 64 bits wide here, while updateLeaderboard takes 32.
    CallNative("_getNextFriend", {score, leaderboard});
}

std::string AndroidPlugin::getAppDataPath() {
    return CallNative("_getAppDataPath").text.value_or("");
}

bool AndroidPlugin::getQualityAutodetect() {
    return CallNative("_getQualityAutodetect").boolean;
}

void AndroidPlugin::saveImageToPhotoAlbum(const std::string& path) {
    CallNative("_saveImageToPhotoAlbum", {path});
}

std::string AndroidPlugin::getAdvertisingID() {
    return CallNative("_getAdvertisingID").text.value_or("");
}

void AndroidPlugin::resetImmersive() {
    CallNative("_resetImmersive");
}

bool AndroidPlugin::getTVEnabled() {
    return CallNative("_getTVEnabled").boolean;
}

void AndroidPlugin::universalCall(const std::string& methodName) {
    // The name is used exactly as given, so the caller must include the leading "_", as in
    // "_sendGift". No arguments are sent and the result is dropped.
    CallNative(methodName);
}

void AndroidPlugin::RegisterGCMID() {
    engine::PushRegistration::Active().Register(SENDER_IDS);
}

void AndroidPlugin::init() {
    engine::PushRegistration::Active().Init("AndroidPlugin");
}

void AndroidPlugin::_addTextPopup(const std::string& text) {
    (void)text;
}

void AndroidPlugin::_addOkCancelPopup(const std::string& data) {
    engine::Log::Info("_showOkCancelPopup called: {}", data);
    // The map is a local copy, and indexing it with a missing key yields an empty text, so
    // incomplete data does no harm.
    std::map<std::string, std::string> members = AndroidTools::dataFromJson(data);
    // Read as the native side sends them; no popup of this kind is shown.
    (void)members["text"];
    (void)members["onOk"];
}

void AndroidPlugin::OnMessage(const std::string& message) {
    (void)AndroidTools::dataFromJson(message);
}

void AndroidPlugin::OnError(const std::string& errorId) {
    (void)errorId;
}

void AndroidPlugin::OnRegistered(const std::string& registrationId) {
    (void)registrationId;
}

void AndroidPlugin::OnUnregistered(const std::string& registrationId) {
    (void)registrationId;
}

void AndroidPlugin::OnDeleteMessages(const std::string& total) {
    (void)total;
}

std::map<std::string, std::string> AndroidTools::dataFromJson(const std::string& json) {
    std::map<std::string, std::string> data;
    // With exceptions off, malformed text yields a discarded value, which is not an object and so
    // returns the empty map below.
    nlohmann::json root = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (!root.is_object()) {
        return data;
    }
    for (auto it = root.begin(); it != root.end(); ++it) {
        // Strings are taken raw because dump would add quotes. {"a":"x","b":5,"c":[1,2]} gives a =
        // x, b = 5 and c = [1,2], all as text.
        data[it.key()] = it->is_string() ? it->get<std::string>()
                                         : it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return data;
}

std::string AndroidTools::dataToJson(const std::map<std::string, std::string>& data) {
    // Starting from an explicit object makes an empty map come out as {}; a default value would
    // print null.
    nlohmann::json root = nlohmann::json::object();
    for (const auto& [name, value] : data) {
        root[name] = value;
    }
    // The -1 keeps the output on one line, and replace substitutes invalid UTF-8 where the default
    // would throw. Numbers read by dataFromJson come out here as quoted strings, so a round trip
    // does not restore their type.
    return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace quillory
