#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TemplateRef.h"
#include "game/menu/ILeagueBoard.h"
#include "game/online/Operations.h"

#include <array>
#include <optional>
#include <vector>

namespace engine {
class GameObject;
namespace ui {
class GridLayoutGroup;
class RectTransform;
} // namespace ui
} // namespace engine

namespace quillory {

class UiLeaderboardLine;
class UiScrollRectSnap;

// The three leagues, in the order of the board screen's tabs.
enum class LeagueBoard : int { Common = 0, Special = 1, Legendary = 2 };

// The scrolling list of a league board: one row per player, a long board cut to its top and a
// window around the player's own line, a separator under the top ten when the player is far below,
// the own row coloured and eased to, and the legendary crowns. One implementation serves all three
// leagues; each league keeps its last cut list for the rest of the visit, redrawn after 0.3 s
// without a request.
//
// Every load takes a new request token, and ClearData (a new visit) another: an answer for a league
// no longer shown, or from an earlier visit, is dropped, so rows, caches and ranks never mix
// leagues. The callbacks hold the list weakly.
//
// Authored: uiLeaderboardLinePrefab, leaderboardSeparatorPrefab (template names), viewport, content,
// contentGrid, scrollRectSnap, loading (object paths).
class UiLeaderboardController : public engine::Component, public ILeagueBoard {
public:
    using Line = Operations::LeaderboardLine;

    static constexpr float ROW_HEIGHT = 63.0f;
    static constexpr float CACHE_DELAY = 0.3f;
    // Boards of up to this many lines are drawn whole.
    static constexpr int WHOLE_BOARD = 35;

    engine::TemplateRef uiLeaderboardLinePrefab;
    engine::TemplateRef leaderboardSeparatorPrefab;
    engine::Ref<engine::ui::RectTransform> viewport;
    engine::Ref<engine::GameObject> content;
    engine::Ref<engine::ui::GridLayoutGroup> contentGrid;
    engine::Ref<UiScrollRectSnap> scrollRectSnap;
    engine::Ref<engine::GameObject> loading;

    std::vector<engine::Ref<UiLeaderboardLine>> lines;
    int rows = 0;
    bool shouldSetGrid = true;
    engine::Ref<engine::GameObject> separatorObject;

    static void Describe(engine::FieldList<UiLeaderboardController>& f);

    // The kept part of a fresh board, and the player's rank in it (0 when the player is absent or
    // the board is short enough to keep whole).
    struct CutResult {
        std::vector<Line> lines;
        int myRank = 0;
    };
    static CutResult CutData(const std::vector<Line>& board, int playerId);
    // Position of the player's line, the last one carrying the id; -1 when there is none.
    static int FindPlayer(const std::vector<Line>& board, int playerId);
    // Position of the line the separator stands before; -1 for no separator.
    static int SeparatorBefore(const std::vector<Line>& board, int playerId);

    void Update() override;
    void OnDisable() override;

    void LoadLeaderboardCommon() { Load(LeagueBoard::Common); }
    void LoadLeaderboardSpecial() { Load(LeagueBoard::Special); }
    void LoadLeaderboardLegendary() { Load(LeagueBoard::Legendary); }
    void Load(LeagueBoard league);
    // Forgets the cached lists of all three leagues and every answer still on its way.
    void ClearData();
    void Clear();
    // A fresh board of the league shown: the rows drawn before go, the board is cut, kept as the
    // league's cache and drawn.
    void ShowFreshBoard(LeagueBoard league, const std::vector<Line>& board);

    bool IsLoadedLeaderboard() const override { return isLoaded; }
    int MyRank() const override { return myRank; }
    bool isLoaded = false;
    int myRank = 0;

    // The league whose rows are asked for or shown; none before the first load.
    std::optional<LeagueBoard> ShownLeague() const { return shownLeague; }
    const std::optional<std::vector<Line>>& Cache(LeagueBoard league) const {
        return caches[static_cast<size_t>(league)];
    }

private:
    engine::Routine IE_DrawCached(LeagueBoard league);
    void Request(LeagueBoard league, unsigned token);
    void Answer(LeagueBoard league, unsigned token, const std::optional<std::vector<Line>>& board);
    void Populate(LeagueBoard league, const std::vector<Line>& board);
    void CreateLeaderboardLine(const Line& line, bool isMe, int progress);
    void SetLeaderboardLine(UiLeaderboardLine& row, const Line& line, bool isMe, int progress) const;
    void SetCrown(UiLeaderboardLine& row, int playerId) const;
    void SizeContent();
    void ScrollToFocusedLine();
    static int PlayerId();
    static int Progress(LeagueBoard league);

    std::array<std::optional<std::vector<Line>>, 3> caches;
    std::optional<LeagueBoard> shownLeague;
    unsigned token = 0;
    engine::Coroutine cachedDraw;
    // The line the focus was last seen on, so the ease to the own line is stopped once, not every frame.
    engine::Ref<engine::GameObject> focusedLine;
};

} // namespace quillory
