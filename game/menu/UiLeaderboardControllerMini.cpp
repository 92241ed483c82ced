/*
 * Each load takes the next number from its board's counter and hands the service a callback
 * carrying that number; the callback fills the board only while the counter still holds it.
 * Disabling the component or clearing the boards raises both counters, which turns pending answers
 * into no-ops without cancelling a request. Clearing also shows the loading marks, and FillPanel
 * hides a mark again once a list arrives. A caller therefore clears first and loads afterwards,
 * since the reverse order would discard the fresh request.
 */
#include "game/menu/UiLeaderboardControllerMini.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/menu/UiLeaderboardLineMini.h"
#include "game/menu/UiLeaderboardPanelMini.h"
#include "game/online/LoginInfo.h"
#include "game/online/MultiplayerData.h"
#include "game/utility/Functions.h"

#include <optional>
#include <string>

namespace quillory {

ENGINE_COMPONENT(UiLeaderboardControllerMini);

namespace {

void SetActive(engine::GameObject* object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

void Hide(UiLeaderboardLineMini* line) {
    if (line) {
        line->gameObject->SetActive(false);
    }
}

// Board texts come from other players: shown as typed, never read as markup.
void SetPlain(engine::ui::Text* text, std::string value, const engine::Color& color) {
    if (text) {
        text->richText = false;
        text->text = std::move(value);
        text->color = color;
    }
}

} // namespace

void UiLeaderboardControllerMini::Describe(engine::FieldList<UiLeaderboardControllerMini>& f) {
    f.Field("panelCommon", &UiLeaderboardControllerMini::panelCommon)
        .Field("panelSpecial", &UiLeaderboardControllerMini::panelSpecial);
}

// A load waiting with number 4 finds the counter at 5 after this, so its callback returns without
// touching the board.
void UiLeaderboardControllerMini::OnDisable() {
    ++commonToken;
    ++specialToken;
}

void UiLeaderboardControllerMini::ClearLeaderboards() {
    // Without the raise, an answer to an earlier load could put its lines back on the boards just
    // cleared and switch the loading mark off.
    ++commonToken;
    ++specialToken;
    for (UiLeaderboardPanelMini* panel : {panelCommon.Get(), panelSpecial.Get()}) {
        if (!panel) {
            continue;
        }
        for (const engine::Ref<UiLeaderboardLineMini>& line : panel->leaderboardLines) {
            Hide(line.Get());
        }
        Hide(panel->leaderboardLineMyPosition.Get());
        SetActive(panel->loading.Get(), true);
    }
}

void UiLeaderboardControllerMini::LoadLeaderboardCommon() {
    Load(League::Common);
}

void UiLeaderboardControllerMini::LoadLeaderboardSpecial() {
    Load(League::Special);
}

engine::Ref<UiLeaderboardPanelMini>& UiLeaderboardControllerMini::Panel(League league) {
    return league == League::Common ? panelCommon : panelSpecial;
}

// Returns a reference, so Load raises the stored counter and the callback later compares with its
// live value.
unsigned& UiLeaderboardControllerMini::Token(League league) {
    return league == League::Common ? commonToken : specialToken;
}

// A second load of the same league makes the first one's answer stale. The other league has its
// own counter, so both boards can load side by side.
void UiLeaderboardControllerMini::Load(League league) {
    const unsigned token = ++Token(league);
    // The callback keeps a Ref instead of a bare this, because the answer may come after the
    // component is gone; the null test inside then ends it.
    engine::Ref<UiLeaderboardControllerMini> self(this);
    auto fill = [self, league, token](const std::optional<Operations::OperationError>&,
                                      const std::optional<std::vector<Operations::LeaderboardLine>>& lines) {
        UiLeaderboardControllerMini* controller = self.Get();
        // The component is tested first because the counter is read through it. Without a list the
        // board stays as it was, loading mark included.
        if (!controller || controller->Token(league) != token || !lines) {
            return;
        }
        UiLeaderboardPanelMini* panel = controller->Panel(league).Get();
        if (!panel) {
            return;
        }
        const LoginInfo* login = LoginInfo::getInstance();
        FillPanel(*panel, *lines, login ? login->GetPlayerID() : 0);
    };
    if (league == League::Common) {
        Operations::GetInstance().GetCommonLeaderboard2Short(false, std::move(fill));
    } else {
        Operations::GetInstance().GetSpecialLeaderboard2Short(false, std::move(fill));
    }
}

// Goes through the list once and places entries by their index; entry.rank is only printed. With
// five entries and the player at index 4, rows 0 to 2 take the first three, index 3 is passed over
// and index 4 goes on the own line. With the player at index 1, row 1 is highlighted and the own
// line is hidden.
void UiLeaderboardControllerMini::FillPanel(UiLeaderboardPanelMini& panel,
                                            const std::vector<Operations::LeaderboardLine>& lines,
                                            int myPlayerId) {
    bool foundMe = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Operations::LeaderboardLine& entry = lines[i];
        const bool top = i < static_cast<size_t>(TOP_LINES);
        // Null also when the panel has fewer rows than TOP_LINES, so the index never runs past
        // leaderboardLines.
        UiLeaderboardLineMini* topLine =
            top && i < panel.leaderboardLines.size() ? panel.leaderboardLines[i].Get() : nullptr;
        // Player id 0 is nobody: a line without an id is never the player's own.
        if (!foundMe && myPlayerId != 0 && entry.player.id_player == myPlayerId) {
            foundMe = true;
            if (top) {
                Hide(panel.leaderboardLineMyPosition.Get());
                if (topLine) {
                    SetLeaderboardLine(*topLine, entry, true);
                }
            } else if (UiLeaderboardLineMini* mine = panel.leaderboardLineMyPosition.Get()) {
                SetLeaderboardLine(*mine, entry, true);
            }
        } else if (topLine) {
            SetLeaderboardLine(*topLine, entry, false);
        }
    }
    // A player who is not in the list would otherwise keep the own line of an earlier fill in
    // view.
    if (!foundMe) {
        Hide(panel.leaderboardLineMyPosition.Get());
    }
    // A short list leaves rows over: with one entry, i takes 1 and 2 and those rows are hidden.
    // With three or more entries the loop does not run.
    for (size_t i = lines.size(); i < static_cast<size_t>(TOP_LINES) && i < panel.leaderboardLines.size();
         ++i) {
        Hide(panel.leaderboardLines[i].Get());
    }
    SetActive(panel.loading.Get(), false);
}

void UiLeaderboardControllerMini::SetLeaderboardLine(UiLeaderboardLineMini& line,
                                                     const Operations::LeaderboardLine& entry, bool isMe) {
    line.gameObject->SetActive(true);
    // Rows are reused between fills, so white is written back for other players; otherwise a row
    // that once showed the player would stay highlighted.
    const engine::Color color = isMe ? line.colorMyName : engine::Color{1.0f, 1.0f, 1.0f, 1.0f};
    SetPlain(line.position.Get(), std::to_string(entry.rank) + ".", color);
    SetPlain(line.name.Get(), entry.player.nickname, color);
    SetPlain(line.cupsText.Get(), Functions::GetNumberFormat(entry.score), color);
    SetCrown(line, entry.player.id_player);
}

void UiLeaderboardControllerMini::SetCrown(UiLeaderboardLineMini& line, int playerId) {
    engine::ui::Image* crown = line.crownImage.Get();
    if (!crown) {
        return;
    }
    // Hidden first, so that every way out below without a match also removes the crown of the
    // player this row showed before.
    crown->gameObject->SetActive(false);
    const MultiplayerData* data = MultiplayerData::Instance();
    if (!data || !data->playersWithCrown) {
        return;
    }
    for (const MultiplayerData::PlayerWithCrown& entry : *data->playersWithCrown) {
        // Types outside 1 to 3 are passed over before the cast below, where type 0 would turn into
        // a huge index. Type 2 gives picture 1, the second sprite.
        if (entry.playerID != playerId || entry.crownType < 1 || entry.crownType > 3) {
            continue;
        }
        const size_t picture = static_cast<size_t>(entry.crownType - 1);
        if (picture < line.crownSprites.size()) {
            crown->sprite = line.crownSprites[picture];
            crown->gameObject->SetActive(true);
        }
        return;
    }
}

} // namespace quillory
