/*
 * Runs the interface from two engine hooks: the Input phase turns device state into events and
 * hands them to the EventSystem, and the Render phase lays out the canvases and fills the draw
 * lists. Rebuild sorts the root canvases and walks each hierarchy once, placing elements,
 * collecting quads and noting what can be hit. Raycast answers from those notes, so input is
 * tested against the layout last built. The working data sits in a State shared with the hooks,
 * and Shutdown has to run while that engine still exists if the hooks are to be removed.
 */
#include "engine/ui/UISystem.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/ui/InputField.h"
#include "engine/ui/MoveEventTrigger.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/TouchKeyboard.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/UIInputReader.h"

#include <algorithm>
#include <utility>

namespace engine::ui {

// The static's initialiser runs once per process, so each UISystem can call this and later calls
// do nothing.
void RegisterUIComponents() {
    static const bool once = [] {
        ComponentRegistry::Register<RectTransform>("RectTransform");
        ComponentRegistry::Register<Canvas>("Canvas");
        ComponentRegistry::Register<CanvasScaler>("CanvasScaler");
        ComponentRegistry::Register<CanvasGroup>("CanvasGroup");
        ComponentRegistry::Register<Image>("Image");
        ComponentRegistry::Register<RawImage>("RawImage");
        ComponentRegistry::Register<Text>("Text");
        ComponentRegistry::Register<Selectable>("Selectable");
        ComponentRegistry::Register<Button>("Button");
        ComponentRegistry::Register<Toggle>("Toggle");
        ComponentRegistry::Register<ToggleGroup>("ToggleGroup");
        ComponentRegistry::Register<Scrollbar>("Scrollbar");
        ComponentRegistry::Register<ScrollRect>("ScrollRect");
        ComponentRegistry::Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
        ComponentRegistry::Register<VerticalLayoutGroup>("VerticalLayoutGroup");
        ComponentRegistry::Register<GridLayoutGroup>("GridLayoutGroup");
        ComponentRegistry::Register<EventSystem>("EventSystem");
        ComponentRegistry::Register<InputField>("InputField");
        ComponentRegistry::Register<InputFieldCaret>("InputFieldCaret");
        ComponentRegistry::Register<MoveEventTrigger>("MoveEventTrigger");
        ComponentRegistry::Register<TouchKeyboard>("TouchKeyboard");
        ComponentRegistry::Register<TouchKeyboardKey>("TouchKeyboardKey");
        return true;
    }();
    (void)once;
}

namespace {

// The system constructed last. Shutdown clears it only when it still points to the one shutting
// down.
UISystem* currentSystem = nullptr;

// Shared by all systems and untouched by Shutdown, so a viewport function set before a system
// exists is used by it.
UISystem::CameraViewport& cameraViewport() {
    static UISystem::CameraViewport viewport;
    return viewport;
}

// One graphic that can be hit, with its area as laid out in the build. The graphic may be gone or
// disabled by the time a pointer arrives, so Raycast checks it again.
struct RaycastEntry {
    Ref<Graphic> graphic;
    Rect rect;
    Rect clip;
    bool clipped = false;
};

struct CanvasTargets {
    bool worldSpace = false;
    std::vector<RaycastEntry> entries; // in draw order
};

// What an element inherits from those above it. clip means something only while clipped is true.
struct VisitState {
    float alpha = 1.0f;
    bool blocksRaycasts = true;
    Rect clip;
    bool clipped = false;
};

// Areas that do not meet give an empty rectangle, not a negative one: 0..10 against 20..30 has x0
// = 20 and x1 = 10, and the max makes the width 0.
Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

} // namespace

// lists and targets run in parallel: targets[i] holds the hits of lists[i], so they must grow and
// shrink together.
struct UISystem::State {
    Engine* engine = nullptr;
    uint64_t generation = 0;
    int inputHook = 0;
    int renderHook = 0;
    bool running = false;
    bool built = false;
    // The Time::frameCount of the last Render build; -1 forces the next one.
    int builtFrame = -1;
    bool warnedNoEventSystem = false;
    Vector2 screen;
    UIInput input;
    ImmediateGui immediate;
    UIInputReader reader;
    std::vector<UIDrawList> lists;
    std::vector<CanvasTargets> targets; // beside lists
    // A member so its storage is reused. The pointers are collected afresh by each Rebuild and are
    // not used after it.
    std::vector<Canvas*> roots;         // this build's root canvases
    // Set by Rebuild for each canvas just before Visit, which reads it for the graphics below that
    // canvas.
    float referencePixelsPerUnit = 100.0f;

