#include "engine/render/detail/SceneRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/detail/GlDevice.h"
#include "engine/render/detail/RenderMath.h"
#include "engine/render/detail/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine::detail {

namespace {

struct Plane {
    Vector3 n;
    float d;
};

// The six planes of a view-projection matrix, normals inwards.
std::array<Plane, 6> FrustumPlanes(const Matrix4x4& m) {
    std::array<Plane, 6> planes{};
    auto row = [&](int r) { return Vector4(m(r, 0), m(r, 1), m(r, 2), m(r, 3)); };
    Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Vector4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        Vector3 n(p[i].x, p[i].y, p[i].z);
        float len = n.magnitude();
        planes[static_cast<size_t>(i)] = len > 0.0f ? Plane{n / len, p[i].w / len} : Plane{n, p[i].w};
    }
    return planes;
}

bool Outside(const std::array<Plane, 6>& planes, const Bounds& b) {
    for (const Plane& p : planes) {
        float r =
            b.extents.x * std::abs(p.n.x) + b.extents.y * std::abs(p.n.y) + b.extents.z * std::abs(p.n.z);
        if (Vector3::Dot(p.n, b.center) + p.d < -r) {
            return true;
        }
    }
    return false;
}

Lighting SceneLighting() {
    Lighting l;
    Light* sun = Light::Sun();
    if (!sun) {
        // Unlit scenes show their colours as they are.
        l.ambient = Color::white;
        l.color = Color::black;
        return l;
    }
    l.toLight = -(sun->transform->forward().normalized());
    l.color = sun->color * sun->intensity;
    l.ambient = sun->ambientColor;
    l.shadows = sun->shadows != LightShadows::None && sun->shadowStrength > 0.0f;
    l.soft = sun->shadows == LightShadows::Soft;
    l.strength = std::clamp(sun->shadowStrength, 0.0f, 1.0f);
    l.bias = sun->shadowBias;
    return l;
}

// Where the light looks from: light space has x and y across the light's rays and z along them.
Matrix4x4 LightView(const Vector3& toLight) {
    Vector3 forward = -toLight;
    Quaternion rot =
        Quaternion::LookRotation(forward, std::abs(forward.y) > 0.99f ? Vector3::forward : Vector3::up);
    return Matrix4x4::Scale({1.0f, 1.0f, -1.0f}) * Matrix4x4::TRS(Vector3(), rot, Vector3::one).inverse();
}

// The box in light space around a world box.
Bounds InLightSpace(const Matrix4x4& lightView, const Bounds& b) {
    Bounds out;
    Vector3 lo = b.min(), hi = b.max();
    for (int i = 0; i < 8; ++i) {
        Vector3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        Vector3 q = lightView.MultiplyPoint3x4(c);
        if (i == 0) {
            out = Bounds(q, Vector3());
        } else {
            out.Encapsulate(q);
        }
    }
    return out;
}

struct ShadowFit {
    Matrix4x4 lightView;
    // The light-space rectangle the map covers.
    Vector3 min, max;
    Matrix4x4 worldToShadow;
};

// The depth the map spans: light-space z from zMin to zMax with a margin. The bias is a share of it.
void SetShadowDepth(ShadowFit& fit, float zMin, float zMax) {
    const float margin = 1.0f;
    fit.min.z = zMin - margin;
    fit.max.z = zMax + margin;
    fit.worldToShadow =
        Matrix4x4::Ortho(fit.min.x, fit.max.x, fit.min.y, fit.max.y, -fit.max.z, -fit.min.z) * fit.lightView;
}

