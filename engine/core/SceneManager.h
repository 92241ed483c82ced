#pragma once

#include "engine/core/AsyncOperation.h"
#include "engine/core/Event.h"
#include "engine/core/Result.h"
#include "engine/core/Scene.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LoadSceneMode { Single, Additive };

// Scenes of the current engine. A scene is assets/scenes/NAME.json.
//
// A load reads and checks the whole file first; on any error it changes nothing and returns (and
// logs) a message naming the file and the JSON path. Then, for a single load, every loaded scene is
// unloaded (objects kept alive with DontDestroyOnLoad survive); the new objects join the world,
// get Awake/OnEnable in creation order, sceneLoaded is raised, and Start comes before their first
// Update. Called during a frame, the switch happens at the end of that frame.
class SceneManager {
public:
    static Result<> LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
    // An empty scene made in code, loaded additively.
    static Scene CreateScene(std::string_view name);

    static Scene GetActiveScene();
    static bool SetActiveScene(Scene scene);
    static Scene GetSceneByName(std::string_view name);
    static Scene GetSceneAt(int index);
    static int sceneCount();
    static std::vector<std::string> LoadedSceneNames();
    // Whether assets/scenes/NAME.json exists.
    static bool Exists(std::string_view name);

    // Cleared whenever an engine is built or destroyed.
    static inline Event<Scene, LoadSceneMode> sceneLoaded;
    static inline Event<Scene> sceneUnloaded;
    static inline Event<Scene, Scene> activeSceneChanged;
};

} // namespace engine
