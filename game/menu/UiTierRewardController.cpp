/*
 * Builds the strip of reward cards for a league and centres it on the card that applies to the
 * player. Each load clears the old strip, then a coroutine waits for the leaderboard and, except
 * for the legendary league, the multiplayer settings before it makes the cards. Build lights the
 * player's tier, or the closing no-reward card, and stores its position in litIndex, which the
 * coroutine uses for centring after a short delay. Update sizes the grid once its area has a width
 * and moves the carousel by gamepad.
 */
#include "game/menu/UiTierRewardController.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/menu/ILeagueBoard.h"
#include "game/menu/UiTierReward.h"
#include "game/online/LeagueReward.h"
#include "game/online/LoginInfo.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/PadController.h"
#include "game/ui/UiScrollRectCenter.h"

#include <optional>

namespace quillory {

ENGINE_COMPONENT(UiTierRewardController);

void UiTierRewardController::Describe(engine::FieldList<UiTierRewardController>& f) {
    f.Field("content", &UiTierRewardController::content)
        .Field("contentGrid", &UiTierRewardController::contentGrid)
        .Field("scrollRect", &UiTierRewardController::scrollRect)
        .Field("scrollRT", &UiTierRewardController::scrollRT)
        .Field("scrollRectCenter", &UiTierRewardController::scrollRectCenter)
        .Field("tierRewardPrefab", &UiTierRewardController::tierRewardPrefab)
        .Field("leaderboard", &UiTierRewardController::leaderboard);
}

// Turns each tier's last rank into an inclusive range that begins just after the tier before it:
// last ranks 1, 3 and 10 give 1-1, 2-3 and 4-10. The tiers have to arrive in ascending order; a
// last rank that does not exceed the previous one gives a range that starts after its end and
// matches nobody.
std::vector<UiTierRewardController::TierRange>
UiTierRewardController::TierRanges(const std::vector<Operations::Reward>& tiers) {
    std::vector<TierRange> ranges;
    ranges.reserve(tiers.size());
    for (size_t i = 0; i < tiers.size(); ++i) {
        const int toRank = tiers[i].toRank;
        if (i == 0) {
            // A first tier ending below rank 1 is raised to the single rank 1. The next tier still
            // starts from the raw value, so last ranks 0 and 5 give 1-1 and 1-5, which overlap.
            ranges.push_back(toRank > 1 ? TierRange{1, toRank} : TierRange{1, 1});
            continue;
        }
        const int start = tiers[i - 1].toRank + 1;
        ranges.push_back(toRank == start ? TierRange{toRank, toRank} : TierRange{start, toRank});
    }
    return ranges;
}

// Looked up afresh on each call, so callers must handle null for an unset object or one without a
// board component.
const ILeagueBoard* UiTierRewardController::Board() const {
    engine::GameObject* go = leaderboard.Get();
    return go ? go->GetComponent<ILeagueBoard>() : nullptr;
}

void UiTierRewardController::Clear() {
    // A build still waiting belongs to the league shown before: it must not add its cards later.
    if (build) {
        StopCoroutine(build);
        build = {};
    }
    // The carousel lets go of its items before the cards they refer to are destroyed.
    if (UiScrollRectCenter* carousel = scrollRectCenter.Get()) {
        carousel->Deactivate();
        carousel->Clear();
    }
    for (engine::Ref<UiTierReward>& card : tierRewards) {
        if (UiTierReward* live = card.Get()) {
            engine::Object::Destroy(live->gameObject);
        }
    }
    tierRewards.clear();
    litIndex = -1;
}

void UiTierRewardController::OnDisable() {
    // Drops the handle so that a later Clear does not try to stop a routine from before the
    // disabling.
    build = {};
}

void UiTierRewardController::LoadCommon(bool freshData) {
    Load(League::Common, freshData);
}

void UiTierRewardController::LoadSpecial(bool freshData) {
    Load(League::Special, freshData);
}

void UiTierRewardController::LoadLegendary() {
    Load(League::Legendary, false);
}

void UiTierRewardController::Load(League league, bool freshData) {
    // Clearing first also stops an earlier build, so at most one routine is adding cards.
    Clear();
    if (freshData) {
        if (LoginInfo* login = LoginInfo::getInstance()) {
            login->GetMultiplayerSettings();
        }
    }
    build = StartCoroutine(IE_Load(league));
}

engine::Routine UiTierRewardController::IE_Load(League league) {
    // A missing board or data object counts as not ready yet. The wait has no time limit; it ends
    // when everything is there or when Clear stops the routine.
    const auto ready = [this, league] {
        const ILeagueBoard* board = Board();
        if (!board || !board->IsLoadedLeaderboard()) {
            return false;
        }
        if (league == League::Legendary) {
            return true;
        }
        MultiplayerData* data = MultiplayerData::Instance();
        return data && data->multiplayerSettingsLoaded();
    };
    while (!ready()) {
        co_await engine::WaitForEndOfFrame{};
    }
    if (league == League::Legendary) {
        // Legendary tiers are fixed here: last ranks 1, 2 and 3 become three single-rank ranges.
        // The true flag lets ShowReward accept the crown type.
        Build({{1, "crown_1"}, {2, "crown_2"}, {3, "crown_3"}}, true);
    } else {
        // No null test is needed: ready() has just found the data object, and the routine has not
        // been suspended since.
        MultiplayerData* data = MultiplayerData::Instance();
        const std::optional<Operations::Settings>& settings =
            league == League::Common ? data->commonSettings : data->specialSettings;
        // Without settings the tier list is empty, which leaves just the no-reward card, lit.
        Build(settings ? settings->rewards : std::vector<Operations::Reward>{}, false);
    }
    // The carousel is activated and centred only after this pause. The handle stays set meanwhile,
    // so a new load can still cancel the centring.
    co_await engine::WaitForSeconds(CENTER_DELAY);
    build = {};
    if (UiScrollRectCenter* carousel = scrollRectCenter.Get()) {
        carousel->Activate();
        carousel->CenterOn(litIndex, 1.0f);
    }
}

// Makes a card below the content object, or below this one if there is none, and appends it to
// tierRewards. On null nothing was appended, so after a success the new card is always the last
// entry.
UiTierReward* UiTierRewardController::MakeCard() {
    engine::GameObject* parent = content.Get();
    engine::GameObject* go =
        engine::Object::Instantiate(tierRewardPrefab, parent ? parent->transform : transform);
    if (!go) {
        return nullptr;
    }
    go->transform->SetLocalScale({1.0f, 1.0f, 1.0f});
    UiTierReward* card = go->GetComponent<UiTierReward>();
    if (!card) {
        engine::Log::Error("UiTierRewardController: the template \"{}\" has no UiTierReward",
                           tierRewardPrefab);
        // The instance already exists at this point and would otherwise stay in the strip as a
        // stray object.
        engine::Object::Destroy(go);
        return nullptr;
    }
    tierRewards.emplace_back(card);
    return card;
}

void UiTierRewardController::ShowReward(UiTierReward& card, const std::string& text, bool crowns) const {
    GameSettings* hub = GameSettings::Instance();
    const CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    const std::optional<LeagueReward> reward =
        ReadLeagueReward(text, cars ? LeagueRewardTables::FromCars(*cars) : LeagueRewardTables{});
    // Text that cannot be read as a reward leaves the card with its ranks but no reward object.
    if (!reward) {
        return;
    }
    const std::string& type = reward->rewardType;
    if (type == "coins") {
        card.InitAsCoins(reward->value1);
    } else if (type == "blueprints") {
        card.InitAsBlueprints(reward->value1);
    } else if (type == "battery") {
        card.InitAsBattery(reward->value1);
    } else if (type == "batteryrefill") {
        card.InitAsBatteryRefill(reward->value1);
    } else if (type == "car") {
        card.InitAsCar(reward->value1);
    } else if (type == "skin") {
        // Skins are numbered from 1 in the reward and from 0 in the car's list: 1 becomes 0, and 0
        // becomes -1, which InitAsCarSkin rejects.
        card.InitAsCarSkin(reward->value1, reward->value2 - 1);
    } else if (type == "nextcarunlock") {
        card.InitAsUnlockNextCar();
    } else if (crowns && type == "crown") {
        card.InitAsCrown(reward->value1);
    }
}

void UiTierRewardController::Build(const std::vector<Operations::Reward>& tiers, bool crowns) {
    tierRewards.clear();
    int playerTier = -1;
    const std::vector<TierRange> ranges = TierRanges(tiers);
    for (size_t i = 0; i < tiers.size(); ++i) {
        UiTierReward* card = MakeCard();
        if (!card) {
            // A failed card is skipped, so card positions can fall behind tier numbers. That is
            // why the rank uses i while playerTier is taken from the size of tierRewards.
            continue;
        }
        ShowReward(*card, tiers[i].reward, crowns);
        card->SetRank(static_cast<int>(i) + 1);
        const TierRange& range = ranges[i];
        const ILeagueBoard* board = Board();
        // Rank 0 stands in for a missing board; ranges built from ascending tiers start at 1 or
        // later, so it lights no tier.
        const int myRank = board ? board->MyRank() : 0;
        if (range.single()) {
            card->SetTierRanks(range.first);
        } else {
            card->SetTierRanks(range.first, range.last);
        }
        const bool mine = myRank >= range.first && myRank <= range.last;
        if (mine) {
            // Overlapping ranges: the last matching tier wins.
            playerTier = static_cast<int>(tierRewards.size()) - 1;
        }
        card->SetAlpha(mine ? 1.0f : UiTierReward::DIMMED_ALPHA);
    }
    if (UiTierReward* none = MakeCard()) {
        none->InitAsNoReward();
        none->SetAlpha(playerTier == -1 ? 1.0f : UiTierReward::DIMMED_ALPHA);
    }
    // With tiers 1-3 and 4-10, rank 5 gives index 1, while rank 12 matches neither and gives index
    // 2, the no-reward card at the end.
    litIndex = playerTier == -1 ? static_cast<int>(tierRewards.size()) - 1 : playerTier;
    if (UiScrollRectCenter* carousel = scrollRectCenter.Get()) {
        carousel->Clear();
        if (!tierRewards.empty()) {
            // The first two cards serve the carousel as its spacing reference.
            carousel->distanceObject1 = tierRewards.front()->gameObject;
            // A lone no-reward card has no neighbour: it is its own spacing reference and, at the
            // content's start, already centred.
            carousel->distanceObject2 = tierRewards[tierRewards.size() > 1 ? 1 : 0]->gameObject;
        }
        for (engine::Ref<UiTierReward>& card : tierRewards) {
            carousel->items.emplace_back(card->gameObject);
        }
    }
}

void UiTierRewardController::Update() {
    if (shouldSetGrid) {
        engine::ui::RectTransform* area = scrollRT.Get();
        engine::ui::GridLayoutGroup* grid = contentGrid.Get();
        // Until the area has a width its height is not used either; the test repeats each frame,
        // and the cell size is set once.
        if (area && grid && area->rect().width > 0.0f) {
            grid->cellSize = {CELL_WIDTH, area->rect().height};
            shouldSetGrid = false;
        }
    }
    UiScrollRectCenter* carousel = scrollRectCenter.Get();
    Controller* focus = Controller::Instance();
    PadController* pad = focus ? focus->pad() : nullptr;
    if (!carousel || !pad || !carousel->isSelectedByPad()) {
        return;
    }
    // One repeat timer serves both sticks, so the right stick is asked only when the left is idle.
    int direction = pad->GetDirection(ControllerAnalogs::LSX);
    if (direction == 0) {
        direction = pad->GetDirection(ControllerAnalogs::RSX);
    }
    const int count = static_cast<int>(carousel->items.size());
    const int at = carousel->currentCenteredIndex;
    // Right is tested before left, so it wins when both are pressed. Steps stop at the ends
    // without wrapping: with four cards, index 3 stays put.
    if (direction == 1 || pad->isPressed(ControllerButtons::DPAD_RIGHT)) {
        if (at + 1 < count) {
            carousel->CenterOn(at + 1, PAD_SPEED);
        }
    } else if (direction == -1 || pad->isPressed(ControllerButtons::DPAD_LEFT)) {
        if (at > 0) {
            carousel->CenterOn(at - 1, PAD_SPEED);
        }
    }
}

} // namespace quillory
