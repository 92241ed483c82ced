/*
 * Draws a view's items as instanced batches, and copies textures with a single quad. Draw sorts
 * the items, uploads their per-instance data in that order, may lay down depth first, and then
 * issues one call for each run of neighbours with the same state. Batches address the instance
 * buffer by item index, so the list must not change between UploadInstances and the last
 * DrawInstances. Blit uses the same buffer and helpers, replacing what an earlier Draw uploaded.
 */
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/GlDeviceImpl.h"

#include <algorithm>
#include <cstring>

namespace engine::detail {

using namespace gl;

// Packs each item as 16 floats of matrix, 4 of colour and 4 of UV rectangle, matching the
// prelude's attribute locations 4 to 7, 8 and 9. A change to this layout has to be made there and
// in DrawInstances too.
void GlDevice::Impl::UploadInstances(const std::vector<DrawItem>& items) {
    instanceData.resize(items.size() * kFloatsPerInstance);
    for (size_t i = 0; i < items.size(); ++i) {
        float* d = &instanceData[i * kFloatsPerInstance];
        std::memcpy(d, items[i].model.m, 16 * sizeof(float));
        d[16] = items[i].color.r;
        d[17] = items[i].color.g;
        d[18] = items[i].color.b;
        d[19] = items[i].color.a;
        d[20] = items[i].uvRect.x;
        d[21] = items[i].uvRect.y;
        d[22] = items[i].uvRect.z;
        d[23] = items[i].uvRect.w;
    }
    size_t bytes = instanceData.size() * sizeof(float);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    if (bytes > instanceBytes) {
        // Grows to at least double, so a slowly rising item count does not reallocate each time:
        // from 1000 bytes, a need of 1200 gives 2000 and a need of 3000 gives 3000.
        instanceBytes = std::max(bytes, instanceBytes * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBytes), nullptr, GL_STREAM_DRAW);
    } else {
        // Orphans the old storage so a draw still reading it does not stall this write.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBytes), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instanceData.data());
    }
}

// Draws count instances starting at item first of the last upload. GL 3.3 has no base-instance
// draw, so the attribute pointers are moved to the batch's first item instead, before each call.
void GlDevice::Impl::DrawInstances(const Mesh& mesh, size_t first, size_t count) {
    EnsureMesh(mesh);
    glBindVertexArray(mesh.gpu.ids[0]);
    // glVertexAttribPointer records the buffer bound at the time of the call, so this bind has to
    // precede the loop.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const GLsizei stride = kFloatsPerInstance * sizeof(float);
    const size_t base = first * kFloatsPerInstance * sizeof(float);
    for (GLuint c = 0; c < 6; ++c) {
        // Six vec4 slots from location 4 on, 16 bytes apart: the third, c = 2, is the matrix's
        // third column at base + 32.
        glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
    }
    // The mesh's gpu.width serves as the index count here.
    glDrawElementsInstanced(GL_TRIANGLES, mesh.gpu.width, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(count));
}