    // The UI parts of one element, found in one pass over its components.
    struct Parts {
        RectTransform* rect = nullptr;
        Graphic* graphic = nullptr;
        LayoutGroup* layout = nullptr;
        Scrollbar* scrollbar = nullptr;
        ScrollRect* scroll = nullptr;
        CanvasGroup* groups[4] = {};
        int groupCount = 0;
    };
    // When an element has several of a kind, the first RectTransform counts even if disabled, as
    // do the first enabled graphic and layout, but the last enabled scrollbar and scroll rect.
    // Groups past the fourth enabled one are ignored.
    static Parts PartsOf(GameObject* go) {
        Parts p;
        for (size_t i = 0, n = go->ComponentCount(); i < n; ++i) {
            Component* c = go->GetComponentAtIndex(i);
            UIBehaviour* u = c == go->transform ? nullptr : UIBehaviour::Of(c);
            if (!u) {
                continue;
            }
            switch (u->uiKind()) {
            case UIBehaviour::KindRect:
                p.rect = p.rect ? p.rect : static_cast<RectTransform*>(u);
                break;
            case UIBehaviour::KindGraphic:
                if (!p.graphic && u->enabled) {
                    p.graphic = static_cast<Graphic*>(u);
                }
                break;
            case UIBehaviour::KindLayout:
                if (!p.layout && u->enabled) {
                    p.layout = static_cast<LayoutGroup*>(u);
                }
                break;
            case UIBehaviour::KindScrollbar:
                p.scrollbar = u->enabled ? static_cast<Scrollbar*>(u) : p.scrollbar;
                break;
            case UIBehaviour::KindScrollRect:
                p.scroll = u->enabled ? static_cast<ScrollRect*>(u) : p.scroll;
                break;
            case UIBehaviour::KindGroup:
                if (u->enabled && p.groupCount < 4) {
                    p.groups[p.groupCount++] = static_cast<CanvasGroup*>(u);
                }
                break;
            default:
                break;
            }
        }
        return p;
    }

