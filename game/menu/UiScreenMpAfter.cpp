/*
 * Runs the results of a local team match, from paying out what was collected to handing the
 * players back to the lobby. The first activation fills both team panels, counts the win, adds the
 * rewards to the record and starts a chain of coroutines: IE_After counts the rewards up if there
 * are any, IE_After2 reveals photo, percentages and headline, and OpenFlexPhase gives input to the
 * players. Later activations skip the chain and show its end state. The seat table links player
 * ids to the four cars for all flex input, and the leaving flag lets only one exit start.
 */
#include "game/menu/UiScreenMpAfter.h"

#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/PlayerInput.h"
#include "engine/platform/LinkOpener.h"
#include "engine/render/Texture.h"
#include "engine/text/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/menu/UiLooseEmoji.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiMpAfterTeamContainer.h"
#include "game/modes/LocalPlayer.h"
#include "game/online/AdsController.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/Counters.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LocalMultiplayerSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/RateAppManager.h"
#include "game/ui/UiCanvasGroupFader.h"
#include "game/ui/UiLoader.h"
#include "game/ui/UiMainBar.h"
#include "game/utility/Functions.h"
#include "game/utility/LinkSettings.h"
#include "game/utility/TextureTiling.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quillory {

// Registers the class by name with the engine, which Describe then supplies with fields and
// methods.
ENGINE_COMPONENT(UiScreenMpAfter);

// Ties the authored names to members. The strings are separate from the C++ names, so a member can
// be renamed here freely as long as its string stays the same.
void UiScreenMpAfter::Describe(engine::FieldList<UiScreenMpAfter>& f) {
    f.Base<UiScreen>();
    f.Field("uiMainBar", &UiScreenMpAfter::uiMainBar)
        .Field("after1", &UiScreenMpAfter::after1)
        .Field("inGameCoins", &UiScreenMpAfter::inGameCoins)
        .Field("inGameBlueprints", &UiScreenMpAfter::inGameBlueprints)
        .Field("infoCoinsText", &UiScreenMpAfter::infoCoinsText)
        .Field("infoBlueprintsText", &UiScreenMpAfter::infoBlueprintsText)
        .Field("animatorInGameCoins", &UiScreenMpAfter::animatorInGameCoins)
        .Field("animatorInGameBlueprints", &UiScreenMpAfter::animatorInGameBlueprints)
        .Field("after1ButtonsCanvas", &UiScreenMpAfter::after1ButtonsCanvas)
        .Field("buttonDoubleRewards", &UiScreenMpAfter::buttonDoubleRewards)
        .Field("noThanksButton", &UiScreenMpAfter::noThanksButton)
        .Field("after2", &UiScreenMpAfter::after2)
        .Field("teamContainer1", &UiScreenMpAfter::teamContainer1)
        .Field("teamContainer2", &UiScreenMpAfter::teamContainer2)
        .Field("headlineWinner", &UiScreenMpAfter::headlineWinner)
        .Field("headlineLoser", &UiScreenMpAfter::headlineLoser)
        .Field("headlineDraw", &UiScreenMpAfter::headlineDraw)
        .Field("headlineWinnerParticle", &UiScreenMpAfter::headlineWinnerParticle)
        .Field("headlineLoserParticle", &UiScreenMpAfter::headlineLoserParticle)
        .Field("headlinePlaceholderLeft", &UiScreenMpAfter::headlinePlaceholderLeft)
        .Field("headlinePlaceholderRight", &UiScreenMpAfter::headlinePlaceholderRight)
        .Field("snapshotImage", &UiScreenMpAfter::snapshotImage)
        .Field("snapshotFlash", &UiScreenMpAfter::snapshotFlash)
        .Field("rideText", &UiScreenMpAfter::rideText)
        .Field("peopleOnline", &UiScreenMpAfter::peopleOnline)
        .Field("shareText", &UiScreenMpAfter::shareText)
        .Field("shareButton", &UiScreenMpAfter::shareButton)
        .Field("nextButton", &UiScreenMpAfter::nextButton)
        .Field("buttonsFader", &UiScreenMpAfter::buttonsFader)
        .Field("thanksScreen", &UiScreenMpAfter::thanksScreen)
        .Field("steamButton", &UiScreenMpAfter::steamButton);
    // The name OnTouchFlex is bound to OnTouchFlexButton, the variant that takes text and parses
    // it, and not to the C++ method called OnTouchFlex, which takes a number.
    f.Method("ExecuteButtonNoThanks", &UiScreenMpAfter::ExecuteButtonNoThanks)
        .Method("ExecuteButtonDoubleRewards", &UiScreenMpAfter::ExecuteButtonDoubleRewards)
        .Method("ExecuteButtonShare", &UiScreenMpAfter::ExecuteButtonShare)
        .Method("ExecuteNextButton", &UiScreenMpAfter::ExecuteNextButton)
        .Method("OnTouchFlex", &UiScreenMpAfter::OnTouchFlexButton)
        .Method("DoubleReward", &UiScreenMpAfter::DoubleReward)
        .Method("VideoFailed", &UiScreenMpAfter::VideoFailed)
        .Method("CreateSnapshot", &UiScreenMpAfter::CreateSnapshot)
        .Method("ShowThanksScreen", &UiScreenMpAfter::ShowThanksScreen)
        .Method("ExecuteThanksMenuButton", &UiScreenMpAfter::ExecuteThanksMenuButton)
        .Method("ExecuteThanksSteamButton", &UiScreenMpAfter::ExecuteThanksSteamButton)
        .Method("ExecuteDiscordButton", &UiScreenMpAfter::ExecuteDiscordButton)
        .Method("OnInstagramClicked", &UiScreenMpAfter::OnInstagramClicked)
        .Method("OnTwitterClicked", &UiScreenMpAfter::OnTwitterClicked);
}

