#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/online/Operations.h"

#include <string>
#include <vector>

namespace engine {
class GameObject;
namespace ui {
class GridLayoutGroup;
class RectTransform;
class ScrollRect;
} // namespace ui
} // namespace engine

namespace quillory {

class ILeagueBoard;
class UiScrollRectCenter;
class UiTierReward;

// The strip of reward cards under a league board: one card per tier of the league's round rewards
// (the legendary league's three crown tiers are fixed), then a no-reward card. The tier holding the
// player's rank is lit and centred, the others dimmed. A build waits for the league settings and the
// board's list, since the rank comes from the list. Every Load first clears the strip and stops a
// build still waiting, so a league chosen later never gets another league's cards.
//
// Authored: content (object the cards go under), contentGrid, scrollRect, scrollRT,
// scrollRectCenter, tierRewardPrefab (template name of one card), leaderboard (the object whose
// component tells the board's state, an ILeagueBoard).
class UiTierRewardController : public engine::Component {
public:
    static constexpr float CELL_WIDTH = 636.0f;
    static constexpr float CENTER_DELAY = 0.1f;
    static constexpr float PAD_SPEED = 5.0f;

    engine::Ref<engine::GameObject> content;
    engine::Ref<engine::ui::GridLayoutGroup> contentGrid;
    engine::Ref<engine::ui::ScrollRect> scrollRect;
    engine::Ref<engine::ui::RectTransform> scrollRT;
    engine::Ref<UiScrollRectCenter> scrollRectCenter;
    std::string tierRewardPrefab;
    engine::Ref<engine::GameObject> leaderboard;

    std::vector<engine::Ref<UiTierReward>> tierRewards;
    bool shouldSetGrid = true;

    // A tier's ranks: first to last, single when they are equal.
    struct TierRange {
        int first = 1;
        int last = 1;
        bool single() const { return first == last; }
    };
    static std::vector<TierRange> TierRanges(const std::vector<Operations::Reward>& tiers);

    static void Describe(engine::FieldList<UiTierRewardController>& f);

    void Update() override;
    void OnDisable() override;

    void LoadCommon(bool freshData);
    void LoadSpecial(bool freshData);
    void LoadLegendary();
    void Clear();

    // The card of the player's tier, or of no reward; -1 before a build has finished.
    int LitIndex() const { return litIndex; }

private:
    enum class League { Common, Special, Legendary };
    void Load(League league, bool freshData);
    engine::Routine IE_Load(League league);
    void Build(const std::vector<Operations::Reward>& tiers, bool crowns);
    UiTierReward* MakeCard();
    const ILeagueBoard* Board() const;
    void ShowReward(UiTierReward& card, const std::string& reward, bool crowns) const;

    engine::Coroutine build;
    int litIndex = -1;
};

} // namespace quillory