    // Draws an element before its children, so children lie on top and come later in the hit list.
    // st is a copy: what an element changes in it reaches its descendants but not its siblings. A
    // Canvas below the root gets no special treatment and goes into the root's list.
    void Visit(GameObject* go, const Parts& parts, const RectFrame& frame, VisitState st, UIDrawList& list,
               CanvasTargets& hits) {
        for (int i = 0; i < parts.groupCount; ++i) {
            const CanvasGroup* g = parts.groups[i];
            // Drops what was gathered so far: under a parent at 0.5, a group at 0.5 gives 0.25,
            // but 0.5 when it ignores parent groups.
            if (g->ignoreParentGroups) {
                st.alpha = 1.0f;
                st.blocksRaycasts = true;
            }
            st.alpha *= std::clamp(RectMath::Finite(g->alpha), 0.0f, 1.0f);
            st.blocksRaycasts = st.blocksRaycasts && g->blocksRaycasts;
        }
        if (parts.scrollbar) {
            parts.scrollbar->UpdateVisuals();
        }
        // Done before clipsChildren is read below, so it takes effect in this same pass, even when
        // the view is this element itself.
        if (parts.scroll) {
            if (RectTransform* view = parts.scroll->ViewRect()) {
                view->clipsChildren = true;
            }
        }
        const Rect world = frame.World();
        if (Graphic* g = parts.graphic) {
            // Full transparency skips only the drawing. The graphic still goes into the hit list,
            // so an invisible one can take presses.
            if (st.alpha > 0.0f) {
                GraphicBuild build;
                build.out = &list.quads;
                build.screenRect = world;
                build.scale = frame.scale;
                build.alpha = st.alpha;
                build.clip = st.clip;
                build.clipped = st.clipped;
                build.referencePixelsPerUnit = referencePixelsPerUnit;
                FrameProfile::ComponentCall timed(g, "Populate");
                g->Populate(build);
            }
            if (g->raycastTarget && st.blocksRaycasts) {
                hits.entries.push_back({g, world, st.clip, st.clipped});
            }
        }
        // Narrowed after this element's own graphic was handled, so an element clips its children
        // but not itself. Nested clips keep only their common area.
        if (parts.rect && parts.rect->clipsChildren) {
            st.clip = st.clipped ? Intersect(st.clip, world) : world;
            st.clipped = true;
        }
        // Arrange comes before the loop, because the loop places the children from the anchors and
        // sizes they hold at that moment.
        if (parts.layout) {
            parts.layout->Arrange(frame.rect);
        }
        for (Transform* child : *go->transform) {
            GameObject* c = child->gameObject;
            // activeSelf is enough, since the walk does not go below an inactive parent.
            if (!c->activeSelf()) {
                continue;
            }
            const Parts childParts = PartsOf(c);
            RectFrame childFrame;
            if (RectTransform* rt = childParts.rect) {
                // The order counts: Place reads the fields of rt, so AdoptTransformPosition goes
                // first, and the laid-out frame is read only after ApplyPlacement.
                rt->AdoptTransformPosition();
                const RectPlacement p = RectMath::Place(frame.rect, rt->anchorMin, rt->anchorMax, rt->pivot,
                                                        rt->anchoredPosition, rt->sizeDelta);
                rt->ApplyPlacement(p, frame);
                childFrame = rt->LaidOutFrame();
            } else {
                // Without a RectTransform the frame comes from the child's own transform, and its
                // children are then placed inside that frame.
                childFrame = FrameOf(child);
            }
            Visit(c, childParts, childFrame, st, list, hits);
        }
    }

    // The next list of this build, with its targets: the slot of the previous frame's list at that
    // place when there is one, so its quads reuse their storage.
    UIDrawList& NextList(size_t& used) {
        // Growing the vectors can move their elements, so a returned reference holds only until
        // the next call.
        if (used == lists.size()) {
            lists.emplace_back();
            targets.emplace_back();
        } else {
            std::vector<UIQuad> quads = std::move(lists[used].quads);
            quads.clear();
            lists[used] = UIDrawList{};
            lists[used].quads = std::move(quads);
            targets[used].worldSpace = false;
            targets[used].entries.clear();
        }
        return lists[used++];
    }