namespace {

// OpenFlexPhase switches each player's input to this map, and HandInputToMenu later switches it to
// the blocked one.
constexpr const char* AFTERSCREEN_MAP = "AfterscreenFlex";
constexpr const char* BLOCKED_MAP = "Blocked";

void Click() {
    MusicManager::OneShot(MusicManager::SoundType::Click);
}

void SetActive(engine::GameObject* go, bool active) {
    if (go) {
        go->SetActive(active);
    }
}

// The term is cleared before the literal text goes in, so a label authored with a term does not
// keep it beside the new text. A null label is accepted, which lets callers pass optional
// references straight through.
void SetText(engine::ui::Text* label, std::string value) {
    if (label) {
        label->term.clear();
        label->text = std::move(value);
    }
}

// "{0}" in a format replaced by the value; a format without it shows the value alone.
std::string WithArgument(std::string format, const std::string& value) {
    // Only the first placeholder is replaced, and 3 is the length of "{0}". The format "{0}%" with
    // the value 42 becomes "42%".
    if (const size_t at = format.find("{0}"); at != std::string::npos) {
        return format.replace(at, 3, value);
    }
    return value;
}

std::string Plus(int value) {
    return "+" + std::to_string(value);
}

void SetMenuInputs(bool allow) {
    if (UiManagerMenu* menu = UiManagerMenu::Instance()) {
        menu->SetAllowInputs(allow);
    }
}

// Switches the shared controller's own input. The results turn it off while each player's input is
// live and on again when the menu takes over, so the two do not act on the same press.
void SetSinglePlayerInput(bool active) {
    if (Controller* controller = Controller::Instance()) {
        controller->SetPlayerInputActive(active);
    }
}

// The picture of the car, or of its skin: a car outside the table or a skin outside its car's
// keeps the car's own look, and no picture at all leaves the image as authored.
std::string CarPicture(int carIndex, int skinIndex) {
    // An empty result means "leave the picture alone", and ScreenActivation tests for it before it
    // assigns a sprite.
    GameSettings* hub = GameSettings::Instance();
    const CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    if (!cars || !cars->IsCarIndex(carIndex)) {
        engine::Log::Warning("UiScreenMpAfter: car {} is not in the car table; the card keeps its picture",
                             carIndex);
        return {};
    }
    const CarSettings& car = cars->carSettings[static_cast<size_t>(carIndex)];
    // The lower bound is checked too, because a negative skin index cast to size_t would turn into
    // a huge position in the list.
    if (skinIndex >= 0 && skinIndex < static_cast<int>(car.skinSettings.size())) {
        return car.skinSettings[static_cast<size_t>(skinIndex)].uiSprite;
    }
    return car.uiSprite;
}

// The pointer to member selects the address, and the settings are loaded on each call. A load
// error is logged and nothing opens.
void OpenPage(std::string LinkSettings::*address) {
    engine::Result<LinkSettings> links = LinkSettings::Load();
    if (!links) {
        engine::Log::Error("UiScreenMpAfter: {}", links.error());
        return;
    }
    engine::LinkOpener::OpenUrl(links.value().*address);
}

// The headline takes the placeholder's place. Interface elements are placed by their rectangles,
// which the layout has not yet turned into positions on the frame the screen fills itself.
void PlaceAt(engine::GameObject* headline, engine::Transform* placeholder) {
    if (!headline || !placeholder) {
        return;
    }
    auto* moved = headline->GetComponent<engine::ui::RectTransform>();
    const auto* spot = placeholder->gameObject->GetComponent<engine::ui::RectTransform>();
    // Anchors and anchored positions are measured within the parent's rectangle, so copying them
    // is only right when both objects have the same parent. Otherwise the position itself is
    // copied below.
    if (moved && spot && headline->transform->parent() == placeholder->parent()) {
        moved->anchorMin = spot->anchorMin;
        moved->anchorMax = spot->anchorMax;
        moved->anchoredPosition = spot->anchoredPosition;
        return;
    }
    headline->transform->SetPosition(placeholder->position());
}

// Gives the first holder that really has a texture, or null. Callers may therefore use the texture
// of a non-null result without another check, as ExecuteButtonShare does.
PermanentTexture* SnapshotHolder() {
    for (PermanentTexture* holder : engine::Object::FindObjectsOfType<PermanentTexture>()) {
        if (holder->texture) {
            return holder;
        }
    }
    return nullptr;
}

} // namespace

// The handler captures this, so the subscription must not outlive the enabled state; OnDisable
// removes it by the stored id.
void UiScreenMpAfter::OnEnable() {
    afterscreenSubscription = LocalPlayer::OnAfterscreenMessage.Add(
        [this](LocalPlayer& player, LocalPlayer::AfterscreenMessage message) {
            // The player is known here, so OnGamepadFlex finds the car by player index and the
            // touch number -1 is never read. Any message other than Flex counts as a wish to go
            // on.
            if (message == LocalPlayer::AfterscreenMessage::Flex) {
                OnGamepadFlex(&player, -1);
            } else {
                ExecuteNextButton();
            }
        });
}

void UiScreenMpAfter::OnDisable() {
    LocalPlayer::OnAfterscreenMessage.Remove(afterscreenSubscription);
    afterscreenSubscription = 0;
}

// Focus follows whichever panel is switched on: the no-thanks button on the rewards panel, the
// next button on the results. With both panels off, as on the thanks screen, the selection is left
// untouched.
void UiScreenMpAfter::SelectFocusOnScreen() {
    const engine::GameObject* first = after1.Get();
    const engine::GameObject* second = after2.Get();
    if (first && first->activeSelf()) {
        if (engine::ui::Button* button = noThanksButton.Get()) {
            Controller::SetSelectedObject(button->gameObject);
        }
    } else if (second && second->activeSelf()) {
        if (engine::ui::Button* button = nextButton.Get()) {
            Controller::SetSelectedObject(button->gameObject);
        }
    }
}

// Each limit is the lowest percentage of its band, and the tests must run from high to low because
// the first match wins. For example 74 fails the tests for 90 and 75 and gets message 3, while 75
// gets message 2.
const char* UiScreenMpAfter::RideTerm(int yourPercent) {
    if (yourPercent >= 90) {
        return "PAINT MESSAGE 1";
    }
    if (yourPercent >= 75) {
        return "PAINT MESSAGE 2";
    }
    if (yourPercent >= 60) {
        return "PAINT MESSAGE 3";
    }
    if (yourPercent >= 45) {
        return "PAINT MESSAGE 4";
    }
    if (yourPercent >= 30) {
        return "PAINT MESSAGE 5";
    }
    if (yourPercent >= 15) {
        return "PAINT MESSAGE 6";
    }
    return "PAINT MESSAGE 7";
}

void UiScreenMpAfter::SetRideText(int yourPercent) {
    SetText(rideText.Get(), engine::Localization::GetTranslation(RideTerm(yourPercent)));
}

