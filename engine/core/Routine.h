#pragma once

#include <coroutine>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class AsyncOperation;
class RoutineState;

// What a routine can wait for, with co_await (or co_yield):
//   co_await NextFrame{};  co_yield nullptr;             resumes after the next frame's Update
//   co_await WaitForSeconds(1.5f);                       scaled clock (Time::time)
//   co_await WaitForSecondsRealtime(1.5f);               real clock, ignores timeScale
//   co_await WaitForEndOfFrame{};                        after rendering, this frame
//   co_await WaitForFixedUpdate{};                       after the next fixed step's physics
//   co_await WaitUntil([&] { return ready; });           checked after each Update; never waits if
//   co_await WaitWhile([&] { return busy; });            the condition already holds
//   co_await StartCoroutine(Other());                    until another started routine ends
//   co_await Nested();                                   runs a routine inside this one, at once
//   co_await SceneManager::LoadSceneAsync("Menu");       until the operation is done
struct NextFrame {};
struct WaitForEndOfFrame {};
struct WaitForFixedUpdate {};
struct WaitForSeconds {
    explicit WaitForSeconds(float seconds) : seconds(seconds) {}
    float seconds;
};
struct WaitForSecondsRealtime {
    explicit WaitForSecondsRealtime(float seconds) : seconds(seconds) {}
    float seconds;
};
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> predicate) : predicate(std::move(predicate)) {}
    std::function<bool()> predicate;
};
struct WaitWhile {
    explicit WaitWhile(std::function<bool()> predicate) : predicate(std::move(predicate)) {}
    std::function<bool()> predicate;
};

// A started routine, as StartCoroutine returns it. It does not keep the routine alive.
class Coroutine {
public:
    Coroutine() = default;
    // Started and not yet finished or stopped.
    bool IsRunning() const;
    // Refers to a routine that was started (an empty handle means it could not start).
    explicit operator bool() const { return started; }

private:
    friend class RoutineScheduler;
    friend class Routine;
    std::weak_ptr<RoutineState> state;
    bool started = false;
};

// The wait a suspended routine is in; filled by the awaiters, read by the scheduler.
struct RoutineWait {
    enum class Kind {
        None,
        NextFrame,
        Seconds,
        SecondsRealtime,
        EndOfFrame,
        FixedUpdate,
        Predicate,
        Routine
    };
    Kind kind = Kind::None;
    double seconds = 0.0;
    std::function<bool()> predicate;
    bool until = true;
    std::weak_ptr<RoutineState> target;
};

// The return type of a routine: `engine::Routine Blink() { ... co_await ...; }`.
// A routine does nothing until a component starts it. Member routines capture `this`, which is what
// a component wants; a lambda routine must take what it needs as parameters, not captures, because
// the lambda object is gone once StartCoroutine returns.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(handle); }
    Handle Release() { return std::exchange(handle, {}); }

    struct WaitAwaiter {
        RoutineWait wait;
        bool await_ready();
        void await_suspend(Handle routine);
        void await_resume() {}
    };
    struct NestedAwaiter {
        explicit NestedAwaiter(Handle child) : child(child) {}
        NestedAwaiter(NestedAwaiter&& other) noexcept
            : child(std::exchange(other.child, {})), pushed(other.pushed) {}
        NestedAwaiter(const NestedAwaiter&) = delete;
        ~NestedAwaiter();
        bool await_ready() const { return !child; }
        std::coroutine_handle<> await_suspend(Handle parent);
        void await_resume();
        Handle child;
        bool pushed = false;
    };
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle routine) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        RoutineState* state = nullptr;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        WaitAwaiter await_transform(NextFrame);
        WaitAwaiter await_transform(WaitForEndOfFrame);
        WaitAwaiter await_transform(WaitForFixedUpdate);
        WaitAwaiter await_transform(WaitForSeconds wait);
        WaitAwaiter await_transform(WaitForSecondsRealtime wait);
        WaitAwaiter await_transform(WaitUntil wait);
        WaitAwaiter await_transform(WaitWhile wait);
        WaitAwaiter await_transform(const Coroutine& other);
        WaitAwaiter await_transform(const std::shared_ptr<AsyncOperation>& operation);
        NestedAwaiter await_transform(Routine&& nested) { return NestedAwaiter(nested.Release()); }

        template <typename W> auto yield_value(W&& wait) { return await_transform(std::forward<W>(wait)); }
        WaitAwaiter yield_value(std::nullptr_t) { return await_transform(NextFrame{}); }
    };

private:
    explicit Routine(Handle handle) : handle(handle) {}
    Handle handle;
};

} // namespace engine
