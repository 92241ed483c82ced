/*
 * Draws the depth of the shadow-casting items as the light sees them. RenderShadows picks the
 * casters, sorts them so that items sharing a mesh lie together, clears the shadow map, then draws
 * each run of one mesh as a single instanced call.
 */
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/detail/GlDeviceImpl.h"

#include <algorithm>

namespace engine::detail {

using namespace gl;

void GlDevice::RenderShadows(const std::vector<DrawItem>& items, const Lighting& lighting) {
    std::vector<DrawItem> casters;
    casters.reserve(items.size());
    for (const DrawItem& item : items) {
        if (item.castShadows && item.mesh && (!item.material || item.material->renderQueue < 2500)) {
            casters.push_back(item);
        }
    }
    std::sort(casters.begin(), casters.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.mesh < b.mesh; });
    impl->timers.Switch(RenderPass::ShadowMap);
    impl->EnsureShadowMap();
    glBindFramebuffer(GL_FRAMEBUFFER, impl->shadowFbo);
    glViewport(0, 0, impl->shadowSize, impl->shadowSize);
    // glClear obeys the scissor box and the depth mask, so both are opened first. Clearing before
    // the early returns means a frame without casters keeps no old shadows.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (casters.empty()) {
        return;
    }
    Program& p = impl->GetProgram(*impl->caster, {});
    if (p.failed) {
        return;
    }
    glUseProgram(p.id);
    ViewSetup lightView;
    lightView.projection = lighting.worldToShadow;
    impl->SetEngineUniforms(p, &lightView, lighting, 0.0f, impl->shadowSize, impl->shadowSize);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    impl->UploadInstances(casters);
    // Runs are half-open, [i, j): meshes A, A, B give DrawInstances(A, 0, 2), then (B, 2, 1).
    for (size_t i = 0; i < casters.size();) {
        size_t j = i + 1;
        while (j < casters.size() && casters[j].mesh == casters[i].mesh) {
            ++j;
        }
        impl->DrawInstances(*casters[i].mesh, i, j - i);
        i = j;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

} // namespace engine::detail