// The match is settled once: played games, team wins and rewards are all added below. The
// activated flag has to be set before any of that, since a second pass would count and pay the
// same match again.
void UiScreenMpAfter::ScreenActivation() {
    if (activated) {
        ShowResultAgain();
        return;
    }
    activated = true;
    GameSettings* hub = GameSettings::Instance();
    MultiplayerData* match = MultiplayerData::Instance();
    LocalMultiplayerSettings* carrier = LocalMultiplayerSettings::Instance();
    if (!match) {
        engine::Log::Error("UiScreenMpAfter: there is no MultiplayerData; the results show an empty match");
    }
    if (hub) {
        hub->data.mpPlayedGamesCount = SaturatingAdd(hub->data.mpPlayedGamesCount, 1);
    }

    hidingAfter1Buttons = false;
    coinRewardingAnimationFinished = false;
    blueprintRewardingAnimationFinisher = false;
    leaving = false;
    // The next and share controls stay hidden until OpenFlexPhase shows them at the end of the
    // sequence.
    if (UiCanvasGroupFader* fader = buttonsFader.Get()) {
        fader->Hide(true);
    }
    if (UiMainBar* bar = uiMainBar.Get()) {
        bar->SetVisual();
        bar->SetVisibility(true);
    }
    SetText(peopleOnline.Get(), Functions::GetNumberFormat(match ? match->onlinePlayerCount() : 0));

    // Brings both panels to a blank state before the players are seated: particles, lights and
    // emoji off, the cup animator stopped.
    for (UiMpAfterTeamContainer* panel : {teamContainer1.Get(), teamContainer2.Get()}) {
        if (!panel) {
            continue;
        }
        if (engine::ui::Text* cup = panel->cupText.Get()) {
            SetText(cup, "0");
            cup->color = engine::Color::white;
        }
        SetActive(panel->winnersCupParticle.Get(), false);
        SetActive(panel->losersCupParticle.Get(), false);
        if (engine::Animator* cup = panel->cupAnimator.Get()) {
            cup->enabled = false;
        }
        for (engine::GameObject* light : {panel->carImage1Light1.Get(), panel->carImage1Light2.Get(),
                                          panel->carImage2Light1.Get(), panel->carImage2Light2.Get()}) {
            SetActive(light, false);
        }
        // The parent of each car picture is the car's whole slot. All slots go off here, and only
        // a seated player's slot is switched on again further down, so its active state later
        // tells whether a team has a second car.
        for (engine::ui::Image* car : {panel->carImage1.Get(), panel->carImage2.Get()}) {
            if (car && car->transform->parent()) {
                car->transform->parent()->gameObject->SetActive(false);
            }
        }
        for (UiLooseEmoji* emoji : {panel->looseEmo1.Get(), panel->looseEmo2.Get()}) {
            if (emoji) {
                emoji->Stop();
            }
        }
    }

    // The index is the car and the value the id of the player who owns it; -1 marks a free car.
    // CarOfPlayer searches this table for every player-driven flex.
    seatPlayers = {-1, -1, -1, -1};
    if (match) {
        for (const MultiplayerData::PlayerInfo& record : match->players) {
            // An id of -1 marks an unused record, which takes no seat and is not counted.
            if (record.playerID == -1) {
                continue;
            }
            // Counted before the seat check, so a third player of a team still raises the number,
            // and FlexKeys then no longer takes its two-player column.
            ++playerCount;
            // Team 1 goes to the first panel and every other team number to the second.
            const bool color = record.team == 1;
            UiMpAfterTeamContainer* panel = color ? teamContainer1.Get() : teamContainer2.Get();
            const int first = color ? COLOR_CAR_1 : GRAY_CAR_1;
            // A third record of one team has no car to fill: the team's second car keeps its first.
            if (seatPlayers[static_cast<size_t>(first + 1)] != -1) {
                engine::Log::Warning("UiScreenMpAfter: player {} is a third player of team {}; it has no car",
                                     record.playerID, record.team);
                continue;
            }
            // Cars fill in record order. If players 0 and 2 are in team 1 and player 1 is in team
            // 2, player 0 gets COLOR_CAR_1, player 2 the car after it and player 1 gets
            // GRAY_CAR_1.
            const int car = seatPlayers[static_cast<size_t>(first)] == -1 ? first : first + 1;
            seatPlayers[static_cast<size_t>(car)] = record.playerID;
            if (!panel) {
                continue;
            }
            const bool carOne = car == first;
            engine::ui::Image* picture = carOne ? panel->carImage1.Get() : panel->carImage2.Get();
            if (picture) {
                if (picture->transform->parent()) {
                    picture->transform->parent()->gameObject->SetActive(true);
                }
                if (std::string sprite = CarPicture(record.carIndex, record.skinIndex); !sprite.empty()) {
                    picture->sprite = std::move(sprite);
                }
            }
            if (engine::ui::Text* nick = carOne ? panel->nick1.Get() : panel->nick2.Get()) {
                // Ids start at 0 while players see numbers from 1, so id 0 reads "P1".
                SetText(nick, "P" + std::to_string(record.playerID + 1));
                nick->color = record.color;
            }
            SetActive(carOne ? panel->disconnect1.Get() : panel->disconnect2.Get(), record.disconnected);
            if (engine::ui::Image* crown = carOne ? panel->crownImage1.Get() : panel->crownImage2.Get()) {
                crown->gameObject->SetActive(false);
            }
        }
    }

    // A team of one shows its car in the middle of its panel; a pair stands mirrored about it.
    for (UiMpAfterTeamContainer* panel : {teamContainer1.Get(), teamContainer2.Get()}) {
        engine::ui::Image* first = panel ? panel->carImage1.Get() : nullptr;
        engine::ui::Image* second = panel ? panel->carImage2.Get() : nullptr;
        engine::Transform* slot1 = first ? first->transform->parent() : nullptr;
        engine::Transform* slot2 = second ? second->transform->parent() : nullptr;
        auto* rect1 = slot1 ? slot1->gameObject->GetComponent<engine::ui::RectTransform>() : nullptr;
        auto* rect2 = slot2 ? slot2->gameObject->GetComponent<engine::ui::RectTransform>() : nullptr;
        if (rect1 && rect2) {
            // The second slot is on only if a second player was seated above, so this has to run
            // after the seating loop. With the second car at x = 120 the first goes to -120; alone
            // it goes to 0.
            const bool pair = slot2->gameObject->activeSelf();
            rect1->anchoredPosition.x = pair ? -rect2->anchoredPosition.x : 0.0f;
        }
    }

    // The cast drops the fraction, so 62.9 becomes 62. The ride text, the win counters, the
    // headline and the counting labels all read these two whole numbers. Without match data both
    // stay 0.
    percentLocal = match ? static_cast<int>(match->Team1Percent()) : 0;
    percentRemote = match ? static_cast<int>(match->Team2Percent()) : 0;
    SetRideText(percentLocal);

    const BuildPreferences* profile = BuildPreferences::Instance();
    // A missing profile counts the same as one that turns photo sharing off.
    if (!profile || !profile->showSharePhoto) {
        if (engine::ui::Text* label = shareText.Get()) {
            label->gameObject->SetActive(false);
        }
        if (engine::ui::Button* button = shareButton.Get()) {
            button->enabled = false;
        }
    }

    // The percentages start at zero because IE_After2 counts them up later; a team at 0 percent
    // gets no count and keeps this text.
    for (UiMpAfterTeamContainer* panel : {teamContainer1.Get(), teamContainer2.Get()}) {
        if (panel) {
            SetText(panel->paintText.Get(), "0%");
        }
    }
    SetActive(headlineWinner.Get(), false);
    SetActive(headlineLoser.Get(), false);
    SetActive(headlineDraw.Get(), false);

    // The counters go up before the wins labels are filled below, so the numbers shown already
    // include this match.
    if (carrier) {
        carrier->IncreaseGamesPlayed();
    }
    // wonColor and wonGray are kept for Flex, which lets the winners flash their lights and gives
    // the others an emoji. At exactly 50 percent neither is set.
    if (percentLocal > 50) {
        wonColor = true;
        if (carrier) {
            carrier->IncreaseColorWins();
        }
    } else if (percentRemote > 50) {
        wonGray = true;
        if (carrier) {
            carrier->IncreaseGrayWins();
        }
    }
    const std::string wins = engine::Localization::GetTranslation("WINS");
    if (UiMpAfterTeamContainer* panel = teamContainer1.Get()) {
        SetText(panel->winsText.Get(),
                WithArgument(wins, std::to_string(carrier ? carrier->ColorTeamWins() : 0)));
    }
    if (UiMpAfterTeamContainer* panel = teamContainer2.Get()) {
        SetText(panel->winsText.Get(),
                WithArgument(wins, std::to_string(carrier ? carrier->GrayTeamWins() : 0)));
    }

    const bool colorLeads = percentLocal > 50;
    // The headlines are moved while still hidden; IE_After2 switches them on later. The winner's
    // text takes the left placeholder when team 1 leads, and the loser's takes the other side.
    PlaceAt(headlineWinner.Get(),
            colorLeads ? headlinePlaceholderLeft.Get() : headlinePlaceholderRight.Get());
    PlaceAt(headlineLoser.Get(), colorLeads ? headlinePlaceholderRight.Get() : headlinePlaceholderLeft.Get());
    if (colorLeads) {
        RateAppManager::WonMultiplayerGame();
    }

    if (engine::ui::Button* button = buttonDoubleRewards.Get()) {
        button->interactable = false;
    }
    // The bar is refreshed before the rewards enter the record. IE_After refreshes it again once
    // the rewards have been counted up, which is when the new totals should be seen.
    if (UiMainBar* bar = uiMainBar.Get()) {
        bar->UpdateCoins(false, true);
        bar->UpdateBlueprints(false, true);
    }
    const int coins = match ? match->coinsCollected : 0;
    const int blueprints = match ? match->blueprintsCollected : 0;
    if (hub) {
        // Straight into the record: the top bar keeps the old totals until the panel closes.
        hub->data.coins = SaturatingAdd(hub->data.coins, coins);
        hub->data.blueprints = SaturatingAdd(hub->data.blueprints, blueprints);
    }
    // Kept as a member because ScreenDeactivation uses it to decide whether the record still has
    // to be saved. A match with nothing collected skips the rewards panel and goes straight to the
    // results.
    rewarded = blueprints > 0 || coins > 0;
    if (rewarded) {
        StartCoroutine("IE_After", IE_After());
    } else {
        StartCoroutine("IE_After2", IE_After2());
    }
}