// Fits the shadow map to the camera's view between the heights yLo and yHi, clipped to where the
// casters are. A caster that shades a surface lies on the same light ray as that surface, so the
// heights of the surfaces the camera sees are enough; the depth covers every caster.
ShadowFit FitShadow(const Camera& camera, const Vector3& toLight, float yLo, float yHi,
                    const Bounds& casters) {
    ShadowFit fit;
    fit.lightView = LightView(toLight);
    std::vector<Vector3> points;
    for (float vx : {0.0f, 1.0f}) {
        for (float vy : {0.0f, 1.0f}) {
            Vector3 a = camera.ViewportToWorldPoint({vx, vy, camera.nearClipPlane});
            Vector3 b = camera.ViewportToWorldPoint({vx, vy, camera.farClipPlane});
            for (float y : {yLo, yHi}) {
                float dy = b.y - a.y;
                if (std::abs(dy) > 1e-6f) {
                    float t = std::clamp((y - a.y) / dy, 0.0f, 1.0f);
                    points.push_back(a + (b - a) * t);
                } else {
                    points.push_back(a);
                    points.push_back(b);
                }
            }
        }
    }
    Bounds view;
    bool first = true;
    for (Vector3 p : points) {
        Vector3 q = fit.lightView.MultiplyPoint3x4(p);
        if (first) {
            view = Bounds(q, Vector3());
            first = false;
        } else {
            view.Encapsulate(q);
        }
    }
    // Only where something can cast or receive: the casters' box in light space.
    const Bounds box = InLightSpace(fit.lightView, casters);
    Vector3 vmin = Vector3::Max(view.min(), box.min()), vmax = Vector3::Min(view.max(), box.max());
    if (vmin.x >= vmax.x || vmin.y >= vmax.y) {
        vmin = box.min();
        vmax = box.max();
    }
    const float margin = 1.0f;
    fit.min = Vector3(vmin.x - margin, vmin.y - margin, 0.0f);
    fit.max = Vector3(vmax.x + margin, vmax.y + margin, 0.0f);
    SetShadowDepth(fit, box.min().z, box.max().z);
    return fit;
}

// What a camera draws and what may shade it.
struct Collected {
    std::vector<DrawItem> visible;
    std::vector<DrawItem> casters;
    // World boxes of the casters, by index.
    std::vector<Bounds> casterBoxes;
    Bounds casterBounds;
    bool anyCaster = false;
    // Around the meshes the camera sees.
    Bounds seen;
    bool anySeen = false;
};

