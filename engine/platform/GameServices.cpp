#include "engine/platform/GameServices.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

GameServices*& Installed() {
    static GameServices* installed = nullptr;
    return installed;
}

} // namespace

GameServices& GameServices::Active() {
    if (GameServices* installed = Installed()) {
        return *installed;
    }
    static LocalGameServices local;
    return local;
}

GameServices* GameServices::Install(GameServices* services) {
    GameServices* previous = Installed();
    Installed() = services;
    return previous;
}

bool LocalGameServices::ReportProgress(int achievement, double percent) {
    if (!std::isfinite(percent) || percent < 0.0 || percent > 100.0) {
        Log::Warning("GameServices: refused progress {} for achievement {}: it must lie in 0..100", percent,
                     achievement);
        return false;
    }
    progressReports.push_back({achievement, percent});
    // Progress on a platform never goes back.
    double& best = progress[achievement];
    best = std::max(best, percent);
    Log::Info("GameServices: achievement {} at {}%", achievement, percent);
    return true;
}

bool LocalGameServices::ReportScore(const std::string& leaderboard, int64_t score) {
    if (leaderboard.empty()) {
        Log::Warning("GameServices: refused score {}: no leaderboard named", score);
        return false;
    }
    scoreReports.push_back({leaderboard, score});
    auto [it, added] = bestScores.emplace(leaderboard, score);
    if (!added) {
        it->second = std::max(it->second, score);
    }
    Log::Info("GameServices: score {} on leaderboard {}", score, leaderboard);
    return true;
}

double LocalGameServices::Progress(int achievement) const {
    auto it = progress.find(achievement);
    return it == progress.end() ? 0.0 : it->second;
}

int64_t LocalGameServices::BestScore(const std::string& leaderboard) const {
    auto it = bestScores.find(leaderboard);
    return it == bestScores.end() ? 0 : it->second;
}

void LocalGameServices::Clear() {
    progressReports.clear();
    scoreReports.clear();
    progress.clear();
    bestScores.clear();
}

} // namespace engine