// Drives the rewards panel from the count to its fade-out and then starts IE_After2. HideAfter1
// does not close the panel itself; it only sets the flag and the delay that this loop works
// through.
engine::Routine UiScreenMpAfter::IE_After() {
    SetActive(after1.Get(), true);
    SetActive(after2.Get(), false);
    SetActive(inGameCoins.Get(), true);
    SetActive(inGameBlueprints.Get(), true);
    const MultiplayerData* match = MultiplayerData::Instance();
    const int coins = match ? match->coinsCollected : 0;
    const int blueprints = match ? match->blueprintsCollected : 0;
    // The blueprint count runs beside the coin count, while this routine waits for the coins
    // alone. Each count waits for the other's finish flag, so the coin routine cannot return
    // before both are done.
    StartCoroutine(IE_UpdateBlueprints(blueprints));
    co_await IE_UpdateCoins(coins);
    while (true) {
        co_await engine::WaitForEndOfFrame{};
        if (!hidingAfter1Buttons) {
            continue;
        }
        // First phase after HideAfter1: the delay runs down, and on the frame it reaches zero the
        // top bar is refreshed from the record. The continue keeps the fade from starting on that
        // same frame.
        if (hidingAfter1ButtonsDelay > 0.0f) {
            hidingAfter1ButtonsDelay -= engine::Time::deltaTime;
            if (hidingAfter1ButtonsDelay <= 0.0f) {
                if (UiMainBar* bar = uiMainBar.Get()) {
                    bar->UpdateCoins(true, true);
                    bar->UpdateBlueprints(true, true);
                }
            }
            continue;
        }
        engine::ui::CanvasGroup* buttons = after1ButtonsCanvas.Get();
        if (buttons) {
            // Second phase: at 2 per second a fully opaque group is gone after half a second.
            // Without a canvas group the loop ends at once instead of waiting for an alpha that
            // never falls.
            buttons->alpha -= 2.0f * engine::Time::deltaTime;
        }
        if (!buttons || buttons->alpha <= 0.0f) {
            break;
        }
    }
    hidingAfter1Buttons = false;
    co_await engine::WaitForSeconds(0.6f);
    // The rewards were added to the record in ScreenActivation but are written here. The saved
    // flag tells ScreenDeactivation that it need not write them again.
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->SaveAll();
        saved = true;
    }
    StartCoroutine("IE_After2", IE_After2());
}

