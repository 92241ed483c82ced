/*
 * Runs coroutines on behalf of components, parking them on a wait and resuming them from the pass
 * that serves it. Start puts the coroutine's frame into a RoutineState, and Resume runs the top of
 * that state's frame stack until it suspends. On the way the awaiters store the next wait in the
 * state or push a nested routine's frame. Later passes look for waits that are due, while End
 * frees the frames and wakes routines waiting for the ended one. Finished entries stay listed
 * until Compact, because loops walk the list by index while bodies may add to it.
 */
#include "engine/core/detail/RoutineScheduler.h"

#include "engine/core/AsyncOperation.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <exception>

namespace engine {

// --- Routine and its awaiters ---

namespace {

RoutineWait WaitOf(RoutineWait::Kind kind) {
    RoutineWait w;
    w.kind = kind;
    return w;
}

} // namespace

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle) {
            handle.destroy();
        }
        handle = std::exchange(other.handle, {});
    }
    return *this;
}

Routine::~Routine() {
    // A routine that was never started still owns its frame.
    if (handle) {
        handle.destroy();
    }
}

// Tested before suspending: a condition that already holds, or a target that has ended or whose
// state is gone, lets the body run straight on without losing a frame.
bool Routine::WaitAwaiter::await_ready() {
    switch (wait.kind) {
    case RoutineWait::Kind::Predicate: {
        bool value = wait.predicate ? wait.predicate() : true;
        return wait.until ? value : !value;
    }
    case RoutineWait::Kind::Routine: {
        auto target = wait.target.lock();
        return !target || target->finished || target->stopped;
    }
    default:
        return false;
    }
}

void Routine::WaitAwaiter::await_suspend(Handle routine) {
    RoutineScheduler::SetWait(*routine.promise().state, std::move(wait));
}

// Once pushed, the frame belongs to the state's stack or to await_resume. Freeing it here as well
// would destroy it twice when End tears down a half-finished nest.
Routine::NestedAwaiter::~NestedAwaiter() {
    if (!pushed && child) {
        child.destroy();
    }
}

// The child shares its parent's state, so its waits are stored there and Resume continues the
// innermost frame. Returning the child's handle starts it at once.
std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) {
    RoutineState* state = parent.promise().state;
    child.promise().state = state;
    state->frames.push_back(child);
    pushed = true;
    return child;
}

void Routine::NestedAwaiter::await_resume() {
    // The nested routine ran to its end and handed control back; its frame is ours to free.
    if (pushed && child) {
        child.destroy();
        child = {};
    }
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle routine) noexcept {
    RoutineState* state = routine.promise().state;
    if (!state) {
        return std::noop_coroutine();
    }
    // The outermost body is done, but its frame can't be destroyed from inside itself. The flag
    // tells Resume to call End once control is back there.
    if (state->frames.size() <= 1) {
        state->bodyDone = true;
        return std::noop_coroutine();
    }
    // The stack stays as it is, so the parent never continues and End destroys the whole nest.
    if (state->faulted || state->stopped) {
        return std::noop_coroutine();
    }
    // Popping hands control to the parent, whose await_resume then frees this frame.
    state->frames.pop_back();
    return state->frames.back();
}

void Routine::promise_type::unhandled_exception() {
    std::string name = state ? state->name : std::string();
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error("Routine \"{}\" stopped by an exception: {}", name, e.what());
    } catch (...) {
        Log::Error("Routine \"{}\" stopped by an exception", name);
    }
    // An exception in a nested routine doesn't reach a catch block in its parent: the flag makes
    // the final awaiter stop there, and the whole nest ends.
    if (state) {
        state->faulted = true;
    }
}

