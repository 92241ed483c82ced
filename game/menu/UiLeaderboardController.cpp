/*
 * Draws one league's board as a scrolling list and keeps the cut lines per league for quick
 * redraws. Load clears the old rows and takes a new token, then either waits briefly and draws the
 * cached lines or sends a request. A current answer is cut, cached and drawn through Populate,
 * which also derives the player's rank and the separator's place from the lines it is given.
 * Populate only appends, so Clear has to run before it. Update works apart from loading: it sizes
 * the grid cells once and keeps a focused row in view.
 */
#include "game/menu/UiLeaderboardController.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/menu/UiLeaderboardLine.h"
#include "game/online/LoginInfo.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/UiScrollIntoView.h"
#include "game/ui/UiScrollRectSnap.h"
#include "game/utility/Functions.h"

#include <string>

namespace quillory {

ENGINE_COMPONENT(UiLeaderboardController);

namespace {

// Indexed by the LeagueBoard value, so the order must match the enum; used for the log line of a
// dropped answer.
constexpr const char* kLeagueNames[] = {"common", "special", "legendary"};

// The picture of the car or skin a line was driven with. A car outside the table shows the plain
// car picture, a skin outside its car's skins the car's own look: the server's indexes are not ours.
std::string CarPicture(int carIndex, int skinIndex) {
    static const std::string plainCar = "ui/car";
    GameSettings* hub = GameSettings::Instance();
    const CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    if (!cars || !cars->IsCarIndex(carIndex)) {
        return plainCar;
    }
    const CarSettings& car = cars->carSettings[static_cast<size_t>(carIndex)];
    // A skin index of -1, or of 3 for a car with three skins, falls through to the car's own
    // picture.
    if (skinIndex >= 0 && skinIndex < static_cast<int>(car.skinSettings.size())) {
        return car.skinSettings[static_cast<size_t>(skinIndex)].uiSprite;
    }
    return car.uiSprite;
}

// Like the two helpers below, it skips a null target, so a row template may leave elements out.
void SetText(engine::ui::Text* text, std::string value) {
    if (text) {
        text->term.clear();
        text->text = std::move(value);
    }
}

void SetTextColor(engine::ui::Text* text, const engine::Color& color) {
    if (text) {
        text->color = color;
    }
}

void SetShown(engine::GameObject* go, bool shown) {
    if (go) {
        go->SetActive(shown);
    }
}

} // namespace

void UiLeaderboardController::Describe(engine::FieldList<UiLeaderboardController>& f) {
    f.Field("uiLeaderboardLinePrefab", &UiLeaderboardController::uiLeaderboardLinePrefab)
        .Field("leaderboardSeparatorPrefab", &UiLeaderboardController::leaderboardSeparatorPrefab)
        .Field("viewport", &UiLeaderboardController::viewport)
        .Field("content", &UiLeaderboardController::content)
        .Field("contentGrid", &UiLeaderboardController::contentGrid)
        .Field("scrollRectSnap", &UiLeaderboardController::scrollRectSnap)
        .Field("loading", &UiLeaderboardController::loading);
}

// The search runs on past a match, so with a duplicated id the last line wins and a single row
// counts as the player's own.
int UiLeaderboardController::FindPlayer(const std::vector<Line>& board, int playerId) {
    int found = -1;
    for (size_t i = 0; i < board.size(); ++i) {
        if (board[i].player.id_player == playerId) {
            found = static_cast<int>(i);
        }
    }
    return found;
}

UiLeaderboardController::CutResult UiLeaderboardController::CutData(const std::vector<Line>& board,
                                                                    int playerId) {
    CutResult cut;
    const int count = static_cast<int>(board.size());
    // A whole board leaves myRank at 0 here; Populate later reads the rank from the lines
    // themselves.
    if (count <= WHOLE_BOARD) {
        cut.lines = board;
        return cut;
    }
    const int i = FindPlayer(board, playerId);
    if (i >= 0) {
        cut.myRank = board[static_cast<size_t>(i)].rank;
    }
    // Copies positions from up to but not including to, clamped to the board. With the player at
    // position 198 of 200, the window 188 to 209 stops at 200 and gives 12 lines.
    const auto keep = [&](int from, int to) {
        for (int p = std::max(from, 0); p < std::min(to, count); ++p) {
            cut.lines.push_back(board[static_cast<size_t>(p)]);
        }
    };
    // An absent player has i = -1 and lands here too, getting the top 20. Each branch keeps ten
    // lines below the player where the board has them: position 9 keeps up to 19, position 19 up
    // to 29.
    if (i <= 9) {
        keep(0, 20);
    } else if (i <= 19) {
        keep(0, 30);
    } else {
        // The two ranges cannot overlap, because i is at least 20 here and the window starts at 10
        // or later. Position 50 keeps 0 to 9 and 40 to 60, 31 lines in all.
        keep(0, 10);
        keep(i - 10, i + 11);
    }
    return cut;
}

int UiLeaderboardController::SeparatorBefore(const std::vector<Line>& board, int playerId) {
    const int m = FindPlayer(board, playerId);
    // An absent player counts as far below. A player ranked 15 gets no separator, since the rows
    // then run on from the top without a gap.
    const bool farBelow = m == -1 || board[static_cast<size_t>(m)].rank > 20;
    if (!farBelow) {
        return -1;
    }
    int previousRank = 0;
    for (size_t i = 0; i < board.size(); ++i) {
        // Ranks rise along the list, but the server's may not: one separator at most, whatever
        // comes.
        if (previousRank <= 10 && board[i].rank > 10) {
            return static_cast<int>(i);
        }
        previousRank = board[i].rank;
    }
    return -1;
}

int UiLeaderboardController::PlayerId() {
    const LoginInfo* login = LoginInfo::getInstance();
    return login ? login->GetPlayerID() : 0;
}

int UiLeaderboardController::Progress(LeagueBoard league) {
    const MultiplayerData* data = MultiplayerData::Instance();
    if (!data) {
        return 0;
    }
    switch (league) {
    case LeagueBoard::Common:
        return data->leaderboardProgressCommon;
    case LeagueBoard::Special:
        return data->leaderboardProgressSpecial;
    case LeagueBoard::Legendary:
        return data->leaderboardProgressLegendary;
    }
    // Reached only by a value outside the enum; 0 means no movement, so neither rank mark is
    // shown.
    return 0;
}

// Dropping the handle keeps a later Clear from stopping a routine that is already gone.
void UiLeaderboardController::OnDisable() {
    // Routines die with the object; a cached draw waiting then is gone, its rows not drawn.
    cachedDraw = {};
}

// The new token makes answers still on their way fail the comparison in Answer. Rows already drawn
// stay, and a cached draw still waiting finds its cache empty and draws nothing.
void UiLeaderboardController::ClearData() {
    for (auto& cache : caches) {
        cache.reset();
    }
    ++token;
}

// Stops a waiting cached draw as well, which would otherwise add its rows to those of the next
// load. The token, the row counter and the caches are left to the callers.
void UiLeaderboardController::Clear() {
    isLoaded = false;
    if (cachedDraw) {
        StopCoroutine(cachedDraw);
        cachedDraw = {};
    }
    for (engine::Ref<UiLeaderboardLine>& line : lines) {
        if (UiLeaderboardLine* row = line.Get()) {
            engine::Object::Destroy(row->gameObject);
        }
    }
    lines.clear();
    if (engine::GameObject* separator = separatorObject.Get()) {
        engine::Object::Destroy(separator);
    }
    separatorObject = nullptr;
}

void UiLeaderboardController::Load(LeagueBoard league) {
    Clear();
    shownLeague = league;
    // Taken even when the cache is used: if Special was requested with token 5 and Common is then
    // drawn from its cache under token 6, the Special answer no longer matches and is dropped.
    const unsigned mine = ++token;
    rows = 0;
    SetShown(loading.Get(), true);
    isLoaded = false;
    const std::optional<std::vector<Line>>& cache = caches[static_cast<size_t>(league)];
    // An empty cached board does not count as a hit, so that league is requested again.
    if (cache && !cache->empty()) {
        cachedDraw = StartCoroutine(IE_DrawCached(league));
        return;
    }
    Request(league, mine);
}

engine::Routine UiLeaderboardController::IE_DrawCached(LeagueBoard league) {
    co_await engine::WaitForSeconds(CACHE_DELAY);
    // The routine is past its wait, so the handle is released before drawing and Clear will not
    // try to stop it.
    cachedDraw = {};
    // The cache is looked up after the wait because ClearData may have emptied it in the meantime.
    const std::optional<std::vector<Line>>& cache = caches[static_cast<size_t>(league)];
    if (cache) {
        Populate(league, *cache);
    }
}

void UiLeaderboardController::Request(LeagueBoard league, unsigned requestToken) {
    const engine::Ref<UiLeaderboardController> self(this);
    Operations::BoardCallback answer = [self, league,
                                        requestToken](const std::optional<Operations::OperationError>& error,
                                                      const std::optional<std::vector<Line>>& board) {
        UiLeaderboardController* list = self.Get();
        if (!list) {
            return;
        }
        // An error is passed on as no board, whatever came with it, so Answer has one failure case
        // to handle.
        list->Answer(league, requestToken, error ? std::nullopt : board);
    };
    Operations& operations = Operations::GetInstance();
    switch (league) {
    case LeagueBoard::Common:
        operations.GetCommonLeaderboard2(false, std::move(answer));
        break;
    case LeagueBoard::Special:
        operations.GetSpecialLeaderboard2(false, std::move(answer));
        break;
    case LeagueBoard::Legendary:
        operations.GetLegendaryLeaderboard2(false, std::move(answer));
        break;
    }
}

void UiLeaderboardController::Answer(LeagueBoard league, unsigned requestToken,
                                     const std::optional<std::vector<Line>>& board) {
    // Compared before the board is looked at, so a stale failure is dropped in the same way as a
    // stale success.
    if (requestToken != token) {
        engine::Log::Info("UiLeaderboardController: a late {} board answer is dropped",
                          kLeagueNames[static_cast<int>(league)]);
        return;
    }
    if (!board) {
        // The loading mark stays and nothing is retried; the tier strip keeps waiting.
        return;
    }
    ShowFreshBoard(league, *board);
}

void UiLeaderboardController::ShowFreshBoard(LeagueBoard league, const std::vector<Line>& board) {
    Clear();
    rows = 0;
    CutResult cut = CutData(board, PlayerId());
    myRank = cut.myRank;
    // The cut lines are cached, not the full board, so a cached redraw gives the same selection of
    // rows without cutting again.
    caches[static_cast<size_t>(league)] = cut.lines;
    Populate(league, cut.lines);
}

void UiLeaderboardController::Populate(LeagueBoard league, const std::vector<Line>& board) {
    const int playerId = PlayerId();
    const int m = FindPlayer(board, playerId);
    // Recomputed for fresh and cached lines alike, since the cached path never passes through
    // CutData.
    myRank = m >= 0 ? board[static_cast<size_t>(m)].rank : 0;
    const int separatorAt = SeparatorBefore(board, playerId);
    const int progress = Progress(league);
    for (size_t i = 0; i < board.size(); ++i) {
        // The separator is created just before the line at that position, so it follows the rows
        // above it. It does not advance the row counter and leaves the striping unchanged.
        if (static_cast<int>(i) == separatorAt && !leaderboardSeparatorPrefab.empty()) {
            engine::GameObject* parent = content.Get();
            engine::GameObject* separator = engine::Object::Instantiate(
                leaderboardSeparatorPrefab.name, parent ? parent->transform : transform);
            if (separator) {
                separator->transform->SetLocalScale({1.0f, 1.0f, 1.0f});
                separatorObject = separator;
            }
        }
        const bool isMe = static_cast<int>(i) == m;
        CreateLeaderboardLine(board[i], isMe, isMe ? progress : 0);
        ++rows;
    }
    SizeContent();
    SetShown(loading.Get(), false);
    isLoaded = true;
}

void UiLeaderboardController::CreateLeaderboardLine(const Line& line, bool isMe, int progress) {
    engine::GameObject* parent = content.Get();
    engine::GameObject* go =
        engine::Object::Instantiate(uiLeaderboardLinePrefab.name, parent ? parent->transform : transform);
    UiLeaderboardLine* row = go ? go->GetComponent<UiLeaderboardLine>() : nullptr;
    // A failed row is destroyed and never enters lines, so SizeContent reserves no height for it.
    if (!row) {
        engine::Log::Error("UiLeaderboardController: the template \"{}\" made no UiLeaderboardLine",
                           uiLeaderboardLinePrefab.name);
        if (go) {
            engine::Object::Destroy(go);
        }
        return;
    }
    go->transform->SetLocalScale({1.0f, 1.0f, 1.0f});
    SetLeaderboardLine(*row, line, isMe, progress);
    lines.emplace_back(row);
    // Populate raises rows after this call, so the first row has 0 and no background, the second
    // has 1 and shows it, and so on alternately.
    SetShown(row->background.Get(), rows % 2 == 1);
    if (isMe) {
        if (UiScrollRectSnap* snap = scrollRectSnap.Get()) {
            snap->LerpTo(go->transform);
        }
    }
}

void UiLeaderboardController::SetLeaderboardLine(UiLeaderboardLine& row, const Line& line, bool isMe,
                                                 int progress) const {
    SetText(row.rank.Get(), std::to_string(line.rank) + ".");
    // Nicknames come from other players: shown as typed, never as markup.
    if (engine::ui::Text* name = row.name.Get()) {
        name->richText = false;
    }
    SetText(row.name.Get(), line.player.nickname);
    SetText(row.cupsText.Get(), Functions::GetNumberFormat(line.score));
    const engine::Color white{1.0f, 1.0f, 1.0f, 1.0f};
    const engine::Color& color = isMe ? row.colorMyName : white;
    SetTextColor(row.rank.Get(), color);
    SetTextColor(row.name.Get(), color);
    SetTextColor(row.cupsText.Get(), color);
    // The movement is shown on the own row only: 3 shows the positive mark with "+3", -2 the
    // negative mark with "-2", and 0 hides both.
    const int move = isMe ? progress : 0;
    SetShown(row.rankMovePositive.Get(), move > 0);
    SetShown(row.rankMoveNegative.Get(), move < 0);
    if (move > 0) {
        SetText(row.rankMovePositiveValue.Get(), "+" + std::to_string(move));
    } else if (move < 0) {
        SetText(row.rankMoveNegativeValue.Get(), std::to_string(move));
    }
    if (engine::ui::Image* car = row.carImage.Get()) {
        car->sprite = CarPicture(line.carIndex, line.skinIndex);
    }
    SetCrown(row, line.player.id_player);
}

void UiLeaderboardController::SetCrown(UiLeaderboardLine& row, int playerId) const {
    engine::ui::Image* crown = row.crownSprite.Get();
    if (!crown) {
        return;
    }
    // Hidden first, so every early exit below leaves the row without a crown.
    crown->gameObject->SetActive(false);
    const MultiplayerData* data = MultiplayerData::Instance();
    if (!data || !data->playersWithCrown) {
        return;
    }
    for (const MultiplayerData::PlayerWithCrown& entry : *data->playersWithCrown) {
        // Crown types 1 to 3 map to pictures 0 to 2. An entry with another type is passed over and
        // the search goes on; the first valid one ends it, even when the row has no picture for
        // it.
        if (entry.playerID == playerId && entry.crownType >= 1 && entry.crownType <= 3) {
            const size_t picture = static_cast<size_t>(entry.crownType - 1);
            if (picture < row.crowns.size()) {
                crown->sprite = row.crowns[picture];
                crown->gameObject->SetActive(true);
            }
            return;
        }
    }
}

void UiLeaderboardController::SizeContent() {
    // The grid has no size fitter: the content grows with its rows so the view scrolls them all.
    engine::GameObject* parent = content.Get();
    auto* rect = parent ? parent->GetComponent<engine::ui::RectTransform>() : nullptr;
    if (!rect) {
        return;
    }
    // Must run after the rows are made. With 31 rows and a separator the height is 32 times 63, or
    // 2016.
    const int count = static_cast<int>(lines.size()) + (separatorObject ? 1 : 0);
    rect->sizeDelta.y = ROW_HEIGHT * static_cast<float>(count);
}

void UiLeaderboardController::Update() {
    engine::ui::RectTransform* area = viewport.Get();
    if (shouldSetGrid) {
        engine::ui::GridLayoutGroup* grid = contentGrid.Get();
        // The width may still be zero in early frames, so this is retried each frame until the
        // viewport has one, then done once.
        if (area && grid && area->rect().width > 0.0f) {
            grid->cellSize = {area->rect().width, ROW_HEIGHT};
            shouldSetGrid = false;
        }
    }
    ScrollToFocusedLine();
}

// A pad stepping the focus along the lines brings the focused one into view; the ease to the own
// line gives way once the player moves the focus onto a line.
void UiLeaderboardController::ScrollToFocusedLine() {
    engine::GameObject* selected = Controller::selectedObject();
    engine::GameObject* list = content.Get();
    const engine::ui::RectTransform* area = viewport.Get();
    // Only direct children of the content count as lines. Leaving them forgets the last line, so
    // coming back to the same one counts as a new focus and stops the ease again.
    if (!selected || !list || !area || selected->transform->parent() != list->transform) {
        focusedLine = nullptr;
        return;
    }
    auto* listRect = list->GetComponent<engine::ui::RectTransform>();
    const auto* lineRect = selected->GetComponent<engine::ui::RectTransform>();
    if (!listRect || !lineRect) {
        return;
    }
    if (focusedLine.Get() != selected) {
        focusedLine = selected;
        if (UiScrollRectSnap* snap = scrollRectSnap.Get()) {
            snap->Stop();
        }
    }
    // Runs every frame while a line has the focus, not only when the focus moves.
    ScrollIntoViewVertically(*area, *listRect, *lineRect);
}

} // namespace quillory