// Counts the coin label up in 15 steps, one per frame, then waits for the blueprints, holds the
// total for a second and starts closing the panel.
engine::Routine UiScreenMpAfter::IE_UpdateCoins(int amount) {
    MusicManager* music = MusicManager::Instance();
    if (amount > 0) {
        if (music) {
            music->PlaySound(MusicManager::SoundType::CoinsLoop, true);
        }
        co_await engine::WaitForSeconds(0.1f);
    }
    // With 30 coins the step is 2: the label shows +2, +4 and so on up to +28, and the fifteenth
    // step reaches 30 and leaves the loop. With 0 coins the first comparison already ends it.
    const float step = static_cast<float>(amount) / 15.0f;
    float value = 0.0f;
    while (true) {
        value += step;
        if (value >= static_cast<float>(amount)) {
            break;
        }
        SetText(infoCoinsText.Get(), Plus(static_cast<int>(value)));
        co_await engine::NextFrame{};
    }
    coinRewardingAnimationFinished = true;
    // The exact amount is written after the loop, so rounding in the float steps never shows in
    // the final number.
    SetText(infoCoinsText.Get(), Plus(amount));
    // The coin loop sound keeps running until the blueprints are finished too, and is stopped only
    // afterwards.
    while (!blueprintRewardingAnimationFinisher) {
        co_await engine::NextFrame{};
        SetText(infoCoinsText.Get(), Plus(amount));
    }
    // The manager is looked up again because several frames have passed since the first lookup.
    if ((music = MusicManager::Instance())) {
        music->StopSound();
    }
    co_await engine::WaitForSeconds(1.0f);
    HideAfter1();
}

// Works like the coin count but in three steps, and runs beside it. IE_After does not wait for
// this routine; only its finish flag matters to the coins.
engine::Routine UiScreenMpAfter::IE_UpdateBlueprints(int amount) {
    if (amount > 0) {
        co_await engine::WaitForSeconds(0.1f);
    }
    const float step = static_cast<float>(amount) / 3.0f;
    float value = 0.0f;
    int shown = 0;
    while (true) {
        value += step;
        // The cap keeps the last step from showing more than was collected. With 6 blueprints the
        // values are 2, 4 and 6.
        const int whole = static_cast<int>(std::min(value, static_cast<float>(amount)));
        // A single sound marks each rise, but only once the coin count is over, because until then
        // the coin loop may be playing. With no coins the coin routine raises its flag at once, so
        // the blueprints are heard.
        if (whole > shown && coinRewardingAnimationFinished) {
            MusicManager::OneShot(MusicManager::SoundType::CoinsLoop);
        }
        shown = std::max(shown, whole);
        if (value >= static_cast<float>(amount)) {
            break;
        }
        SetText(infoBlueprintsText.Get(), Plus(whole));
        co_await engine::NextFrame{};
    }
    blueprintRewardingAnimationFinisher = true;
    SetText(infoBlueprintsText.Get(), Plus(amount));
    // Mirrors the coin routine's wait. It cannot deadlock, since each routine raises its own flag
    // before it waits for the other's.
    while (!coinRewardingAnimationFinished) {
        co_await engine::NextFrame{};
    }
    co_await engine::WaitForSeconds(1.0f);
}

// Begins the close of the rewards panel: menu input goes off, both reward animations start, and
// IE_After gets its signal. Input stays off through the results sequence until OpenFlexPhase
// allows it again.
void UiScreenMpAfter::HideAfter1() {
    SetMenuInputs(false);
    if (engine::Animator* animator = animatorInGameBlueprints.Get()) {
        animator->SetTrigger("Start");
    }
    if (engine::Animator* animator = animatorInGameCoins.Get()) {
        animator->SetTrigger("Start");
    }
    hidingAfter1Buttons = true;
    // Gives the animations 0.6 seconds before IE_After refreshes the top bar and fades the
    // buttons.
    hidingAfter1ButtonsDelay = 0.6f;
}

void UiScreenMpAfter::ExecuteButtonNoThanks() {
    Click();
    HideAfter1();
}

// The results sequence in fixed steps: photo flash and percentages at once, the headline after one
// second, lights and emoji after two, and the players' input after three.
engine::Routine UiScreenMpAfter::IE_After2() {
    SetActive(after1.Get(), false);
    SetActive(after2.Get(), true);
    SetMenuInputs(false);
    CreateSnapshot();
    // A team at 0 percent is left out because its label already reads "0%".
    if (UiMpAfterTeamContainer* panel = teamContainer1.Get(); panel && percentLocal > 0) {
        StartCoroutine(
            IE_UpdateValue(panel->paintText.Get(), "{0}%", 0.0f, static_cast<float>(percentLocal), 0.5f));
    }
    if (UiMpAfterTeamContainer* panel = teamContainer2.Get(); panel && percentRemote > 0) {
        StartCoroutine(
            IE_UpdateValue(panel->paintText.Get(), "{0}%", 0.0f, static_cast<float>(percentRemote), 0.5f));
    }
    co_await engine::WaitForSeconds(1.0f);

    const bool draw = percentLocal == 50;
    if (draw) {
        SetActive(headlineDraw.Get(), true);
    } else {
        SetActive(headlineWinner.Get(), true);
        SetActive(headlineLoser.Get(), true);
        SetActive(headlineWinnerParticle.Get(), true);
        SetActive(headlineLoserParticle.Get(), false);
        MusicManager::OneShot(MusicManager::SoundType::MpWinner);
    }
    co_await engine::WaitForSeconds(1.0f);

    if (!draw) {
        const bool colorWon = percentLocal > 50;
        UiMpAfterTeamContainer* winners = colorWon ? teamContainer1.Get() : teamContainer2.Get();
        UiMpAfterTeamContainer* losers = colorWon ? teamContainer2.Get() : teamContainer1.Get();
        // The index of the winners' first car. It goes to the light routines so that each one
        // clears the matching flash entry when it ends.
        const int first = colorWon ? COLOR_CAR_1 : GRAY_CAR_1;
        if (winners) {
            // Both winning cars flash and honk side by side as separate coroutines; the losers'
            // emoji start on the same frame.
            StartCoroutine(IE_CarLightAnimation(winners->carImage1Light1.Get(),
                                                winners->carImage1Light2.Get(), true, first));
            StartCoroutine(IE_CarLightAnimation(winners->carImage2Light1.Get(),
                                                winners->carImage2Light2.Get(), true, first + 1));
        }
        if (losers) {
            StartCoroutine(IE_CarLooseAnimation(losers->looseEmo1.Get()));
            StartCoroutine(IE_CarLooseAnimation(losers->looseEmo2.Get()));
        }
    }
    co_await engine::WaitForSeconds(1.0f);
    OpenFlexPhase(false);
}

// Ends the sequence and opens the part where players can act. Reached from IE_After2 with a fading
// button bar, or from ShowResultAgain with the buttons shown at once.
void UiScreenMpAfter::OpenFlexPhase(bool instantButtons) {
    // A sequence that ends while the screen fades out for another one opens nothing.
    if (IsDeactivating()) {
        return;
    }
    SetMenuInputs(true);
    if (UiCanvasGroupFader* fader = buttonsFader.Get()) {
        fader->Show(instantButtons);
    }
    // The shared controller goes off before the players' own inputs come on. HandInputToMenu is
    // the exact counterpart and must undo both when the screen is left.
    SetSinglePlayerInput(false);
    for (LocalPlayer* player : engine::Object::FindObjectsOfType<LocalPlayer>()) {
        if (engine::PlayerInput* input = player->PlayerInput()) {
            input->enabled = true;
            input->SwitchCurrentActionMap(AFTERSCREEN_MAP);
        }
    }
    // The rewards panel's button that held the pad's focus is gone with its panel.
    SelectFocusOnScreen();
}