Routine::WaitAwaiter Routine::promise_type::await_transform(NextFrame) {
    return {WaitOf(RoutineWait::Kind::NextFrame)};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForEndOfFrame) {
    return {WaitOf(RoutineWait::Kind::EndOfFrame)};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForFixedUpdate) {
    return {WaitOf(RoutineWait::Kind::FixedUpdate)};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForSeconds wait) {
    RoutineWait w = WaitOf(RoutineWait::Kind::Seconds);
    w.seconds = wait.seconds;
    return {std::move(w)};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForSecondsRealtime wait) {
    RoutineWait w = WaitOf(RoutineWait::Kind::SecondsRealtime);
    w.seconds = wait.seconds;
    return {std::move(w)};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitUntil wait) {
    RoutineWait w = WaitOf(RoutineWait::Kind::Predicate);
    w.predicate = std::move(wait.predicate);
    w.until = true;
    return {std::move(w)};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitWhile wait) {
    RoutineWait w = WaitOf(RoutineWait::Kind::Predicate);
    w.predicate = std::move(wait.predicate);
    w.until = false;
    return {std::move(w)};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(const Coroutine& other) {
    RoutineWait w = WaitOf(RoutineWait::Kind::Routine);
    w.target = other.state;
    return {std::move(w)};
}
Routine::WaitAwaiter
Routine::promise_type::await_transform(const std::shared_ptr<AsyncOperation>& operation) {
    RoutineWait w = WaitOf(RoutineWait::Kind::Predicate);
    // The captured shared_ptr keeps the operation alive while it is waited for. A null operation
    // counts as done.
    w.predicate = [operation] { return !operation || operation->isDone; };
    w.until = true;
    return {std::move(w)};
}

bool Coroutine::IsRunning() const {
    auto s = state.lock();
    return s && !s->finished && !s->stopped;
}

// --- Scheduler ---

RoutineScheduler::~RoutineScheduler() {
    Clear();
}

// Turns a duration into a deadline on its clock: 1.5 seconds requested at time 10.0 is stored as
// 11.5. The frame number keeps ResumeAfterUpdate from resuming the routine in the frame it began
// waiting.
void RoutineScheduler::SetWait(RoutineState& state, RoutineWait wait) {
    state.waitFrame = Time::frameCount;
    if (wait.kind == RoutineWait::Kind::Seconds) {
        wait.seconds += Time::timeAsDouble;
    } else if (wait.kind == RoutineWait::Kind::SecondsRealtime) {
        wait.seconds += Time::realtimeSinceStartupAsDouble;
    }
    state.wait = std::move(wait);
}

// Runs the body up to its first wait before returning, so the handle may refer to a routine that
// has already finished. When the start is refused, the Routine parameter still owns the frame and
// frees it.
Coroutine RoutineScheduler::Start(Component* owner, std::string_view name, Routine routine) {
    if (!routine.Valid() || !owner) {
        return {};
    }
    GameObject* go = owner->gameObject;
    if (!go || owner->destroyed || owner->destroying || !go->activeInHierarchy()) {
        Log::Error("Routine \"{}\" couldn't be started because the game object \"{}\" is inactive", name,
                   go ? go->name : std::string());
        return {};
    }
    auto state = std::make_shared<RoutineState>();
    Routine::Handle handle = routine.Release();
    handle.promise().state = state.get();
    state->frames.push_back(handle);
    state->owner = owner;
    state->ownerLife = owner->life;
    state->name = std::string(name);
    // Counted and listed before the first Resume, since the body may stop its own component's
    // routines, and End may take the count down again before Resume returns.
    ++owner->routineCount;
    states.push_back(state);
    Resume(state);
    Coroutine result;
    result.state = state;
    result.started = true;
    return result;
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& state) {
    if (state->finished || state->running) {
        return;
    }
    // ownerLife is held by the state, so it can be read even after the owner is gone.
    if (state->stopped || !state->ownerLife->alive) {
        End(*state);
        return;
    }
    // Cleared before the body runs, so the old wait can't match again; the next await fills it in.
    state->wait = RoutineWait{};
    state->running = true;
    FrameProfile::ComponentCall timed(state->owner, "routine");
    state->frames.back().resume();
    state->running = false;
    if (state->bodyDone || state->faulted || state->stopped) {
        End(*state);
    }
}

void RoutineScheduler::End(RoutineState& state) {
    if (state.finished) {
        return;
    }
    // Set first and with the frames moved out, because destroying them runs the destructors of the
    // body's locals, which may call back into the scheduler.
    state.finished = true;
    auto frames = std::move(state.frames);
    state.frames.clear();
    // Innermost first, as a parent's frame holds the awaiter of its child.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        it->destroy();
    }
    if (state.ownerLife->alive) {
        --state.owner->routineCount;
    }
    // Whoever waited for this routine goes on now, within the same phase. Routines started meanwhile
    // come after the count taken here and wait for later.
    for (size_t i = 0, n = states.size(); i < n && i < states.size(); ++i) {
        std::shared_ptr<RoutineState> other = states[i];
        if (other->finished || other->wait.kind != RoutineWait::Kind::Routine) {
            continue;
        }
        auto target = other->wait.target.lock();
        if (target.get() == &state) {
            Resume(other);
        }
    }
}

