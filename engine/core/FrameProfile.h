#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>

namespace engine {

class Component;

// The parts a frame's time is split into. Script hooks (FixedUpdate, Update, LateUpdate, Start,
// routines) are Update; frame bookkeeping outside every named part (async loads, destroys, scene
// switches) is Other.
enum class FrameSection : uint8_t {
    Input,
    Update,
    PhysicsStep,
    Contacts,
    Navigation,
    Animation,
    UI,
    Audio,
    Render,
    Other,
};
inline constexpr size_t kFrameSections = static_cast<size_t>(FrameSection::Other) + 1;

// The camelCase name figures use: "input", "physicsStep", "ui" ...
const char* FrameSectionName(FrameSection section);

// One frame's time by section; every moment belongs to the innermost section open at the time.
struct FrameSplit {
    int frame = 0;
    std::array<double, kFrameSections> micros{};
    // With component timing on: the single component call that took longest (its time includes
    // whatever it called), else a null type.
    const std::type_info* slowestType = nullptr;
    const char* slowestHook = nullptr;
    FrameSection slowestSection = FrameSection::Other;
    double slowestMicros = 0;
    // With component timing on: the processor time the frame's thread got. Far less than the
    // frame's time means the thread waited (another process had the processor), not that the frame
    // had more work.
    double cpuMicros = 0;

    double Total() const;
    // The section that took most of the frame.
    FrameSection Largest() const;
};

// Always-on timing of the frame's sections: a few clock reads per section a frame, no allocation.
// Timing single component calls costs two counter reads per call, so it is off unless a benchmark
// turns it on. Main thread only; the engine begins and ends the frames.
class FrameProfile {
public:
    // Charges the time until it ends to section, then returns to the section it interrupted.
    class Scope {
    public:
        explicit Scope(FrameSection section);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        FrameSection outer;
    };

    // Around one call of a component's hook: with component timing on, the frame keeps the
    // slowest such call.
    class ComponentCall {
    public:
        ComponentCall(const Component* component, const char* hook) {
            if (timingComponents) {
                Begin(component, hook);
            }
        }
        ~ComponentCall() {
            if (type) {
                End();
            }
        }
        ComponentCall(const ComponentCall&) = delete;
        ComponentCall& operator=(const ComponentCall&) = delete;

    private:
        void Begin(const Component* component, const char* hook);
        void End();

        const std::type_info* type = nullptr;
        const char* hook = nullptr;
        int64_t start = 0;
    };

    static void BeginFrame(int frame);
    static void EndFrame();
    // The frame that ended last.
    static const FrameSplit& LastFrame();

    static void SetComponentTiming(bool on);
    static bool componentTiming() { return timingComponents; }

    // A readable name for a component type: its registered scene name, else its C++ name
    // without namespaces.
    static std::string TypeName(const std::type_info& type);

private:
    static inline bool timingComponents = false;
};

} // namespace engine
