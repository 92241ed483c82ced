/*
 * Keeps the league and match state up to date from server replies and watches for the end of a
 * league round. LoadPlayersWithCrown and SendScore start requests and return at once; their
 * callbacks fill the fields later and leave them alone on an error. IE_CheckNewEvent is a polling
 * loop that compares the held round settings with the server's clock, asks for new ones through
 * LoginInfo and reports through the two static events.
 */
#include "game/online/MultiplayerData.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Ref.h"
#include "game/core/ISceneLoader.h"
#include "game/online/LoginInfo.h"
#include "game/online/WebAccount.h"

namespace quillory {

ENGINE_COMPONENT(MultiplayerData);

void MultiplayerData::Describe(engine::FieldList<MultiplayerData>& f) {
    f.Field("localTeam", &MultiplayerData::localTeam)
        .Field("cannotConnect", &MultiplayerData::cannotConnect)
        .Field("maxCcuReached", &MultiplayerData::maxCcuReached);
}

void MultiplayerData::Start() {
    players = {};
}

// Clears only what belongs to one match. The team percentages, trophies, collected coins and
// blueprints, wasDisconnected and the round settings keep their values.
void MultiplayerData::ResetMultiplayerData() {
    teammateQuit = false;
    players = {};
    friendReviveCount = 0;
    myReviveCount = 0;
}

// The table is built aside and moved in whole, so a failed request leaves the previous one in
// place. The callback reaches this object through the reference and drops the reply if that is
// null.
void MultiplayerData::LoadPlayersWithCrown() {
    engine::Ref<MultiplayerData> self(this);
    Operations::GetInstance().GetLegendaryLeaderboard2Short(
        [self](const std::optional<Operations::OperationError>& error,
               const std::optional<std::vector<Operations::LeaderboardLine>>& lines) {
            MultiplayerData* data = self.Get();
            if (data == nullptr || error || !lines) {
                return;
            }
            std::vector<PlayerWithCrown> crowns;
            crowns.reserve(lines->size());
            for (const Operations::LeaderboardLine& line : *lines) {
                crowns.push_back({line.player.id_player, line.rank});
            }
            data->playersWithCrown = std::move(crowns);
        });
}

bool MultiplayerData::HasCrown(int playerID, int& crownType) const {
    (void)playerID;
    crownType = 0;
    return false;
}

void MultiplayerData::SendScore(int score, int carIndex, int skinIndex) {
    // Cleared before the login check, so a player who is not logged in reads 0 here and not the
    // gain of an earlier score.
    leaderboardProgressCommon = 0;
    leaderboardProgressSpecial = 0;
    LoginInfo* login = LoginInfo::getInstance();
    if (login == nullptr || !login->IsPlayerLoggedIn()) {
        return;
    }
    engine::Ref<MultiplayerData> self(this);
    // Places gained: old rank minus new rank, or 0 without an old place.
    auto gained = [self](int MultiplayerData::*progress) {
        // The member pointer picks the field that the reply writes, which lets one callback serve
        // all three boards. Both captures are copies, because the reply can come after SendScore
        // has returned.
        return [self, progress](const std::optional<Operations::OperationError>& error,
                                const std::optional<Operations::SaveScoreResult>& result) {
            MultiplayerData* data = self.Get();
            if (data == nullptr || error || !result) {
                return;
            }
            // Going from rank 120 to 95 gives 25, and dropping from 95 to 100 gives -5.
            data->*progress = result->oldRank != 0 ? result->oldRank - result->newRank : 0;
        };
    };
    Operations& operations = Operations::GetInstance();
    operations.CommonLeaderboardSaveScore(login->commonSettingsId, score, carIndex, skinIndex,
                                          gained(&MultiplayerData::leaderboardProgressCommon));
    operations.SpecialLeaderboardSaveScore(login->specialSettingsId, score, carIndex, skinIndex,
                                           gained(&MultiplayerData::leaderboardProgressSpecial));
    operations.LegendaryLeaderboardSaveScore(score, carIndex, skinIndex,
                                             gained(&MultiplayerData::leaderboardProgressLegendary));
}

// Loops without ever finishing, so it runs until its owner stops it.
engine::Routine MultiplayerData::IE_CheckNewEvent() {
    needNewMpSettings = false;
    while (true) {
        const bool inMenu = SceneLoaderManager::LoadedScene() == SceneType::Menu;
        // Both settings must be present before the code below dereferences them.
        if (multiplayerSettingsLoaded() && inMenu && commonSettings && specialSettings) {
            // While the flag is up the settings have already been asked for, so the request is not
            // repeated every second.
            if (!needNewMpSettings) {
                const engine::DateTime now = WebAccount::WebAccount::ServerUtcNow();
                const engine::TimeSpan commonLeft = commonSettings->nextRoundStarts - now;
                const engine::TimeSpan specialLeft = specialSettings->nextRoundStarts - now;
                // A round counts as over only once its successor's start has passed: a start at
                // 12:00:00 read at 12:00:01 leaves -1 s, while exactly zero is not yet over.
                // Either league is enough.
                if (commonLeft < engine::TimeSpan() || specialLeft < engine::TimeSpan()) {
                    needNewMpSettings = true;
                    if (LoginInfo* login = LoginInfo::getInstance()) {
                        login->GetMultiplayerSettings();
                    }
                }
            }
            // The ids compared are those of the rounds still held, the ones that just ended.
            if (needNewMpSettings &&
                (commonSettings->id != lastSettingIdCommon || specialSettings->id != lastSettingIsSpecial)) {
                // Remembered before the wait, so the same pair of ids cannot raise the event
                // again: with 5 held and 0 remembered it fires, then 5 equals 5.
                lastSettingIdCommon = commonSettings->id;
                lastSettingIsSpecial = specialSettings->id;
                needNewMpSettings = false;
                OnLeagueRoundEnded.Invoke();
                co_await engine::WaitForSeconds(3.0f);
                Operations& operations = Operations::GetInstance();
                // These callbacks capture nothing and touch only a static event, so they do not
                // depend on this component still existing.
                operations.CommonGetRewards([](const std::optional<Operations::OperationError>& error,
                                               int rank, const std::string& reward) {
                    if (!error && rank != 0) {
                        OnLeagueReward.Invoke(false, rank, reward);
                    }
                });
                operations.SpecialGetRewards([](const std::optional<Operations::OperationError>& error,
                                                int rank, const std::string& reward) {
                    if (!error && rank != 0) {
                        OnLeagueReward.Invoke(true, rank, reward);
                    }
                });
            }
        }
        // Reached on every pass, also when the checks above fail; without it the loop would never
        // give control back. A pass that ended a round takes about 4 s in total.
        co_await engine::WaitForSeconds(1.0f);
    }
}

} // namespace quillory