void Collect(const Camera& camera, const Matrix4x4& viewProj, Vector3 camPos, Vector3 camForward,
             Collected& out) {
    std::vector<DrawItem>& visible = out.visible;
    const auto planes = FrustumPlanes(viewProj);
    const Quaternion camRot = camera.transform ? camera.transform->rotation() : Quaternion::identity;
    const std::shared_ptr<Mesh> quad = Mesh::Builtin("Quad");
    for (Renderer* r : Renderer::All()) {
        if (!r->gameObject || !r->isActiveAndEnabled()) {
            continue;
        }
        if (!(camera.cullingMask & (1 << (r->gameObject->layer & 31)))) {
            continue;
        }
        const auto& materials = r->sharedMaterials();
        auto add = [&](DrawItem item, const Bounds& b, bool cull) {
            item.distance = Vector3::Dot(b.center - camPos, camForward);
            item.sortingLayer = SortingLayerIndex(r->sortingLayerName);
            item.sortingOrder = r->sortingOrder;
            item.castShadows = r->castShadows;
            auto push = [&](const Material* m) {
                item.material = m;
                if (!cull || !Outside(planes, b)) {
                    visible.push_back(item);
                    if (!out.anySeen) {
                        out.seen = b;
                        out.anySeen = true;
                    } else {
                        out.seen.Encapsulate(b);
                    }
                }
                if (item.castShadows && (!m || m->renderQueue < 2500)) {
                    out.casters.push_back(item);
                    out.casterBoxes.push_back(b);
                    if (!out.anyCaster) {
                        out.casterBounds = b;
                        out.anyCaster = true;
                    } else {
                        out.casterBounds.Encapsulate(b);
                    }
                }
            };
            if (materials.empty()) {
                push(Material::Default().get());
            }
            for (const auto& m : materials) {
                push(m.get());
            }
        };
        if (auto* mr = dynamic_cast<MeshRenderer*>(r)) {
            MeshFilter* f = mr->filter();
            if (!f || !f->sharedMesh) {
                continue;
            }
            DrawItem item;
            item.mesh = f->sharedMesh.get();
            item.model = LocalToWorld(r->transform);
            Bounds b = TransformBounds(item.model, f->sharedMesh->bounds);
            add(item, b, true);
        } else if (auto* sr = dynamic_cast<SpriteRenderer*>(r)) {
            if (!sr->sprite || !sr->sprite->texture) {
                continue;
            }
            const Sprite& s = *sr->sprite;
            Vector2 size = s.size();
            Matrix4x4 local =
                Matrix4x4::Translate({(0.5f - s.pivot.x) * size.x, (0.5f - s.pivot.y) * size.y, 0.0f}) *
                Matrix4x4::Scale(
                    {size.x * (sr->flipX ? -1.0f : 1.0f), size.y * (sr->flipY ? -1.0f : 1.0f), 1.0f});
            DrawItem item;
            item.mesh = quad.get();
            item.model = LocalToWorld(r->transform) * local;
            item.color = sr->color;
            Rect uv = s.uvRect();
            item.uvRect = {uv.x, uv.y, uv.width, uv.height};
            // The sprite's picture goes in as the material's main texture.
            item.material = materials.empty() ? Material::DefaultSprite().get() : materials[0].get();
            item.mainTexture = s.texture.get();
            item.castShadows = false;
            Bounds b = sr->bounds();
            item.distance = Vector3::Dot(b.center - camPos, camForward);
            item.sortingLayer = SortingLayerIndex(r->sortingLayerName);
            item.sortingOrder = r->sortingOrder;
            if (!Outside(planes, b)) {
                visible.push_back(item);
            }
        } else if (auto* pr = dynamic_cast<ParticleSystemRenderer*>(r)) {
            ParticleSystem* ps = pr->system();
            if (!ps || ps->particles().empty()) {
                continue;
            }
            const Material* m = materials.empty() ? Material::DefaultParticle().get() : materials[0].get();
            const bool world = ps->main.simulationSpace == ParticleSystemSimulationSpace::World;
            const Matrix4x4 toWorld = LocalToWorld(ps->transform);
            const Matrix4x4 facing = Matrix4x4::Rotate(camRot);
            const int layer = SortingLayerIndex(r->sortingLayerName);
            for (const Particle& p : ps->particles()) {
                Vector3 at = world ? p.position : toWorld.MultiplyPoint3x4(p.position);
                float size = std::max(p.size, pr->minParticleSize);
                DrawItem item;
                item.mesh = quad.get();
                item.material = m;
                item.model = Matrix4x4::Translate(at) * facing * Matrix4x4::Scale({size, size, size});
                item.color = p.color;
                item.castShadows = false;
                item.particle = true;
                item.distance = Vector3::Dot(at - camPos, camForward);
                item.sortingLayer = layer;
                item.sortingOrder = r->sortingOrder;
                visible.push_back(item);
            }
        }
    }
}

} // namespace

int SortingLayerIndex(const std::string& name) {
    static std::vector<std::string> layers{"Default"};
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i] == name) {
            return static_cast<int>(i);
        }
    }
    layers.push_back(name);
    return static_cast<int>(layers.size() - 1);
}