    // Does the whole build, however often it is called in a frame. RebuildForFrame adds the
    // once-a-frame rule.
    void Rebuild() {
        size_t used = 0;
        roots.clear();
        for (Canvas* c : Canvas::All()) {
            if (c->isActiveAndEnabled() && c->IsRootCanvas()) {
                roots.push_back(c);
            }
        }
        // By sorting order, in enabling order among equals; an insertion sort, as std::stable_sort
        // would take a buffer from the heap every frame for a handful of canvases.
        for (size_t i = 1; i < roots.size(); ++i) {
            // The strict comparison keeps equals in place: orders 5, 0, 5 become 0, 5, 5 with the
            // two fives as they were.
            for (size_t j = i; j > 0 && roots[j - 1]->sortingOrder > roots[j]->sortingOrder; --j) {
                std::swap(roots[j - 1], roots[j]);
            }
        }
        for (Canvas* canvas : roots) {
            CanvasScaler* scaler = canvas->GetComponent<CanvasScaler>();
            if (scaler && !scaler->enabled) {
                scaler = nullptr;
            }
            // A disabled scaler counts as none, and a reference of zero or less falls back to 100.
            referencePixelsPerUnit =
                scaler && scaler->referencePixelsPerUnit > 0.0f ? scaler->referencePixelsPerUnit : 100.0f;
            RectTransform* rt = canvas->GetComponent<RectTransform>();
            Transform* t = canvas->transform;
            RectFrame frame;
            float k = 1.0f;
            UIDrawList& list = NextList(used);
            CanvasTargets& hits = targets[used - 1];
            list.sortingOrder = canvas->sortingOrder;
            list.canvas = canvas->gameObject;
            list.layer = canvas->gameObject->layer;
            if (canvas->renderMode == RenderMode::WorldSpace) {
                list.space = UIDrawList::Space::World;
                const Vector2 size = rt ? RectMath::Finite(rt->sizeDelta) : Vector2(100.0f, 100.0f);
                const Vector2 pivot = rt ? rt->pivot : Vector2(0.5f, 0.5f);
                // The rectangle is in canvas units around the pivot: a size of 200 by 100 with
                // pivot (0.5, 0) spans -100..100 and 0..100. The canvas's place and scale travel
                // in the list instead, and k stays 1.
                frame.rect = Rect(-size.x * pivot.x, -size.y * pivot.y, size.x, size.y);
                list.worldSpace = true;
                list.worldOrigin = {t->position().x, t->position().y};
                list.worldScale = {t->lossyScale().x, t->lossyScale().y};
            } else {
                // A camera canvas covers its camera's viewport; the rest of the screen is not its.
                Rect area(0.0f, 0.0f, screen.x, screen.y);
                Rect viewport;
                GameObject* camera = canvas->worldCamera.Get();
                // Without a camera, a viewport function or a true result from it, the canvas
                // covers the whole screen like an overlay.
                if (canvas->renderMode == RenderMode::ScreenSpaceCamera && camera && cameraViewport() &&
                    cameraViewport()(camera, &viewport)) {
                    list.space = UIDrawList::Space::Camera;
                    list.camera = camera;
                    const float x0 = std::clamp(viewport.xMin(), 0.0f, 1.0f),
                                x1 = std::clamp(viewport.xMax(), 0.0f, 1.0f);
                    const float y0 = std::clamp(viewport.yMin(), 0.0f, 1.0f),
                                y1 = std::clamp(viewport.yMax(), 0.0f, 1.0f);
                    // Viewports are fractions of the screen: 0.5..1 across on a 1920 pixel wide
                    // screen gives x = 960 and width 960. The one pixel minimum below keeps an
                    // empty viewport from giving the scaler a zero size.
                    area = Rect(x0 * screen.x, y0 * screen.y, std::max(x1 - x0, 0.0f) * screen.x,
                                std::max(y1 - y0, 0.0f) * screen.y);
                    area.width = std::max(area.width, 1.0f);
                    area.height = std::max(area.height, 1.0f);
                }
                const Vector2 areaSize(area.width, area.height);
                k = scaler ? scaler->ScaleFor(areaSize) : 1.0f;
                const Vector2 size = areaSize / k;
                // The canvas is measured in scaled units around its centre: a 1920 by 1080 area at
                // k = 2 gives a 960 by 540 rectangle from (-480, -270), with the pivot at pixel
                // (960, 540).
                frame.rect = Rect(-size.x * 0.5f, -size.y * 0.5f, size.x, size.y);
                frame.pivot = Vector2(area.x, area.y) + areaSize * 0.5f;
                frame.scale = {k, k};
                // The canvas object sits where the screen's centre is, scaled to pixels, so transform
                // positions below it read in screen pixels.
                t->SetLocalPosition({frame.pivot.x, frame.pivot.y, 0.0f});
                t->SetLocalScale({k, k, 1.0f});
                if (rt) {
                    // The root's rectangle follows the screen, so values set on it elsewhere are
                    // overwritten at each build.
                    rt->anchorMin = rt->anchorMax = Vector2::zero;
                    rt->pivot = {0.5f, 0.5f};
                    rt->sizeDelta = size;
                    rt->anchoredPosition = frame.pivot;
                }
            }
            canvas->SetRootFrame(frame, k);
            if (rt) {
                rt->SetLaidOutFrame(frame);
            }
            hits.worldSpace = list.worldSpace;
            Visit(canvas->gameObject, PartsOf(canvas->gameObject), frame, VisitState{}, list, hits);
        }
        if (ImmediateGui::HasDrawers()) {
            // Runs after the canvases, so the immediate interface is the last list. Its targets
            // stay empty, so Raycast finds nothing in it.
            UIDrawList drawn = immediate.RunDrawers(screen);
            if (!drawn.quads.empty()) {
                NextList(used) = std::move(drawn);
            }
        }
        // Cuts off lists left from an earlier build that had more canvases.
        lists.resize(used);
        targets.resize(used);
        built = true;
    }