void RoutineScheduler::StopState(RoutineState& state) {
    if (state.finished) {
        return;
    }
    state.stopped = true;
    // A running routine can't lose its frame under its feet: it ends at its next wait.
    if (!state.running) {
        End(state);
    }
}

void RoutineScheduler::Stop(const Coroutine& routine) {
    if (auto state = routine.state.lock()) {
        StopState(*state);
    }
}

void RoutineScheduler::StopNamed(Component* owner, std::string_view name) {
    if (owner->routineCount == 0) {
        return;
    }
    for (size_t i = 0, n = states.size(); i < n && i < states.size(); ++i) {
        std::shared_ptr<RoutineState> state = states[i];
        // Comparing the life as well tells the owner apart from an earlier component that had the
        // same address.
        if (state->owner == owner && state->name == name && state->ownerLife == owner->life) {
            StopState(*state);
        }
    }
}

void RoutineScheduler::StopAll(Component* owner) {
    if (owner->routineCount == 0) {
        return;
    }
    for (size_t i = 0, n = states.size(); i < n && i < states.size(); ++i) {
        std::shared_ptr<RoutineState> state = states[i];
        if (state->owner == owner && state->ownerLife == owner->life) {
            StopState(*state);
        }
    }
}

void RoutineScheduler::ResumeAfterUpdate() {
    int frame = Time::frameCount;
    // The small margin absorbs rounding in the summed deadline, which could otherwise cost an
    // extra frame.
    double now = Time::timeAsDouble + 1e-9;
    double real = Time::realtimeSinceStartupAsDouble + 1e-9;
    // Only the routines there when the pass began; nothing leaves the list before Compact.
    for (size_t i = 0, n = states.size(); i < n && i < states.size(); ++i) {
        std::shared_ptr<RoutineState> state = states[i];
        if (state->finished || state->running || state->stopped || frame <= state->waitFrame) {
            continue;
        }
        const RoutineWait& wait = state->wait;
        bool due = false;
        switch (wait.kind) {
        case RoutineWait::Kind::NextFrame:
            due = true;
            break;
        case RoutineWait::Kind::Seconds:
            due = now >= wait.seconds;
            break;
        case RoutineWait::Kind::SecondsRealtime:
            due = real >= wait.seconds;
            break;
        case RoutineWait::Kind::Predicate:
            try {
                bool value = wait.predicate ? wait.predicate() : true;
                due = wait.until ? value : !value;
            } catch (const std::exception& e) {
                Log::Error("Routine \"{}\" stopped: its wait condition threw: {}", state->name, e.what());
                StopState(*state);
            }
            break;
        // End of frame and fixed update waits are served by ResumeKind, routine waits by End.
        default:
            break;
        }
        if (due) {
            Resume(state);
        }
    }
}

void RoutineScheduler::ResumeKind(RoutineWait::Kind kind) {
    // Those waiting when the pass began: a routine that starts waiting for this during the pass
    // waits for the next one. The list is kept between passes, so a steady frame allocates nothing.
    std::vector<std::shared_ptr<RoutineState>> waiting = std::move(spareWaiting);
    waiting.clear();
    for (auto& state : states) {
        if (!state->finished && !state->running && state->wait.kind == kind) {
            waiting.push_back(state);
        }
    }
    for (auto& state : waiting) {
        // Checked again because a body resumed earlier in this pass may have changed this one's
        // wait.
        if (state->wait.kind == kind) {
            Resume(state);
        }
    }
    waiting.clear();
    spareWaiting = std::move(waiting);
}

void RoutineScheduler::ResumeEndOfFrame() {
    ResumeKind(RoutineWait::Kind::EndOfFrame);
}

void RoutineScheduler::ResumeFixedUpdate() {
    ResumeKind(RoutineWait::Kind::FixedUpdate);
}

// Must not run inside a pass: the index loops rely on entries keeping their places.
void RoutineScheduler::Compact() {
    std::erase_if(states, [](const auto& state) { return state->finished; });
}

void RoutineScheduler::Clear() {
    // With the list emptied first, End finds no waiters, so clearing doesn't resume routines that
    // waited for one being ended. A running routine is just marked, and Resume ends it when its
    // body next suspends.
    auto snapshot = std::move(states);
    states.clear();
    for (auto& state : snapshot) {
        state->stopped = true;
        if (!state->running) {
            End(*state);
        }
    }
}

size_t RoutineScheduler::RunningCount() const {
    size_t n = 0;
    for (const auto& state : states) {
        n += state->finished ? 0 : 1;
    }
    return n;
}

} // namespace engine