// Rebuilds the end state of the sequence from the members the first activation left behind.
// Nothing is counted, paid or animated a second time.
void UiScreenMpAfter::ShowResultAgain() {
    // The sequences died with the screen's object; what they would have ended on shows at once.
    hidingAfter1Buttons = false;
    SetActive(after1.Get(), false);
    SetActive(after2.Get(), true);
    if (UiMpAfterTeamContainer* panel = teamContainer1.Get()) {
        SetText(panel->paintText.Get(), WithArgument("{0}%", std::to_string(percentLocal)));
    }
    if (UiMpAfterTeamContainer* panel = teamContainer2.Get()) {
        SetText(panel->paintText.Get(), WithArgument("{0}%", std::to_string(percentRemote)));
    }
    const bool draw = percentLocal == 50;
    SetActive(headlineDraw.Get(), draw);
    SetActive(headlineWinner.Get(), !draw);
    SetActive(headlineLoser.Get(), !draw);
    if (engine::ui::Image* flash = snapshotFlash.Get()) {
        // A flash cut off in the middle would still cover the photo, so it is made fully
        // transparent.
        flash->color = engine::Color(1, 1, 1, 0);
    }
    if (UiMainBar* bar = uiMainBar.Get()) {
        bar->SetVisual();
        bar->SetVisibility(true);
        bar->UpdateCoins(false, false);
        bar->UpdateBlueprints(false, false);
    }
    OpenFlexPhase(true);
}

// Gives control back from the players to the menu: each player's input is blocked and disabled,
// then the shared controller is switched on.
void UiScreenMpAfter::HandInputToMenu() {
    for (LocalPlayer* player : engine::Object::FindObjectsOfType<LocalPlayer>()) {
        engine::PlayerInput* input = player->PlayerInput();
        // An input without a current action map is left as it is. For the others the map is
        // switched first and the input disabled after it.
        if (input && !input->currentActionMap().empty()) {
            input->SwitchCurrentActionMap(BLOCKED_MAP);
            input->enabled = false;
        }
    }
    SetSinglePlayerInput(true);
}

void UiScreenMpAfter::ScreenDeactivation() {
    // ExecuteNextButton has already handed the input back by the time leaving is set and the
    // screen closes, and a screen that was never activated has nothing to hand back or save.
    if (leaving || !activated) {
        return;
    }
    HandInputToMenu();
    // Left while the rewards still counted up: the record with them is written now, not lost.
    if (rewarded && !saved) {
        if (GameSettings* hub = GameSettings::Instance()) {
            hub->SaveAll();
            saved = true;
        }
    }
}

// Counts a label from one value to another, up or down, one step per frame. The speed is a share
// of the distance, so large and small values take the same number of frames.
engine::Routine UiScreenMpAfter::IE_UpdateValue(engine::ui::Text* label, std::string stringFormat,
                                                float startValue, float endValue, float speed) {
    // The label is one of this screen's own objects, which outlive the routine.
    engine::Ref<engine::ui::Text> shown = label;
    SetText(shown.Get(), WithArgument(stringFormat, std::to_string(static_cast<int>(startValue))));
    // For 0 to 60 at speed 0.5 the step is 0.5 * 60 / 15 = 2, which takes 30 frames. Equal start
    // and end give a step of 0, and the loop ends after one frame.
    const float step = speed * std::fabs(endValue - startValue) / 15.0f;
    const bool rising = endValue >= startValue;
    float value = startValue;
    while (true) {
        co_await engine::NextFrame{};
        value += rising ? step : -step;
        // The comparison turns with the direction, and the exact end value is written after the
        // loop, so an overshoot is never shown.
        if (rising ? value >= endValue : value <= endValue) {
            break;
        }
        SetText(shown.Get(), WithArgument(stringFormat, std::to_string(static_cast<int>(value))));
    }
    SetText(shown.Get(), WithArgument(stringFormat, std::to_string(static_cast<int>(endValue))));
}

// Also reachable by name from authored data; the work happens over several frames in IE_Snapshot.
void UiScreenMpAfter::CreateSnapshot() {
    StartCoroutine("IE_Snapshot", IE_Snapshot());
}

// Plays a camera flash over the photo: the cover goes from black to white, the picture is swapped
// while the cover is fully opaque, and then the white fades away to reveal it.
engine::Routine UiScreenMpAfter::IE_Snapshot() {
    PermanentTexture* holder = SnapshotHolder();
    engine::ui::Image* flash = snapshotFlash.Get();
    if (flash) {
        flash->color = engine::Color(0, 0, 0, 1);
    }
    float t = 0.0f;
    while (t < 1.0f) {
        co_await engine::NextFrame{};
        // At 6 per second each half of the flash lasts about a sixth of a second, whatever the
        // frame rate.
        t += 6.0f * engine::Time::deltaTime;
        const float grey = std::clamp(t, 0.0f, 1.0f);
        // The reference is resolved again after each wait instead of keeping the pointer from
        // before it.
        if ((flash = snapshotFlash.Get())) {
            flash->color = engine::Color(grey, grey, grey, 1);
        }
    }
    co_await engine::NextFrame{};
    MusicManager::OneShot(MusicManager::SoundType::PUPTurbo);
    // The holder may have gone with the frames in between.
    holder = SnapshotHolder();
    // The image is changed only when Keep succeeds with the holder's texture. In test mode, or
    // without a holder, the authored picture stays and the flash still finishes.
    if (!mTestMode && holder && holder->texture) {
        if (engine::ui::RawImage* photo = snapshotImage.Get();
            photo && engine::Texture::Keep(PHOTO_TEXTURE, holder->texture)) {
            photo->texture = PHOTO_TEXTURE;
            photo->color = engine::Color::white;
        }
    }
    t = 0.0f;
    while (t < 1.0f) {
        co_await engine::NextFrame{};
        t += 6.0f * engine::Time::deltaTime;
        if ((flash = snapshotFlash.Get())) {
            // Only the alpha falls here; the colour stays white, so the cover clears instead of
            // darkening again.
            flash->color = engine::Color(1, 1, 1, 1.0f - std::clamp(t, 0.0f, 1.0f));
        }
    }
}