// Draws the first end items with the depth-only caster, using the instance data already uploaded
// in this order. It leaves its own program and culling behind; Draw sets both again for its first
// batch.
void GlDevice::Impl::DepthPrepass(const ViewSetup& view, const std::vector<DrawItem>& items, size_t end,
                                  ShadowSampling sampling, int w, int h) {
    // What a material's own pass would not leave in the depth buffer stays out: blended or
    // depth-less surfaces and fragment stages that drop fragments. Items come sorted by material,
    // so each material is looked at once.
    std::vector<char> lays(end, 0);
    for (size_t i = 0; i < end; ++i) {
        const Material* m = items[i].material;
        if (i > 0 && m == items[i - 1].material) {
            lays[i] = lays[i - 1];
        } else if (!m || (m->blend == BlendMode::Opaque && m->zWrite)) {
            // Asks for the same sampling as the main pass, so a program built here is found again
            // there.
            const Program* p = ProgramFor(m, sampling);
            lays[i] = p && !p->discards;
        }
    }
    // A separate loop on purpose: the one above copies the flag from the previous item, so
    // clearing it there for an empty mesh would also drop the next item of that material.
    for (size_t i = 0; i < end; ++i) {
        if (!items[i].mesh || items[i].mesh->triangles.empty()) {
            lays[i] = 0;
        }
    }
    Program& caster = GetProgram(*this->caster, {});
    if (caster.failed) {
        return;
    }
    glUseProgram(caster.id);
    Lighting none;
    SetEngineUniforms(caster, &view, none, 0.0f, w, h);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_TRUE);
    for (size_t i = 0; i < end;) {
        const DrawItem& item = items[i];
        const CullMode cull = item.material ? item.material->cull : CullMode::Back;
        size_t j = i + 1;
        // Material is not compared, only its culling, since one caster serves them all. Neighbours
        // with the same mesh but different materials can therefore go out in one call.
        while (j < end && items[j].mesh == item.mesh &&
               (items[j].material ? items[j].material->cull : CullMode::Back) == cull && lays[j] == lays[i]) {
            ++j;
        }
        // A set flag also guarantees a mesh with triangles, so the dereference below needs no
        // check.
        if (lays[i]) {
            if (cull == CullMode::Off) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(cull == CullMode::Back ? GL_BACK : GL_FRONT);
            }
            DrawInstances(*item.mesh, i, j - i);
        }
        i = j;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Reorders the caller's items in place.
void GlDevice::Draw(const ViewSetup& view, std::vector<DrawItem>& items, const Lighting& lighting,
                    float time) {
    const RenderPass pass = view.target ? RenderPass::PaintMask : RenderPass::Scene;
    impl->timers.Switch(pass);
    const bool clears = view.clear == CameraClearFlags::SolidColor || view.clear == CameraClearFlags::Skybox;
    // True only when the clear covers the whole frame: in a 1920 x 1080 frame, a view 960 wide at
    // x = 0 does not qualify.
    const bool clearsAll = clears && view.x <= 0 && view.y <= 0 && view.x + view.width >= impl->frameW &&
                           view.y + view.height >= impl->frameH;
    auto [tw, th] = impl->BindTarget(view.target, clearsAll);
    glViewport(view.x, view.y, view.width, view.height);
    // glClear ignores the viewport but obeys the scissor, so without this a view covering part of
    // the target would wipe the rest.
    glScissor(view.x, view.y, view.width, view.height);
    glEnable(GL_SCISSOR_TEST);
    // The masks also apply to glClear, so they are opened before it.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    if (clears) {
        glClearColor(view.background.r, view.background.g, view.background.b, view.background.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (view.clear == CameraClearFlags::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    // A null material counts as opaque, which is why the sort of the later group may dereference
    // material unchecked.
    auto opaque = [](const DrawItem& d) { return !d.material || d.material->renderQueue < 2500; };
    // Stable, because the sequence numbers given below rely on the blended items still being in
    // submission order.
    auto split = std::stable_partition(items.begin(), items.end(), opaque);
    // Queue comes first, then whatever would break a batch. Comparing pointers gives no meaningful
    // order, but it brings equal ones together.
    std::sort(items.begin(), split, [](const DrawItem& a, const DrawItem& b) {
        int qa = a.material ? a.material->renderQueue : 2000,
            qb = b.material ? b.material->renderQueue : 2000;
        if (qa != qb) {
            return qa < qb;
        }
        if (a.material != b.material) {
            return a.material < b.material;
        }
        if (a.mainTexture != b.mainTexture) {
            return a.mainTexture < b.mainTexture;
        }
        if (a.mesh != b.mesh) {
            return a.mesh < b.mesh;
        }
        // Near first within a batch, so hidden fragments fail the depth test before shading.
        return a.distance < b.distance;
    });
    uint32_t sequence = 0;
    for (auto it = split; it != items.end(); ++it) {
        it->sequence = sequence++;
    }
    // Layer, order and queue decide before distance; then far items go first so nearer ones blend
    // over them. The sequence settles ties, since std::sort does not keep equal items in order.
    std::sort(split, items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.sortingLayer != b.sortingLayer) {
            return a.sortingLayer < b.sortingLayer;
        }
        if (a.sortingOrder != b.sortingOrder) {
            return a.sortingOrder < b.sortingOrder;
        }
        if (a.material->renderQueue != b.material->renderQueue) {
            return a.material->renderQueue < b.material->renderQueue;
        }
        if (a.distance != b.distance) {
            return a.distance > b.distance;
        }
        return a.sequence < b.sequence;
    });
    // Has to follow both sorts: batch positions below are indices into this upload.
    impl->UploadInstances(items);
    const bool hasDepth = view.target ? view.target->depth() > 0 : true;
    if (impl->path.depthPrepass && hasDepth && split != items.begin()) {
        impl->DepthPrepass(view, items, static_cast<size_t>(split - items.begin()),
                           SamplingFor(lighting, impl->path), tw, th);
    }
    const Program* bound = nullptr;
    const Material* applied = nullptr;
    const Texture* appliedMain = nullptr;
    bool first = true;
    for (size_t i = 0; i < items.size();) {
        size_t j = i + 1;
        // Only neighbours are merged, so the sorted order holds: items of materials A, A, B, A
        // take three calls.
        while (j < items.size() && items[j].mesh == items[i].mesh && items[j].material == items[i].material &&
               items[j].mainTexture == items[i].mainTexture && items[j].particle == items[i].particle) {
            ++j;
        }
        const DrawItem& item = items[i];
        impl->timers.Switch(item.particle ? RenderPass::Particles : pass);
        if (item.mesh && !item.mesh->triangles.empty()) {
            Program* p = impl->ProgramFor(item.material, SamplingFor(lighting, impl->path));
            if (p) {
                if (p != bound) {
                    glUseProgram(p->id);
                    impl->SetEngineUniforms(*p, &view, lighting, time, tw, th);
                    bound = p;
                    // Uniform values live in the program, so a newly bound one needs the
                    // material's values again even if the material is unchanged.
                    applied = nullptr;
                    first = true;
                }
                // The first flag is needed because a null material would otherwise look the same
                // as the null in applied and be skipped.
                if (first || item.material != applied || item.mainTexture != appliedMain) {
                    impl->SetMaterialUniforms(*p, item.material, item.mainTexture);
                    Impl::ApplyState(item.material);
                    applied = item.material;
                    appliedMain = item.mainTexture;
                    first = false;
                }
                impl->DrawInstances(*item.mesh, i, j - i);
            }
        }
        i = j;
    }
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
}

