#pragma once

#include "engine/core/Color.h"
#include "engine/core/Event.h"
#include "engine/core/FieldList.h"
#include "engine/core/Routine.h"
#include "game/core/Singleton.h"
#include "game/online/Operations.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// Where league and team-match data meet: the settings of the current common and special league
// rounds with their loaded flags, the places gained with the last saved score, the legendary
// league's crown table, and the result of the last team match. Lives on the loader scene for the run.
class MultiplayerData : public Singleton<MultiplayerData> {
public:
    struct PlayerInfo {
        std::string nickname;
        int team = 0;
        int lobbyID = 0;
        // The player's input index; -1 marks an empty slot of a match.
        int playerID = 0;
        float percent = 0.0f;
        int carIndex = 0;
        int skinIndex = 0;
        bool disconnected = false;
        engine::Color color;
        int deviceID = 0;
    };
    struct PlayerWithCrown {
        int playerID = 0;
        // The player's place on the legendary board.
        int crownType = 0;
    };

    std::array<PlayerInfo, 4> players{};
    int localTeam = 0;
    int coinsCollected = 0;
    int blueprintsCollected = 0;
    bool initiated = false;
    bool wasDisconnected = false;
    bool cannotConnect = false;
    bool maxCcuReached = false;
    std::optional<Operations::CommonSettings> commonSettings;
    std::optional<Operations::SpecialSettings> specialSettings;
    int leaderboardProgressCommon = 0;
    int leaderboardProgressSpecial = 0;
    int leaderboardProgressLegendary = 0;
    int localTrophys = 0;
    int enemyTrophys = 0;
    bool teammateQuit = false;
    bool multiplayerSettingsLoadedCommon = false;
    bool multiplayerSettingsLoadedSpecial = false;
    // None until the first crown table arrives.
    std::optional<std::vector<PlayerWithCrown>> playersWithCrown;
    int lastSettingIdCommon = 0;
    int lastSettingIsSpecial = 0;
    bool needNewMpSettings = false;
    int friendReviveCount = 0;
    int myReviveCount = 0;

    // A league round ended while the menu is open: the menu goes back to its main screen.
    static inline engine::Event<> OnLeagueRoundEnded;
    // The player placed in the round that ended: the special (true) or common league, the rank and
    // the reward's text.
    static inline engine::Event<bool, int, const std::string&> OnLeagueReward;

    static void Describe(engine::FieldList<MultiplayerData>& f);

    void Awake() override { instance = this; }
    void Start() override;

    bool multiplayerSettingsLoaded() const {
        return multiplayerSettingsLoadedCommon && multiplayerSettingsLoadedSpecial;
    }
    int onlinePlayerCount() const { return _onlinePlayerCount; }
    void onlinePlayerCount(int count) { _onlinePlayerCount = count; }
    float Team1Percent() const { return team1Percent; }
    void Team1Percent(float percent) { team1Percent = percent; }
    float Team2Percent() const { return team2Percent; }
    void Team2Percent(float percent) { team2Percent = percent; }
    float GetTeamPercent(int team) const { return team == 1 ? team1Percent : team2Percent; }

    void ResetMultiplayerData();
    void LoadPlayersWithCrown();
    // No line shows a crown here: the answer is false with crown type 0 for everyone.
    bool HasCrown(int playerID, int& crownType) const;
    void SetWasDisconnected() { wasDisconnected = true; }
    // Saves the score in all three leagues and keeps the places each gained.
    void SendScore(int score, int carIndex, int skinIndex);
    // The league round check, once a second while both rounds' settings are held and the menu is
    // loaded: when a round has ended it asks for fresh settings, takes the player to the main
    // menu and, 3 s later, asks for both rounds' rewards; a reward with a rank queues its popup.
    // Returned, not started: the caller starts it on this component.
    engine::Routine IE_CheckNewEvent();

private:
    int _onlinePlayerCount = 0;
    float team1Percent = 0.0f;
    float team2Percent = 0.0f;
};

} // namespace quillory