    // The Render phase's build: once a frame, after the frame's updates.
    void RebuildForFrame() {
        // A second call in the same frame does nothing, unless SetScreenSize has reset builtFrame
        // in between.
        if (running && builtFrame != Time::frameCount) {
            Rebuild();
            builtFrame = Time::frameCount;
        }
    }

    // Goes backwards through lists and entries, so what was drawn last is hit first. World-space
    // canvases are left out, as p is in screen pixels.
    GameObject* Raycast(Vector2 p) const {
        for (size_t i = targets.size(); i-- > 0;) {
            if (targets[i].worldSpace) {
                continue;
            }
            const auto& entries = targets[i].entries;
            for (size_t j = entries.size(); j-- > 0;) {
                const RaycastEntry& e = entries[j];
                Graphic* g = e.graphic.Get();
                // The rectangles are those of the last build, but the graphic's own state is read
                // now, so one disabled since then lets the press through to what lies behind it.
                if (!g || !g->isActiveAndEnabled() || !g->raycastTarget || !e.rect.Contains(p) ||
                    (e.clipped && !e.clip.Contains(p))) {
                    continue;
                }
                // A group may have stopped blocking since the lists were built.
                if (!CanvasGroup::EffectAt(g->gameObject).blocksRaycasts) {
                    continue;
                }
                return g->gameObject;
            }
        }
        return nullptr;
    }

