/*
 * Sets up what a painted-level test needs: asset files on disk, a HUD that records paint updates,
 * and scene text in JSON. The object builders each return one JSON object, and Scene joins them
 * into a document. String arguments are pasted in unescaped, so a quote or backslash in a name
 * would break the JSON. Copy the assets before loading a scene that refers to them, since the copy
 * also resets the resource caches.
 */
#pragma once

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "game/core/IGameGui.h"

#include <filesystem>
#include <string>
#include <vector>

namespace paint_testing {

// The shipped pieces a painted level uses, copied into a test's assets folder.
inline void CopyPaintAssets(const std::filesystem::path& assets) {
    const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
    for (const char* file : {"shaders/Building.glsl", "shaders/PaintGround.glsl", "materials/Building.json",
                             "materials/BuildingsGrayBatch.json", "materials/BuildingsColoredBatch.json",
                             "materials/PaintStreet.json", "materials/PaintStamp.json",
                             "rendertextures/brushRT.json", "mixers/Main.json"}) {
        // copy_file doesn't create missing folders, so the target's parent is made first; a folder
        // that already exists is no error. A missing source file throws.
        std::filesystem::create_directories((assets / file).parent_path());
        std::filesystem::copy_file(shipped / file, assets / file,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Each test loads these from its own folder.
    engine::Shader::ResetAll();
    engine::Material::ResetCache();
    engine::Texture::ResetCache();
    engine::MeshFilter::ResetCache();
}

// A HUD that records what gameplay told it about the paint; installed for its lifetime.
class FakeGui : public quillory::IGameGui {
public:
    // Registers a bare pointer to this object, and the destructor sets null rather than an earlier
    // HUD. Keep one alive at a time: the end of a second would leave the first uninstalled.
    FakeGui() { quillory::GuiManager::SetGui(this); }
    ~FakeGui() override { quillory::GuiManager::SetGui(nullptr); }
    void SetFuel(float, int) override {}
    void SetHealth(float, int) override {}
    void RenderSnapshot(int) override {}
    void UpdateBattery() override {}
    bool OutOfGasActive() override { return false; }
    void SetOutOfGasState(bool) override {}
    bool LastSaveIsShowing() override { return false; }
    // Keeps every value in call order, repeats included, so a test can check how often paint was
    // reported as well as the last percentage.
    void UpdatePaint(float percent) override { paints.push_back(percent); }
    const std::string& GetStringValue(int) override { return empty; }
    void UpdateWallet() override {}

    std::vector<float> paints;
    std::string empty;
};

// The level's mask camera over the square from -halfSize to +halfSize, looking straight down.
inline std::string MaskCameraObject(float halfSize = 50.0f, int gridSize = 100,
                                    const std::string& extra = "") {
    // extra lands straight after the gridSize number, so it must be empty or begin with a comma.
    // The defaults give cells of 2 x 50 / 100 = 1 world unit.
    return R"({"name": "MaskCamera", "tag": "MainCamera",
      "transform": {"position": [0, 40, 0], "rotation": [90, 0, 0]},
      "components": [
        {"type": "Camera", "orthographic": true, "orthographicSize": )" +
           std::to_string(halfSize) + R"(, "nearClipPlane": 0.1, "farClipPlane": 100,
         "clearFlags": "SolidColor", "cullingMask": -1},
        {"type": "MaskCamera", "brushRT": "brushRT", "clearTex": "PaintClear", "gridSize": )" +
           std::to_string(gridSize) + extra + R"(}]})";
}

// A colourable building at (x, z) whose stamp sprite of scale (stamp, stamp, 1) lies flat under it.
inline std::string BuildingObject(const std::string& name, float x, float z, float stamp = 5.0f,
                                  const std::string& type = "House", bool withSprite = true,
                                  float duration = 0.5f) {
    std::string sprite = withSprite ? R"(, "spriteTransform": ")" + name + R"(/Stamp")" : "";
    // The leading comma continues the children list after Graphics, so it must go when the sprite
    // does. The child has to keep the name Stamp, because spriteTransform above refers to it by
    // that path. With the sprite turned 90 degrees about x, its local y scale runs along world z.
    std::string stampChild =
        withSprite ? R"(, {"name": "Stamp", "transform": {"position": [0, 0.05, 0], "rotation": [90, 0, 0],
                         "scale": [)" +
                         std::to_string(stamp) + ", " + std::to_string(stamp) +
                         R"(, 1]},
         "components": [{"type": "SpriteRenderer", "sprite": "StampSquare", "pixelsPerUnit": 50,
                         "materials": ["PaintStamp"]}]})"
                   : "";
    return R"({"name": ")" + name + R"(", "transform": {"position": [)" + std::to_string(x) + ", 0, " +
           std::to_string(z) + R"(]},
      "components": [{"type": "ColorizeObject", "objectType": ")" +
           type + R"(", "colorizeDuration": )" + std::to_string(duration) + sprite + R"(},
                     {"type": "BoxCollider", "isTrigger": true, "size": [3, 3, 3]}],
      "children": [
        {"name": "Graphics", "transform": {"position": [0, 1.5, 0], "scale": [3, 3, 3]},
         "components": [{"type": "MeshFilter", "mesh": "Box"}, {"type": "MeshRenderer", "materials": ["Building"]}]})" +
           stampChild + "]}";
}

inline std::string Scene(const std::vector<std::string>& objects) {
    std::string text = R"({"objects": [)";
    for (size_t i = 0; i < objects.size(); ++i) {
        // A comma goes before each object but the first; an empty list still gives valid JSON,
        // with an empty array.
        text += (i ? ", " : "") + objects[i];
    }
    return text + "]}";
}

} // namespace paint_testing