void GlDevice::Blit(const Texture* source, RenderTexture* dest, const Material* material) {
    // Sampling a texture while rendering to it is undefined in GL, so a copy onto itself does
    // nothing.
    if (source == dest) {
        return;
    }
    impl->timers.Switch(dest ? RenderPass::PaintMask : RenderPass::Scene);
    auto [w, h] = impl->BindTarget(dest);
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    // With the depth test off GL writes no depth either, so a material's zWrite has no effect
    // here.
    glDisable(GL_DEPTH_TEST);
    Program* p = nullptr;
    if (material) {
        p = impl->ProgramFor(material);
    } else {
        Program& copy = impl->GetProgram(*impl->copy, {});
        p = copy.failed ? nullptr : &copy;
    }
    if (p) {
        glUseProgram(p->id);
        ViewSetup identity;
        Lighting none;
        impl->SetEngineUniforms(*p, &identity, none, 0.0f, w, h);
        impl->SetMaterialUniforms(*p, material, source);
        // The target is rebound: a render texture source may have been made while binding textures.
        impl->BindTarget(dest);
        Impl::ApplyState(material);
        if (!material) {
            glDisable(GL_BLEND);
        }
        // Comes after ApplyState so that it overrides the material's culling.
        glDisable(GL_CULL_FACE);
        DrawItem full;
        full.mesh = impl->quad.get();
        // Clip space runs from -1 to 1, two units each way, so a one-unit quad has to be doubled
        // to fill it.
        full.model = Matrix4x4::Scale({2.0f, 2.0f, 1.0f});
        std::vector<DrawItem> one{full};
        impl->UploadInstances(one);
        impl->DrawInstances(*impl->quad, 0, 1);
        glBindVertexArray(0);
    }
    // Draw does not enable the depth test itself, so it has to be restored here, also when no
    // program was available.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

} // namespace engine::detail
