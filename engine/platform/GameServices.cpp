/*
 * Requests are decided when they are made, but their answers go through Later into one queue and
 * run when FinishPending is called, normally by a hook in the engine's Input phase. The queue, the
 * hook state and the installed services are shared by the whole program, while sign-in state,
 * reports and best values belong to a LocalGameServices object. A queued answer carries the engine
 * generation of its request and is dropped if that generation has passed. Sign-in answers change
 * the object on delivery; reports change it at once, so their callback just passes on the verdict.
 */
#include "engine/platform/GameServices.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

namespace {

struct PendingAnswer {
    uint64_t generation = 0;
    std::function<void()> deliver;
};

struct AnswerQueue {
    std::vector<PendingAnswer> pending;
    bool hooked = false;
    // The generation the hook was added for; with hooked alone, an engine that replaces another
    // would get no hook and its answers would stay queued.
    uint64_t hookGeneration = 0;
    GameServices* installed = nullptr;
};

AnswerQueue& Queue() {
    static AnswerQueue queue;
    return queue;
}

void Deliver(const GameServices::Answer& done, bool success) {
    if (done) {
        done(success);
    }
}

} // namespace

GameServices& GameServices::Active() {
    if (GameServices* installed = Queue().installed) {
        return *installed;
    }
    // Built the first time no services are installed and kept from then on, so its reports are
    // still there after other services were installed for a while.
    static LocalGameServices local;
    return local;
}

GameServices* GameServices::Install(GameServices* services) {
    return std::exchange(Queue().installed, services);
}

void GameServices::Later(std::function<void()> answer) {
    AnswerQueue& queue = Queue();
    const uint64_t generation = Engine::Generation();
    // One hook serves a whole generation: three requests under generation 4 add one hook, and the
    // first under generation 5 adds another. Without a current engine nothing is hooked, and the
    // answer waits for a FinishPending call.
    if (Engine* engine = Engine::Current(); engine && (!queue.hooked || queue.hookGeneration != generation)) {
        // Platform answers arrive with the next frame's platform events.
        engine->AddHook(EnginePhase::Input, [] { GameServices::FinishPending(); });
        queue.hooked = true;
        queue.hookGeneration = generation;
    }
    queue.pending.push_back({generation, std::move(answer)});
}

size_t GameServices::PendingCount() {
    return Queue().pending.size();
}

void GameServices::FinishPending() {
    // Answers queued by the callbacks below wait for the next call, as they would for the next frame.
    std::vector<PendingAnswer> batch = std::exchange(Queue().pending, {});
    // The batch is a local vector, so a callback that calls Later grows the queue and not the
    // vector being walked here.
    for (PendingAnswer& answer : batch) {
        // Compared anew for each answer, so a callback that moves the generation on also drops the
        // rest of the batch.
        if (answer.generation == Engine::Generation()) {
            answer.deliver();
        }
    }
}

// A request copies its answer when it is made, so a change here leaves sign-ins already queued as
// they were.
void LocalGameServices::SetSignInAnswers(bool localUser, SignInStatus platform) {
    localUserAnswer = localUser;
    platformAnswer = platform;
}

void LocalGameServices::AuthenticateLocalUser(Answer done) {
    ++signInRequests;
    const bool success = localUserAnswer;
    // The queue can outlive this object and the lambda holds a plain this, so the weak pointer is
    // checked before a member is touched. Once the object is gone, done is not called either.
    Later([this, alive = std::weak_ptr<int>(lifetime), success, done = std::move(done)] {
        if (alive.expired()) {
            return;
        }
        authenticated = success;
        Deliver(done, success);
    });
}

void LocalGameServices::SignIn(SignInAnswer done) {
    ++signInRequests;
    const SignInStatus status = platformAnswer;
    Later([this, alive = std::weak_ptr<int>(lifetime), status, done = std::move(done)] {
        if (alive.expired()) {
            return;
        }
        // A failed or cancelled platform sign-in keeps an earlier success, whereas
        // AuthenticateLocalUser overwrites the state with its own answer.
        authenticated = authenticated || status == SignInStatus::Success;
        if (done) {
            done(status);
        }
    });
}

void LocalGameServices::ReportProgress(const std::string& achievement, double percent, Answer done) {
    bool accepted = !refusing;
    // NaN compares false with both bounds, so the isfinite test is what catches it.
    if (!std::isfinite(percent) || percent < 0.0 || percent > 100.0 || achievement.empty()) {
        Log::Warning("GameServices: refused progress {} for achievement \"{}\"", percent, achievement);
        accepted = false;
    }
    if (accepted) {
        progressReports.push_back({achievement, percent});
        // Progress on a platform never goes back.
        double& best = progress[achievement];
        // A new entry starts at 0.0. Reports of 40, 25 and 70 leave 40, 40 and 70 here, while
        // progressReports keeps all three as sent.
        best = std::max(best, percent);
        Log::Info("GameServices: achievement {} at {}%", achievement, percent);
    }
    Later([accepted, done = std::move(done)] { Deliver(done, accepted); });
}

void LocalGameServices::IncrementAchievement(const std::string& achievement, int count, Answer done) {
    const bool accepted = !refusing && count >= 1 && !achievement.empty();
    if (accepted) {
        // Steps add up apart from the percentages, so they do not affect Progress or IsCompleted.
        steps[achievement] += count;
        Log::Info("GameServices: achievement {} up {} step(s)", achievement, count);
    }
    Later([accepted, done = std::move(done)] { Deliver(done, accepted); });
}

void LocalGameServices::ReportScore(const std::string& leaderboard, int64_t score, Answer done) {
    bool accepted = !refusing;
    if (leaderboard.empty()) {
        Log::Warning("GameServices: refused score {}: no leaderboard named", score);
        accepted = false;
    }
    if (accepted) {
        scoreReports.push_back({leaderboard, score});
        // The first score is stored as it is, even below zero: -5 gives a best of -5, where a
        // maximum against a default of 0 would give 0.
        auto [it, added] = bestScores.emplace(leaderboard, score);
        if (!added) {
            it->second = std::max(it->second, score);
        }
        Log::Info("GameServices: score {} on leaderboard {}", score, leaderboard);
    }
    Later([accepted, done = std::move(done)] { Deliver(done, accepted); });
}

void LocalGameServices::ShowLeaderboardUI(const std::string& leaderboard) {
    viewsShown.push_back("leaderboard " + leaderboard);
    Log::Info("GameServices: the leaderboard {} would show now (best {})", leaderboard,
              BestScore(leaderboard));
}

void LocalGameServices::ShowAchievementsUI() {
    viewsShown.push_back("achievements");
    Log::Info("GameServices: the achievements would show now ({} completed)",
              std::count_if(progress.begin(), progress.end(),
                            [](const auto& entry) { return entry.second >= 100.0; }));
}

double LocalGameServices::Progress(const std::string& achievement) const {
    auto it = progress.find(achievement);
    return it == progress.end() ? 0.0 : it->second;
}

int LocalGameServices::Steps(const std::string& achievement) const {
    auto it = steps.find(achievement);
    return it == steps.end() ? 0 : it->second;
}

int64_t LocalGameServices::BestScore(const std::string& leaderboard) const {
    auto it = bestScores.find(leaderboard);
    return it == bestScores.end() ? 0 : it->second;
}

// Forgets reports and views but keeps the sign-in state, its request count, the refusing switch
// and answers still queued.
void LocalGameServices::Clear() {
    progressReports.clear();
    scoreReports.clear();
    progress.clear();
    steps.clear();
    bestScores.clear();
    viewsShown.clear();
}

} // namespace engine