// Blinks a car's two lights three times, with a honk each time if sound is on. The whole run takes
// 0.1 + 3 * 0.13 + 2 * 0.1 = 0.69 seconds.
engine::Routine UiScreenMpAfter::IE_CarLightAnimation(engine::GameObject* carLight1,
                                                      engine::GameObject* carLight2, bool sound, int index) {
    // The objects are held by reference across the waits and resolved at each use; SetActive
    // ignores a null.
    const engine::Ref<engine::GameObject> first = carLight1;
    const engine::Ref<engine::GameObject> second = carLight2;
    co_await engine::WaitForSeconds(0.1f);
    for (int blink = 0; blink < 3; ++blink) {
        if (blink > 0) {
            co_await engine::WaitForSeconds(0.1f);
        }
        SetActive(first.Get(), true);
        SetActive(second.Get(), true);
        if (sound) {
            MusicManager::OneShot(MusicManager::SoundType::Honk);
        }
        co_await engine::WaitForSeconds(0.13f);
        SetActive(first.Get(), false);
        SetActive(second.Get(), false);
    }
    // Frees the car's entry so that Flex can start a new flash. The waits above guarantee that
    // this happens after Flex has stored the handle, not before.
    if (index >= 0 && index < static_cast<int>(flexFlashes.size())) {
        flexFlashes[static_cast<size_t>(index)] = engine::Coroutine();
    }
}

engine::Routine UiScreenMpAfter::IE_CarLooseAnimation(UiLooseEmoji* looseParticles) {
    const engine::Ref<UiLooseEmoji> emoji = looseParticles;
    co_await engine::WaitForSeconds(0.1f);
    UiLooseEmoji* particles = emoji.Get();
    // An emoji that is still playing is left to finish, so repeated presses do not restart it.
    if (!particles || particles->isPlaying()) {
        co_return;
    }
    // The grey panel's pictures serve both teams.
    const UiMpAfterTeamContainer* gray = teamContainer2.Get();
    // The empty list is refused first, because the random pick below needs at least one picture to
    // index.
    if (!gray || gray->looseEmoMaterials.empty()) {
        engine::Log::Warning("UiScreenMpAfter: the grey team panel names no emoji pictures");
        co_return;
    }
    const int count = static_cast<int>(gray->looseEmoMaterials.size());
    particles->Play(gray->looseEmoMaterials[static_cast<size_t>(engine::Random::Range(0, count))]);
}

// ---- flex

UiMpAfterTeamContainer* UiScreenMpAfter::PanelOf(int car) const {
    // Cars below GRAY_CAR_1 belong to the first panel and all others to the second. The index
    // itself is not checked here; Flex does that.
    return car < GRAY_CAR_1 ? teamContainer1.Get() : teamContainer2.Get();
}

int UiScreenMpAfter::CarOfPlayer(int playerID) const {
    // Free cars hold -1 in the table, so a negative id has to be turned away first or it would
    // match the first empty seat.
    if (playerID < 0) {
        return -1;
    }
    for (size_t car = 0; car < seatPlayers.size(); ++car) {
        if (seatPlayers[car] == playerID) {
            return static_cast<int>(car);
        }
    }
    return -1;
}

// The common end of gamepad, touch and keyboard flexes. A car of the winning team flashes its
// lights, any other car shows an emoji; after a draw that means the emoji for both teams.
void UiScreenMpAfter::Flex(int car) {
    UiMpAfterTeamContainer* panel = PanelOf(car);
    // PanelOf returns a panel even for an index out of range, so the bounds are tested here before
    // the array is used.
    if (!panel || car < 0 || car >= static_cast<int>(flexFlashes.size())) {
        return;
    }
    const bool carOne = car == COLOR_CAR_1 || car == GRAY_CAR_1;
    const bool won = car < GRAY_CAR_1 ? wonColor : wonGray;
    if (!won) {
        StartCoroutine(IE_CarLooseAnimation(carOne ? panel->looseEmo1.Get() : panel->looseEmo2.Get()));
        return;
    }
    engine::Coroutine& entry = flexFlashes[static_cast<size_t>(car)];
    // One flash per car at a time: presses during a running flash are dropped, not queued.
    if (entry.IsRunning()) {
        return;
    }
    entry = StartCoroutine(
        carOne ? IE_CarLightAnimation(panel->carImage1Light1.Get(), panel->carImage1Light2.Get(), true, car)
               : IE_CarLightAnimation(panel->carImage2Light1.Get(), panel->carImage2Light2.Get(), true, car));
}

// Serves two kinds of caller. With a player the car comes from the seat table and the touch number
// is ignored; with null the touch number names the car directly.
void UiScreenMpAfter::OnGamepadFlex(LocalPlayer* localPlayer, int touchCarIndex) {
    if (localPlayer) {
        const int car = CarOfPlayer(localPlayer->PlayerIndex());
        if (car < 0) {
            engine::Log::Warning("UiScreenMpAfter: player {} has no car on the results; its flex is ignored",
                                 localPlayer->PlayerIndex());
            return;
        }
        Flex(car);
        return;
    }
    if (touchCarIndex < 0 || touchCarIndex > 3) {
        engine::Log::Warning("UiScreenMpAfter: there is no touch flex for player number {}", touchCarIndex);
        return;
    }
    const bool color = touchCarIndex < 2;
    // Numbers 0 and 1 are the first team's cars, 2 and 3 the second's. Number 3 gives position 1
    // and so the car after GRAY_CAR_1.
    const int position = color ? touchCarIndex : touchCarIndex - 2;
    Flex((color ? COLOR_CAR_1 : GRAY_CAR_1) + (position == 0 ? 0 : 1));
}

// Despite the parameter's name the number is used as a car position from 0 to 3 and is not looked
// up in the seat table.
void UiScreenMpAfter::OnTouchFlex(int playerID) {
    OnGamepadFlex(nullptr, playerID);
}

void UiScreenMpAfter::OnTouchFlexButton(const std::string& playerNumber) {
    // Starts at -1 because from_chars leaves the number untouched when it cannot store a value. A
    // run of digits too long for an int still ends at the last character, and the -1 is then
    // refused by OnGamepadFlex.
    int number = -1;
    const char* end = playerNumber.data() + playerNumber.size();
    // The parse has to use up the whole text, so "2x" is rejected although it begins with a digit.
    if (std::from_chars(playerNumber.data(), end, number).ptr != end) {
        engine::Log::Warning("UiScreenMpAfter: a touch flex button passes \"{}\", not a player number 0-3",
                             playerNumber);
        return;
    }
    OnTouchFlex(number);
}

