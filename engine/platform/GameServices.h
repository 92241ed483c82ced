#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine {

// The device's game services: achievements that are reported with a progress in percent, and
// leaderboards that take scores. The game reports and never waits for the outcome.
class GameServices {
public:
    virtual ~GameServices() = default;

    // Progress toward achievement number `achievement`, 0 to 100 (100 completes it). True when the
    // report was accepted; refusals are logged.
    virtual bool ReportProgress(int achievement, double percent) = 0;
    // A score for the named leaderboard.
    virtual bool ReportScore(const std::string& leaderboard, int64_t score) = 0;

    // The services the game reports to: the installed ones, else the local ones.
    static GameServices& Active();
    // Installs services (not owned) and returns the ones they replace; nullptr restores the local ones.
    static GameServices* Install(GameServices* services);
};

// The stand-in for a machine without game services: keeps every report in memory and logs it.
// A progress outside 0..100 (or not a number) and an empty leaderboard name are refused.
class LocalGameServices : public GameServices {
public:
    struct ProgressReport {
        int achievement = 0;
        double percent = 0.0;
    };
    struct ScoreReport {
        std::string leaderboard;
        int64_t score = 0;
    };

    bool ReportProgress(int achievement, double percent) override;
    bool ReportScore(const std::string& leaderboard, int64_t score) override;

    // Every accepted report, in order.
    const std::vector<ProgressReport>& ProgressReports() const { return progressReports; }
    const std::vector<ScoreReport>& ScoreReports() const { return scoreReports; }
    // The highest progress reported for an achievement; 0 when none was.
    double Progress(int achievement) const;
    bool IsCompleted(int achievement) const { return Progress(achievement) >= 100.0; }
    // The best score of a leaderboard, as the platform ranks it; 0 when none was reported.
    int64_t BestScore(const std::string& leaderboard) const;
    void Clear();

private:
    std::vector<ProgressReport> progressReports;
    std::vector<ScoreReport> scoreReports;
    std::map<int, double> progress;
    std::map<std::string, int64_t> bestScores;
};

} // namespace engine
