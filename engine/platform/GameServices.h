#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// The device's game services: sign-in, achievements reported with a progress in percent or by
// steps, leaderboards that take scores, and the platform's own views of both. Nothing blocks: each
// answer arrives through its callback on a later frame of the engine that was current when the
// request was made (a request of an engine that has since gone is dropped, callback and all).
class GameServices {
public:
    enum class SignInStatus { Success, InternalError, Canceled };
    using Answer = std::function<void(bool success)>;
    using SignInAnswer = std::function<void(SignInStatus status)>;

    virtual ~GameServices() = default;

    // Makes these services the game's social platform.
    virtual void Activate() = 0;
    // The generic local-user sign-in.
    virtual void AuthenticateLocalUser(Answer done) = 0;
    // The platform's own sign-in.
    virtual void SignIn(SignInAnswer done) = 0;
    virtual bool IsLocalUserAuthenticated() const = 0;
    virtual std::string LocalUserId() const = 0;
    virtual std::string LocalUserName() const = 0;

    // Progress toward an achievement, 0 to 100 (100 completes it).
    virtual void ReportProgress(const std::string& achievement, double percent, Answer done) = 0;
    virtual void IncrementAchievement(const std::string& achievement, int steps, Answer done) = 0;
    virtual void ReportScore(const std::string& leaderboard, int64_t score, Answer done) = 0;
    virtual void ShowLeaderboardUI(const std::string& leaderboard) = 0;
    virtual void ShowAchievementsUI() = 0;

    // The services the game reports to: the installed ones, else the local ones.
    static GameServices& Active();
    // Installs services (not owned) and returns the ones they replace; nullptr restores the local ones.
    static GameServices* Install(GameServices* services);

    // Answers waiting for their frame.
    static size_t PendingCount();
    // Delivers every waiting answer now (the frame hook calls it; so can a program without a loop).
    static void FinishPending();

protected:
    // Queues an answer for the next frame.
    static void Later(std::function<void()> answer);
};

// The stand-in for a machine without game services. Sign-in succeeds unless told otherwise; every
// report is kept in memory and logged. A progress outside 0..100 (or not a number), a step count
// below one and an empty name are refused, as is everything while refusing is set.
class LocalGameServices : public GameServices {
public:
    struct ProgressReport {
        std::string achievement;
        double percent = 0.0;
    };
    struct ScoreReport {
        std::string leaderboard;
        int64_t score = 0;
    };

    void Activate() override { activated = true; }
    void AuthenticateLocalUser(Answer done) override;
    void SignIn(SignInAnswer done) override;
    bool IsLocalUserAuthenticated() const override { return authenticated; }
    std::string LocalUserId() const override { return authenticated ? userId : std::string(); }
    std::string LocalUserName() const override { return authenticated ? userName : std::string(); }
    void ReportProgress(const std::string& achievement, double percent, Answer done) override;
    void IncrementAchievement(const std::string& achievement, int steps, Answer done) override;
    void ReportScore(const std::string& leaderboard, int64_t score, Answer done) override;
    void ShowLeaderboardUI(const std::string& leaderboard) override;
    void ShowAchievementsUI() override;

    // What the next sign-ins answer.
    void SetSignInAnswers(bool localUser, SignInStatus platform);
    void SetRefusing(bool refuse) { refusing = refuse; }

    bool IsActivated() const { return activated; }
    // Every accepted report, in order.
    const std::vector<ProgressReport>& ProgressReports() const { return progressReports; }
    const std::vector<ScoreReport>& ScoreReports() const { return scoreReports; }
    // The highest progress reported for an achievement; 0 when none was.
    double Progress(const std::string& achievement) const;
    bool IsCompleted(const std::string& achievement) const { return Progress(achievement) >= 100.0; }
    int Steps(const std::string& achievement) const;
    // The best score of a leaderboard, as the platform ranks it; 0 when none was reported.
    int64_t BestScore(const std::string& leaderboard) const;
    // The views opened, in order ("leaderboard <id>", "achievements").
    const std::vector<std::string>& ViewsShown() const { return viewsShown; }
    int SignInRequests() const { return signInRequests; }
    void Clear();

private:
    // Queued answers that change this object check it is still there.
    std::shared_ptr<int> lifetime = std::make_shared<int>(0);
    bool activated = false;
    bool authenticated = false;
    bool localUserAnswer = true;
    SignInStatus platformAnswer = SignInStatus::Success;
    bool refusing = false;
    int signInRequests = 0;
    std::string userId = "local-player";
    std::string userName = "Player";
    std::vector<ProgressReport> progressReports;
    std::vector<ScoreReport> scoreReports;
    std::map<std::string, double> progress;
    std::map<std::string, int> steps;
    std::map<std::string, int64_t> bestScores;
    std::vector<std::string> viewsShown;
};

} // namespace engine