// Lets up to four people flex on one keyboard, each with a pair of keys. With keyboard controls
// the keys follow the seat table; otherwise, or when that player has no seat, the table below
// decides.
void UiScreenMpAfter::FlexKeys() {
    using engine::KeyCode;
    struct Share {
        KeyCode a;
        KeyCode b;
        // The car the share's keys name when no seat is that share's player's.
        int twoPlayers;
        // Used whenever the match did not have exactly two players.
        int more;
    };
    // In a two-player match only the first two pairs do anything: the arrows flex COLOR_CAR_1, Q
    // and W flex GRAY_CAR_1, and the -1 entries are ignored. With more players all four pairs have
    // a car.
    static constexpr Share shares[] = {{KeyCode::LeftArrow, KeyCode::RightArrow, COLOR_CAR_1, COLOR_CAR_1},
                                       {KeyCode::Q, KeyCode::W, GRAY_CAR_1, GRAY_CAR_1},
                                       {KeyCode::O, KeyCode::P, -1, COLOR_CAR_2},
                                       {KeyCode::V, KeyCode::B, -1, GRAY_CAR_2}};
    const LocalMultiplayerSettings* carrier = LocalMultiplayerSettings::Instance();
    const bool keyboardPlayers = carrier && carrier->GetControllerMode() == ControllerMode::Keyboard;
    for (int share = 0; share < 4; ++share) {
        const Share& keys = shares[share];
        if (!engine::Input::GetKeyDown(keys.a) && !engine::Input::GetKeyDown(keys.b)) {
            continue;
        }
        // Keyboard players flex their own cars: share n is the player with input index n.
        int car = keyboardPlayers ? CarOfPlayer(share) : -1;
        // Covers both the other control modes and a keyboard player who was not seated.
        if (car < 0) {
            car = playerCount == 2 ? keys.twoPlayers : keys.more;
        }
        if (car >= 0) {
            Flex(car);
        }
    }
}

void UiScreenMpAfter::Update() {
    const UiManagerMenu* menu = UiManagerMenu::Instance();
    // The menu's input switch also gates the flex keys, so they are dead while IE_After2 runs and
    // after an exit has begun.
    if (menu && menu->allowInputs() && !leaving) {
        FlexKeys();
    }
    // Counts down the lock set by ExecuteButtonDoubleRewards and allows menu input again when the
    // time is up.
    if (shouldAllowRaycasts) {
        allowRaycastsForTime -= engine::Time::deltaTime;
        if (allowRaycastsForTime <= 0.0f) {
            shouldAllowRaycasts = false;
            SetMenuInputs(true);
        }
    }
}

// ---- buttons

void UiScreenMpAfter::ExecuteButtonDoubleRewards() {
    Click();
    // Menu input is locked for two seconds; the flag and the time set here are what Update uses to
    // lift the lock.
    SetMenuInputs(false);
    shouldAllowRaycasts = true;
    allowRaycastsForTime = 2.0f;
    if (engine::ui::Button* button = buttonDoubleRewards.Get()) {
        button->interactable = false;
    }
}

void UiScreenMpAfter::DoubleReward() {
    Controller::SetSelectedObject(nullptr);
}

void UiScreenMpAfter::VideoFailed() {
    if (engine::ui::Button* button = buttonDoubleRewards.Get()) {
        button->interactable = false;
    }
    SetMenuInputs(true);
    SelectFocusOnScreen();
}

void UiScreenMpAfter::ExecuteButtonShare() {
    Click();
    // SnapshotHolder returns only holders with a texture, so the image can be read directly.
    // Without a photo the press just clicks.
    if (PermanentTexture* holder = SnapshotHolder()) {
        Functions::SharePhoto(holder->texture->image());
    }
}

// Removes every holder, with or without a texture, by destroying its whole object. After this
// SnapshotHolder has no photo to offer, so it belongs on the way out of the screen.
void UiScreenMpAfter::DestroySnapshotHolders() {
    for (PermanentTexture* holder : engine::Object::FindObjectsOfType<PermanentTexture>(true)) {
        engine::Object::Destroy(holder->gameObject);
    }
}

void UiScreenMpAfter::ExecuteNextButton() {
    // A second press (a player's exit beside the button, a double tap) would load the lobby twice
    // and show a second interstitial.
    if (leaving) {
        return;
    }
    // Set before anything else so that a repeated call returns above, the flex keys stop, and
    // ScreenDeactivation does not hand the input over a second time.
    leaving = true;
    HandInputToMenu();
    DestroySnapshotHolders();
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->LoadMpLocalLobby(true);
    } else {
        engine::Log::Error("UiScreenMpAfter: there is no scene loader; the players stay on the results");
    }
    Click();
    const BuildPreferences* profile = BuildPreferences::Instance();
    // The ad needs both a profile that allows it and a controller to show it; the lobby load has
    // already been requested by then.
    if (profile && profile->showInterstitial) {
        if (AdsController* ads = AdsController::Instance()) {
            ads->ShowInterstitialAd();
        }
    }
}

// ---- thanks panel

void UiScreenMpAfter::ShowThanksScreen() {
    // The panel stands inside the screen's slot, so the screen hides its own panels instead of its
    // object.
    SetActive(after1.Get(), false);
    // With both panels off SelectFocusOnScreen finds nothing to select, which is why the focus is
    // set by hand below.
    SetActive(after2.Get(), false);
    if (UiCanvasGroupFader* fader = buttonsFader.Get()) {
        fader->Hide(true);
    }
    SetActive(thanksScreen.Get(), true);
    if (engine::ui::Button* button = steamButton.Get()) {
        Controller::SetSelectedObject(button->gameObject);
    }
}

// Shares the leaving flag with ExecuteNextButton, so whichever exit comes first wins and the other
// does nothing. This one goes to the main menu instead of the lobby.
void UiScreenMpAfter::ExecuteThanksMenuButton() {
    if (leaving) {
        return;
    }
    leaving = true;
    Click();
    DestroySnapshotHolders();
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->LoadMenu(Screens::MainMenu);
    }
}

void UiScreenMpAfter::ExecuteThanksSteamButton() {
    Click();
    OpenPage(&LinkSettings::pcStorePageAddress);
}

void UiScreenMpAfter::ExecuteDiscordButton() {
    Click();
    OpenPage(&LinkSettings::communityChatAddress);
}

void UiScreenMpAfter::OnInstagramClicked() {
    OpenPage(&LinkSettings::photoPageAddress);
}

void UiScreenMpAfter::OnTwitterClicked() {
    OpenPage(&LinkSettings::microblogPageAddress);
}

} // namespace quillory
