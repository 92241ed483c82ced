#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "game/core/SceneType.h"
#include "game/core/Screens.h"

namespace quillory {

// What the services need to know of the switcher between the kinds of scene.
class ISceneLoader {
public:
    virtual ~ISceneLoader() = default;
    virtual SceneType LoadedScene() const = 0;
    // The menu, opening on that screen; a team match's end asks for the results screen.
    virtual void LoadMenu(Screens loadScreen) { (void)loadScreen; }
    // The local lobby; a team match that cannot begin sends its players back there.
    virtual void LoadMpLocalLobby(bool continueGame) { (void)continueGame; }
};

// Where the services find the scene switcher: the first live ISceneLoader, remembered while it lives.
class SceneLoaderManager {
public:
    static ISceneLoader* Loader() {
        if (loaderComponent.Get()) {
            return loader;
        }
        loader = engine::Object::FindObjectOfType<ISceneLoader>();
        loaderComponent = dynamic_cast<engine::Component*>(loader);
        return loader;
    }
    // The kind of scene loaded; None without a switcher.
    static SceneType LoadedScene() {
        const ISceneLoader* found = Loader();
        return found ? found->LoadedScene() : SceneType::None;
    }

private:
    static inline ISceneLoader* loader = nullptr;
    static inline engine::Ref<engine::Component> loaderComponent;
};

} // namespace quillory
