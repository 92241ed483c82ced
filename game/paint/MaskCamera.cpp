#include "game/paint/MaskCamera.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Graphics.h"
#include "engine/render/Shader.h"
#include "game/core/IGameGui.h"

#include <cmath>

namespace quillory {

ENGINE_COMPONENT(MaskCamera);

namespace {

// A level of this half-size when the mask camera cannot say (a scene without one is broken, but
// the round still counts its paint).
constexpr float kFallbackHalfSize = 50.0f;
constexpr int kDefaultGridSize = 2048;
constexpr int kFallbackPaintSide = 1024;

// The manager whose paint the ground globals show; compared, never followed.
const MaskCamera* publisher = nullptr;

} // namespace

int MaskCamera::BrushLayer() {
    const int named = engine::LayerMask::NameToLayer("Brush");
    return named >= 0 ? named : kDefaultBrushLayer;
}

void MaskCamera::Describe(engine::FieldList<MaskCamera>& f) {
    f.Field("maskCamera", &MaskCamera::maskCamera)
        .Field("brushRT", &MaskCamera::brushRTName)
        .Field("clearTex", &MaskCamera::clearTexName)
        .Field("gridSize", &MaskCamera::gridSize);
}

void MaskCamera::Awake() {
    gameObject->tag = "Untagged";
    const std::string& owner = gameObject->name;

    if (!brushRT && !brushRTName.empty()) {
        brushRT = std::dynamic_pointer_cast<engine::RenderTexture>(engine::Texture::Find(brushRTName));
        if (!brushRT) {
            engine::Log::Error("MaskCamera on '{}': brushRT: \"{}\" is not a render texture "
                               "(rendertextures/{}.json); painting draws into a texture of its own",
                               owner, brushRTName, brushRTName);
        }
    }
    if (!brushRT) {
        brushRT = std::make_shared<engine::RenderTexture>(kFallbackPaintSide, kFallbackPaintSide, 0);
        brushRT->name = "brushRT";
    }
    if (!clearTex && !clearTexName.empty()) {
        clearTex = engine::Texture::Find(clearTexName);
    }
    ClearPaint();

    if (gridSize < 1 || gridSize > CoverageGrid::kMaxSize) {
        engine::Log::Error("MaskCamera on '{}': gridSize {} is outside 1..{}; using {}", owner, gridSize,
                           CoverageGrid::kMaxSize, kDefaultGridSize);
        gridSize = kDefaultGridSize;
    }
    if (!maskCamera) {
        maskCamera = GetComponent<engine::Camera>();
    }
    float halfSize = kFallbackHalfSize;
    if (!maskCamera) {
        engine::Log::Error("MaskCamera on '{}': no mask camera; the level counts as {} units either side",
                           owner, kFallbackHalfSize);
    } else if (!(maskCamera->orthographicSize > 0.0f) || !std::isfinite(maskCamera->orthographicSize)) {
        engine::Log::Error("MaskCamera on '{}': the mask camera's orthographic size {} is not a positive "
                           "number; the level counts as {} units either side",
                           owner, maskCamera->orthographicSize, kFallbackHalfSize);
    } else {
        halfSize = maskCamera->orthographicSize;
    }
    grid.Reset(gridSize, halfSize);

    if (engine::Camera* cam = maskCamera) {
        cam->useOcclusionCulling = false;
        // Depth only: the paint of earlier frames is what the round has painted.
        cam->clearFlags = engine::CameraClearFlags::Depth;
        cam->targetTexture = brushRT;
        cam->cullingMask = 1 << BrushLayer();
    }

    bwTex = std::dynamic_pointer_cast<engine::Texture2D>(engine::Texture::Find("bw"));
    bwTexFlipped = std::dynamic_pointer_cast<engine::Texture2D>(engine::Texture::Find("bwFlipped"));
    // Their halves meet in a hard edge, as the grid's do, however far they are stretched.
    for (const auto& start : {bwTex, bwTexFlipped}) {
        if (start) {
            start->filterMode = engine::FilterMode::Point;
        }
    }
    PublishPaintTexture();
}

void MaskCamera::Start() {
    // Once more, after every object of the scene has woken.
    if (clearTex) {
        engine::Graphics::Blit(clearTex.get(), brushRT.get());
    }
    PublishPaintTexture();
}

void MaskCamera::OnDestroy() {
    // A scene without paint shows none of this level's, unless a newer level already published its own.
    if (publisher != this) {
        return;
    }
    publisher = nullptr;
    engine::Shader::SetGlobalFloat("_PaintMaskOn", 0.0f);
    engine::Shader::SetGlobalTexture("_BrushTex", nullptr);
}

void MaskCamera::ClearPaint() {
    brushRT->DiscardContents();
    if (clearTex) {
        engine::Graphics::Blit(clearTex.get(), brushRT.get());
    }
}

// The ground shaders sample the paint texture at uv = (dot(world, _MaskWorldToU),
// dot(world, _MaskWorldToV)) with world = (x, y, z, 1): the mask camera's view of that point.
void MaskCamera::PublishPaintTexture() {
    publisher = this;
    engine::Shader::SetGlobalTexture("_BrushTex", brushRT);
    engine::Shader::SetGlobalFloat("_PaintMaskOn", 1.0f);
    engine::Camera* cam = maskCamera;
    if (!cam || !cam->transform) {
        return;
    }
    const engine::Vector3 o = cam->WorldToViewportPoint(engine::Vector3(0.0f, 0.0f, 0.0f));
    const engine::Vector3 ax = cam->WorldToViewportPoint(engine::Vector3(1.0f, 0.0f, 0.0f)) - o;
    const engine::Vector3 ay = cam->WorldToViewportPoint(engine::Vector3(0.0f, 1.0f, 0.0f)) - o;
    const engine::Vector3 az = cam->WorldToViewportPoint(engine::Vector3(0.0f, 0.0f, 1.0f)) - o;
    engine::Shader::SetGlobalVector("_MaskWorldToU", engine::Vector4(ax.x, ay.x, az.x, o.x));
    engine::Shader::SetGlobalVector("_MaskWorldToV", engine::Vector4(ax.y, ay.y, az.y, o.y));
}

void MaskCamera::UpdateGrid(engine::Vector3 position, engine::Vector2 size, bool state) {
    grid.Stamp(position.x, position.z, size.x, size.y, state);
    ReportPercent();
}

void MaskCamera::InitMPGrid(int myTeam) {
    const std::shared_ptr<engine::Texture2D>& start = myTeam == 1 ? bwTex : bwTexFlipped;
    if (start) {
        engine::Graphics::Blit(start.get(), brushRT.get());
    } else {
        engine::Log::Error("MaskCamera: no half-painted start image \"{}\" (textures/{}.png); the paint "
                           "texture keeps its content",
                           myTeam == 1 ? "bw" : "bwFlipped", myTeam == 1 ? "bw" : "bwFlipped");
    }
    grid.FillHalf(myTeam);
    ReportPercent();
}

void MaskCamera::ReportPercent() {
    if (IGameGui* gui = GuiManager::Gui()) {
        gui->UpdatePaint(grid.PercentCompleted());
    }
}

} // namespace quillory
