/*
 * Looks up authored component data in the start-up scene, which is parsed once and shared by later
 * calls. A failed lookup marks the running test as failed but still returns a usable minimal
 * object.
 */
#include "tests/support/AuthoredScene.h"

#include <fstream>
#include <gtest/gtest.h>

namespace testing_support {

namespace {

const nlohmann::json& LoaderScene() {
    static const nlohmann::json scene = [] {
        std::ifstream in(std::string(QUILLORY_ASSETS_DIR) + "/scenes/Loader.json");
        // With exceptions off, a missing or malformed file gives a discarded value, which the
        // is_object check in AuthoredObject turns into a test failure.
        return nlohmann::json::parse(in, nullptr, false);
    }();
    return scene;
}

} // namespace

nlohmann::json AuthoredObject(const std::string& componentType) {
    const nlohmann::json& scene = LoaderScene();
    if (scene.is_object() && scene.contains("objects")) {
        for (const nlohmann::json& object : scene["objects"]) {
            for (const nlohmann::json& component : object.value("components", nlohmann::json::array())) {
                if (component.value("type", "") == componentType) {
                    // The first match wins, and the whole object is returned with its other
                    // components.
                    return object;
                }
            }
        }
    }
    ADD_FAILURE() << "the start-up scene has no object with a " << componentType;
    return {{"name", componentType}, {"components", {{{"type", componentType}}}}};
}

std::string AuthoredComponent(const std::string& componentType) {
    const nlohmann::json object = AuthoredObject(componentType);
    for (const nlohmann::json& component : object["components"]) {
        if (component.value("type", "") == componentType) {
            return component.dump();
        }
    }
    return nlohmann::json{{"type", componentType}}.dump();
}

} // namespace testing_support
