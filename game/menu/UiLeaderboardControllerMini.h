#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/online/Operations.h"

#include <vector>

namespace quillory {

class UiLeaderboardLineMini;
class UiLeaderboardPanelMini;

// The league hub's two mini boards, common and special: each asks the service for its league's
// list and shows the top three and, when the player is placed lower, the player's own line.
// An answer fills its board only if it belongs to the board's latest load while the boards are
// shown: a clear, a new load or the boards going away drops what is still on its way, so an old
// visit's answer never lands on a newer one and a destroyed board is never touched.
class UiLeaderboardControllerMini : public engine::Component {
public:
    static constexpr int TOP_LINES = 3;

    engine::Ref<UiLeaderboardPanelMini> panelCommon;
    engine::Ref<UiLeaderboardPanelMini> panelSpecial;

    static void Describe(engine::FieldList<UiLeaderboardControllerMini>& f);

    void OnDisable() override;

    // Hides every line of both boards and shows both loading marks.
    void ClearLeaderboards();
    void LoadLeaderboardCommon();
    void LoadLeaderboardSpecial();

    // Fills a board from a received list, in list order: places 1 to 3 and the line whose player
    // is myPlayerId (below the first three it goes on the own line).
    static void FillPanel(UiLeaderboardPanelMini& panel,
                          const std::vector<Operations::LeaderboardLine>& lines, int myPlayerId);
    static void SetLeaderboardLine(UiLeaderboardLineMini& line, const Operations::LeaderboardLine& entry,
                                   bool isMe);
    static void SetCrown(UiLeaderboardLineMini& line, int playerId);

private:
    enum class League { Common, Special };
    void Load(League league);
    engine::Ref<UiLeaderboardPanelMini>& Panel(League league);
    unsigned& Token(League league);

    unsigned commonToken = 0;
    unsigned specialToken = 0;
};

} // namespace quillory