void RenderCamera(GlDevice& device, Camera& camera) {
    if (!camera.transform) {
        return;
    }
    Rect px = camera.pixelRect();
    if (px.width < 1.0f || px.height < 1.0f) {
        return;
    }
    ViewSetup view;
    view.view = camera.worldToCameraMatrix();
    view.projection = camera.projectionMatrix();
    view.cameraPosition = camera.transform->position();
    view.target = camera.targetTexture.get();
    view.x = static_cast<int>(std::lround(px.x));
    view.y = static_cast<int>(std::lround(px.y));
    view.width = static_cast<int>(std::lround(px.width));
    view.height = static_cast<int>(std::lround(px.height));
    view.clear = camera.clearFlags;
    view.background = camera.backgroundColor;

    Collected c;
    const Matrix4x4 viewProj = view.projection * view.view;
    Collect(camera, viewProj, view.cameraPosition, camera.transform->forward(), c);

    Lighting lighting = SceneLighting();
    bool lit = false;
    for (const DrawItem& item : c.visible) {
        const Material* m = item.material;
        if (m && m->shader && m->shader->source().find("engine_Lighting") != std::string::npos) {
            lit = true;
            break;
        }
    }
    if (lighting.shadows && c.anyCaster && lit) {
        const RenderPath& path = device.path();
        // The heights of what the camera sees; pooled objects parked far below the city or a tower
        // across the map would otherwise stretch the map over ground nobody sees.
        const Bounds& heights = path.shadowsFitView && c.anySeen ? c.seen : c.casterBounds;
        ShadowFit fit = FitShadow(camera, lighting.toLight, heights.min().y, heights.max().y, c.casterBounds);
        if (path.shadowsFitView) {
            // Casters off the map's rectangle cannot shade anything it covers, and the depth spans
            // only those on it: the bias is a share of that span, and a span out to a car parked a
            // thousand units away swallowed every shadow shorter than a few units.
            size_t kept = 0;
            float zMin = 0.0f, zMax = 0.0f;
            for (size_t i = 0; i < c.casters.size(); ++i) {
                const Bounds b = InLightSpace(fit.lightView, c.casterBoxes[i]);
                if (b.max().x >= fit.min.x && b.min().x <= fit.max.x && b.max().y >= fit.min.y &&
                    b.min().y <= fit.max.y) {
                    zMin = kept == 0 ? b.min().z : std::min(zMin, b.min().z);
                    zMax = kept == 0 ? b.max().z : std::max(zMax, b.max().z);
                    c.casters[kept++] = c.casters[i];
                }
            }
            c.casters.resize(kept);
            if (kept > 0) {
                SetShadowDepth(fit, zMin, zMax);
            }
        }
        lighting.worldToShadow = fit.worldToShadow;
        device.RenderShadows(c.casters, lighting);
    } else {
        lighting.shadows = false;
    }
    std::vector<DrawItem>& visible = c.visible;
    device.Draw(view, visible, lighting, Time::time);
}

void RenderFrame(GlDevice& device) {
    RenderFrame(device, UiFrame{});
}

namespace {

void DrawFrame(GlDevice& device, const UiFrame& ui, bool screenOnly) {
    // The list's room is kept from frame to frame, so a frame takes nothing from the heap for it; a
    // draw begun inside this one (a read of the screen) finds none kept and makes its own.
    static std::vector<Camera*> kept;
    std::vector<Camera*> cameras = std::move(kept);
    cameras.clear();
    for (Camera* c : Camera::All()) {
        if (c->gameObject && c->isActiveAndEnabled() && !(screenOnly && c->targetTexture)) {
            cameras.push_back(c);
        }
    }
    // Render targets first, then by depth, in the order of the list among equals: an insertion
    // sort of a handful, where std::stable_sort would take a buffer from the heap.
    auto before = [](const Camera* a, const Camera* b) {
        bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
        if (ta != tb) {
            return ta;
        }
        return a->depth < b->depth;
    };
    for (size_t i = 1; i < cameras.size(); ++i) {
        for (size_t j = i; j > 0 && before(cameras[j], cameras[j - 1]); --j) {
            std::swap(cameras[j - 1], cameras[j]);
        }
    }
    bool screen =
        std::any_of(cameras.begin(), cameras.end(), [](const Camera* c) { return !c->targetTexture; });
    if (!screen) {
        device.ClearTarget(nullptr, Color::black);
    }
    for (Camera* c : cameras) {
        RenderCamera(device, *c);
        RenderCameraUi(device, *c, ui);
    }
    RenderOverlayUi(device, ui);
    kept = std::move(cameras);
}

} // namespace

void RenderFrame(GlDevice& device, const UiFrame& ui) {
    DrawFrame(device, ui, false);
}

void RedrawScreen(GlDevice& device, const UiFrame& ui) {
    DrawFrame(device, ui, true);
}

} // namespace engine::detail