    // Feeds the reader, then hands out what has gathered in input, which includes events put there
    // through UISystem::Input.
    void InputFrame() {
        if (!running) {
            return;
        }
        if (InputSystem* devices = InputSystem::Current(); devices && devices->IsRunning()) {
            // Read every frame, so held keys and pads are known when a screen arrives; with no event
            // system the devices' events have nowhere to go.
            reader.keyboardCaptured = InputField::Editing() != nullptr;
            if (EventSystem::current()) {
                reader.Read(devices->State(), Time::realtimeSinceStartup, input);
            } else {
                UIInput unheard;
                reader.Read(devices->State(), Time::realtimeSinceStartup, unheard);
            }
        }
        if (input.Empty()) {
            return;
        }
        // Taken out before they are handled, so events added by a handler wait for the next frame.
        const std::vector<UIInputEvent> events = input.Take();
        for (const UIInputEvent& event : events) {
            // Immediate drawers get presses and releases even with no EventSystem active. The same
            // events also go on to the EventSystem.
            if (event.type == UIInputEvent::Type::PointerDown) {
                immediate.PointerDown(event.position);
            } else if (event.type == UIInputEvent::Type::PointerUp) {
                immediate.PointerUp(event.position);
            }
        }
        EventSystem* es = EventSystem::current();
        if (!es) {
            if (!warnedNoEventSystem) {
                warnedNoEventSystem = true;
                Log::Warning("UI: input arrived but no EventSystem is active; it was dropped");
            }
            return;
        }
        // Input can come before the first Render phase, when there is nothing to hit yet.
        // builtFrame is not set here, so Render still builds this frame.
        if (!built) {
            Rebuild();
        }
        // The lookup goes through this State, so if a handler rebuilds the lists, the following
        // hits use the new ones.
        es->Process(events, [this](Vector2 p) { return Raycast(p); });
    }
};

UISystem::UISystem(Engine& engine, UISystemOptions options) : state(std::make_shared<State>()) {
    RegisterUIComponents();
    state->engine = &engine;
    state->generation = Engine::Generation();
    state->screen = options.screenSize;
    // Written as a negated test so that NaN also falls back to the window's size, as do zero and
    // negative values.
    if (!(state->screen.x > 0.0f) || !(state->screen.y > 0.0f)) {
        state->screen = {static_cast<float>(engine.Options().windowWidth),
                         static_cast<float>(engine.Options().windowHeight)};
    }
    state->running = true;
    // The hooks hold the shared state and not this, so they do not depend on the UISystem object's
    // address or lifetime.
    state->inputHook = engine.AddHook(EnginePhase::Input, [s = state] {
        FrameProfile::Scope ui(FrameSection::UI);
        s->InputFrame();
    });
    state->renderHook = engine.AddHook(EnginePhase::Render, [s = state] {
        FrameProfile::Scope ui(FrameSection::UI);
        s->RebuildForFrame();
    });
    currentSystem = this;
}

UISystem::~UISystem() {
    Shutdown();
}

// Can be called more than once; the destructor calls it again and returns at the first test.
void UISystem::Shutdown() {
    if (!state->running) {
        return;
    }
    state->running = false;
    // The generation is compared too, since a later engine could sit at the same address, and
    // these hook ids would mean nothing to it.
    if (Engine::Current() == state->engine && Engine::Generation() == state->generation) {
        state->engine->RemoveHook(state->inputHook);
        state->engine->RemoveHook(state->renderHook);
    }
    state->lists.clear();
    state->targets.clear();
    if (currentSystem == this) {
        currentSystem = nullptr;
    }
}

bool UISystem::IsRunning() const {
    return state->running;
}

// The draw lists keep the old layout until the next build. Comparing with the size already held
// avoids a needless rebuild when a window reports it again; 0 by 0 becomes 1 by 1.
void UISystem::SetScreenSize(Vector2 size) {
    // A minimised window reports nothing sensible; keep at least a pixel.
    const Vector2 screen(size.x >= 1.0f ? size.x : 1.0f, size.y >= 1.0f ? size.y : 1.0f);
    if (screen.x != state->screen.x || screen.y != state->screen.y) {
        state->screen = screen;
        // This frame's lists were laid out for the old size.
        state->builtFrame = -1;
    }
}

Vector2 UISystem::ScreenSize() const {
    return state->screen;
}

// Events added here are handled at the next Input phase, behind the ones already waiting and ahead
// of that frame's device events.
UIInput& UISystem::Input() {
    return state->input;
}

// Builds at once and leaves builtFrame alone, so the frame's Render build still takes place.
void UISystem::Rebuild() {
    state->Rebuild();
}

void UISystem::RebuildForFrame() {
    state->RebuildForFrame();
}

void UISystem::SetCameraViewport(CameraViewport viewport) {
    cameraViewport() = std::move(viewport);
}

// The next build changes this vector in place and Shutdown empties it, so references to its
// elements should not be kept across either.
const std::vector<UIDrawList>& UISystem::DrawLists() const {
    return state->lists;
}

GameObject* UISystem::Raycast(Vector2 screen) const {
    return state->Raycast(screen);
}

UISystem* UISystem::Current() {
    return currentSystem;
}

} // namespace engine::ui
