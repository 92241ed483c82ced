/*
 * Splits the time of a frame among sections and remembers its slowest component call. Between
 * BeginFrame and EndFrame, scopes switch the current section and component calls compete for the
 * slowest place, all in ticks held in running. EndFrame converts the ticks to microseconds and
 * stores them in last, which LastFrame hands out until the next EndFrame. Both are plain globals
 * without a lock, so these calls belong on one thread.
 */
#include "engine/core/FrameProfile.h"

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>
#include <memory>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace engine {

namespace {

int64_t SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The processor's time-stamp counter costs a third of a clock read, which matters at two reads
// per component call; each frame converts its ticks with the rate measured over that frame.
int64_t Now() {
#if defined(__x86_64__) || defined(__i386__)
    return static_cast<int64_t>(__rdtsc());
#else
    return SteadyNanos();
#endif
}

struct Running {
    FrameSection section = FrameSection::Other;
    int64_t mark = 0;
    std::array<int64_t, kFrameSections> ticks{};
    const std::type_info* slowestType = nullptr;
    const char* slowestHook = nullptr;
    FrameSection slowestSection = FrameSection::Other;
    int64_t slowestTicks = 0;
    int frame = 0;
    int64_t cpuStart = 0;
    int64_t nanosStart = 0;
    int64_t ticksStart = 0;
};

Running running;
FrameSplit last;

int64_t ThreadCpuNow() {
    timespec at{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &at);
    return static_cast<int64_t>(at.tv_sec) * 1000000000 + at.tv_nsec;
}

// Gives the time since the last mark to the current section, so a section excludes what is nested
// in it. If Animation opens at 100, Navigation runs inside it from 140 to 170 and Animation ends
// at 200, they get 70 and 30.
void Charge(int64_t now) {
    running.ticks[static_cast<size_t>(running.section)] += now - running.mark;
    running.mark = now;
}

} // namespace

const char* FrameSectionName(FrameSection section) {
    switch (section) {
    case FrameSection::Input:
        return "input";
    case FrameSection::Update:
        return "update";
    case FrameSection::PhysicsStep:
        return "physicsStep";
    case FrameSection::Contacts:
        return "contacts";
    case FrameSection::Navigation:
        return "navigation";
    case FrameSection::Animation:
        return "animation";
    case FrameSection::UI:
        return "ui";
    case FrameSection::Audio:
        return "audio";
    case FrameSection::Render:
        return "render";
    case FrameSection::Other:
        break;
    }
    return "other";
}

double FrameSplit::Total() const {
    double sum = 0;
    for (double m : micros) {
        sum += m;
    }
    return sum;
}

FrameSection FrameSplit::Largest() const {
    // Starting from the last section with a strict comparison means that an all-zero frame, or a
    // tie with that section, yields the last one.
    size_t best = kFrameSections - 1;
    for (size_t i = 0; i < kFrameSections; ++i) {
        if (micros[i] > micros[best]) {
            best = i;
        }
    }
    return static_cast<FrameSection>(best);
}

FrameProfile::Scope::Scope(FrameSection section) : outer(running.section) {
    Charge(Now());
    running.section = section;
}

FrameProfile::Scope::~Scope() {
    Charge(Now());
    running.section = outer;
}

void FrameProfile::ComponentCall::Begin(const Component* component, const char* hookName) {
    // Taken before the call: the type_info lives as long as the program, so End can use it even if
    // the hook destroyed the component.
    type = &typeid(*component);
    hook = hookName;
    start = Now();
}

void FrameProfile::ComponentCall::End() {
    const int64_t took = Now() - start;
    // Unlike section times, this includes any calls nested inside. On a tie the earlier finisher
    // stays.
    if (took > running.slowestTicks) {
        running.slowestTicks = took;
        running.slowestType = type;
        running.slowestHook = hook;
        running.slowestSection = running.section;
    }
}

void FrameProfile::BeginFrame(int frame) {
    running = Running{};
    running.frame = frame;
    running.cpuStart = timingComponents ? ThreadCpuNow() : 0;
    running.nanosStart = SteadyNanos();
    // One reading serves both, and EndFrame charges up to its own reading, so the sections' ticks
    // add up to the whole frame.
    running.mark = running.ticksStart = Now();
}

void FrameProfile::EndFrame() {
    const int64_t ticksEnd = Now();
    Charge(ticksEnd);
    const int64_t ticks = ticksEnd - running.ticksStart;
    // If 48,000,000 ticks took 16,000,000 ns, a tick is 1/3000 of a microsecond and a section with
    // 24,000,000 ticks gets 8000. Without elapsed ticks the rate is 0 and so are the results.
    const double microsPerTick = ticks > 0 ? static_cast<double>(SteadyNanos() - running.nanosStart) /
                                                 1000.0 / static_cast<double>(ticks)
                                           : 0.0;
    last.frame = running.frame;
    for (size_t i = 0; i < kFrameSections; ++i) {
        last.micros[i] = static_cast<double>(running.ticks[i]) * microsPerTick;
    }
    last.slowestType = running.slowestType;
    last.slowestHook = running.slowestHook;
    last.slowestSection = running.slowestSection;
    last.slowestMicros = static_cast<double>(running.slowestTicks) * microsPerTick;
    // A cpuStart of 0 means timing was off at BeginFrame; subtracting it would report the thread's
    // whole CPU time as this frame's.
    last.cpuMicros = timingComponents && running.cpuStart != 0
                         ? static_cast<double>(ThreadCpuNow() - running.cpuStart) / 1000.0
                         : 0.0;
}

const FrameSplit& FrameProfile::LastFrame() {
    return last;
}

void FrameProfile::SetComponentTiming(bool on) {
    timingComponents = on;
}

std::string FrameProfile::TypeName(const std::type_info& type) {
    if (const ComponentType* registered = ComponentRegistry::Find(std::type_index(type));
        registered && !registered->name.empty()) {
        return registered->name;
    }
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. If it
    // fails, the mangled name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Drops the namespaces, so engine::Spawner becomes Spawner.
    if (const size_t colons = name.rfind("::"); colons != std::string::npos) {
        name.erase(0, colons + 2);
    }
    return name;
}

} // namespace engine
