#pragma once

#include <string>
#include <vector>

namespace engine {

class GameObject;

// A loaded scene, by handle. A default Scene is invalid; a handle stays valid (and reads as not
// loaded) after its scene is unloaded.
class Scene {
public:
    Scene() = default;
    explicit Scene(int handle) : id(handle) {}

    bool IsValid() const;
    bool isLoaded() const;
    // Loading: its objects are getting Awake and OnEnable, before sceneLoaded is raised. Lets a
    // component tell the scene it comes with from being added to a scene already there.
    bool isWaking() const;
    std::string name() const;
    // assets/scenes/NAME.json relative to the assets folder; empty for scenes made in code.
    std::string path() const;
    int handle() const { return id; }
    int rootCount() const;
    std::vector<GameObject*> GetRootGameObjects() const;

    bool operator==(const Scene&) const = default;

private:
    int id = 0;
};

} // namespace engine
