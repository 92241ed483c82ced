#pragma once

#include "engine/audio/AudioPlayLog.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PlayerInput.h"
#include "engine/render/Texture.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/CanvasGroup.h"
#include "game/audio/MusicManager.h"
#include "game/menu/UiLooseEmoji.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiMpAfterTeamContainer.h"
#include "game/menu/UiScreenMpAfter.h"
#include "game/modes/LocalPlayer.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/LocalMultiplayerSettings.h"
#include "game/ui/UiLoader.h"
#include "game/utility/TextureTiling.h"
#include "tests/game/ui/PopupFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mp_after_tests {

// The lobby a Next leads to, counting its arrivals.
class LobbyArrival : public engine::Component {
public:
    static inline int arrivals = 0;
    void Awake() override { ++arrivals; }
    static void Describe(engine::FieldList<LobbyArrival>& f) { (void)f; }
};

// One seat of a match's player table, as the match writes it.
struct Seat {
    int playerID;
    // The match's numbering: 1 the colour team, 2 the grey team.
    int team;
    int carIndex = 0;
    int skinIndex = -1;
    bool disconnected = false;
};

// The shipped start-up and menu scenes on a headless engine with the game's input and a pinned
// clock, a stand-in for the local lobby, and the league data and match carrier filled as a team
// match leaves them before it loads the menu on its results screen.
class MpAfterFixture : public popup_tests::PopupFixture {
protected:
    static constexpr const char* kScreen = "MenuCanvas/MpAfter";
    static constexpr const char* kColor = "MenuCanvas/MpAfter/After2/ColorTeam";
    static constexpr const char* kGray = "MenuCanvas/MpAfter/After2/GrayTeam";

    MpAfterFixture() {
        // The record goes to the test's data folder (DataDir()/settings.db), where it can be read back.
        engine::SettingsStore::CloseShared();
        input.emplace(Engine(), ShippedInputOptions());
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        std::filesystem::create_directories(AssetsDir() / "config");
        for (const char* file : {"links.json"}) {
            std::filesystem::copy_file(shipped / "config" / file, AssetsDir() / "config" / file,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        std::ifstream in(shipped / "scenes" / "Menu.json");
        WriteScene("Menu", nlohmann::json::parse(in).dump());
        WriteScene(quillory::UiLoader::MP_LOCAL_LOBBY_SCENE,
                   R"({"objects": [{"name": "Lobby", "components": [{"type": "LobbyArrival"}]}]})");
        LobbyArrival::arrivals = 0;
    }
    ~MpAfterFixture() override {
        quillory::LocalPlayer::OnAfterscreenMessage.Clear();
        input.reset();
    }

    void StartMenu() {
        Start();
        ASSERT_TRUE(StepUntil(
            [] {
                const quillory::UiManagerMenu* menu = quillory::UiManagerMenu::Instance();
                return menu && menu->CurrentScreen == quillory::Screens::MainMenu && !menu->isSwitching;
            },
            300));
        league = quillory::MultiplayerData::Instance();
        carrier = quillory::LocalMultiplayerSettings::Instance();
        ASSERT_NE(league, nullptr);
        ASSERT_NE(carrier, nullptr);
    }

    // What a match leaves: its seats in table order (the rest empty), the shares and the rewards.
    void Match(const std::vector<Seat>& seats, float colorShare, float grayShare, int coins = 0,
               int blueprints = 0) {
        for (size_t i = 0; i < league->players.size(); ++i) {
            quillory::MultiplayerData::PlayerInfo& record = league->players[i];
            record = {};
            record.playerID = -1;
            if (i < seats.size()) {
                record.playerID = seats[i].playerID;
                record.team = seats[i].team;
                record.carIndex = seats[i].carIndex;
                record.skinIndex = seats[i].skinIndex;
                record.disconnected = seats[i].disconnected;
                record.color =
                    seats[i].team == 1 ? engine::Color(1, 0.5f, 0, 1) : engine::Color(0.6f, 0.6f, 0.6f, 1);
            }
        }
        league->Team1Percent(colorShare);
        league->Team2Percent(grayShare);
        league->coinsCollected = coins;
        league->blueprintsCollected = blueprints;
    }
    // The match ends: the menu loads on the results, which start at once.
    void OpenResults() {
        // The menu open now goes with the load; the results are the fresh one's.
        const engine::Ref<quillory::UiManagerMenu> before = quillory::UiManagerMenu::Instance();
        quillory::UiLoader::Instance()->LoadMenu(quillory::Screens::MpAfter);
        ASSERT_TRUE(StepUntil(
            [&before] {
                if (before) {
                    return false;
                }
                const quillory::UiManagerMenu* menu = quillory::UiManagerMenu::Instance();
                return menu && menu->CurrentScreen == quillory::Screens::MpAfter;
            },
            300));
        screen = dynamic_cast<quillory::UiScreenMpAfter*>(
            quillory::UiManagerMenu::Instance()->uiScreenMpAfter.Get());
        ASSERT_NE(screen, nullptr);
    }
    // Both sequences over: the closing buttons are in and the players can flex.
    bool UntilFlexPhase(int frames = 900) {
        return StepUntil(
            [this] {
                const engine::GameObject* buttons = Find(std::string(kScreen) + "/Buttons");
                const auto* group = buttons ? buttons->GetComponent<engine::ui::CanvasGroup>() : nullptr;
                return group && group->alpha >= 1.0f && quillory::UiManagerMenu::Instance()->allowInputs();
            },
            frames);
    }
    // The photo the team HUD leaves behind.
    void LeavePhoto() {
        engine::GameObject* holder = engine::GameObject::Create("PermanentTexture");
        auto* photo = holder->AddComponent<quillory::PermanentTexture>();
        photo->texture = std::make_shared<engine::Texture2D>(1024, 1024);
    }
    // The lobby's players, made as the lobby makes them: input indices 0.. in creation order.
    quillory::LocalPlayer* MakePlayer(int teamID, int slot) {
        engine::GameObject* object = engine::Object::Instantiate("LocalPlayer");
        EXPECT_NE(object, nullptr);
        auto* player = object ? object->GetComponent<quillory::LocalPlayer>() : nullptr;
        EXPECT_NE(player, nullptr);
        if (player) {
            player->SetTeamID(teamID);
            player->SetControllingPUIndex(slot);
        }
        return player;
    }

    quillory::UiMpAfterTeamContainer* Panel(bool color) const {
        return color ? screen->teamContainer1.Get() : screen->teamContainer2.Get();
    }
    // Car 1 or 2 of a team: whether its lights are on, whether its emoji plays.
    bool LightsOn(bool color, int car) const {
        const quillory::UiMpAfterTeamContainer* panel = Panel(color);
        const engine::GameObject* light =
            car == 1 ? panel->carImage1Light1.Get() : panel->carImage2Light1.Get();
        return light && light->activeSelf();
    }
    bool EmojiPlays(bool color, int car) const {
        const quillory::UiMpAfterTeamContainer* panel = Panel(color);
        const quillory::UiLooseEmoji* emoji = car == 1 ? panel->looseEmo1.Get() : panel->looseEmo2.Get();
        return emoji && emoji->isPlaying();
    }
    // Every car's flex seen within the next frames: 0 colour car 1 ... 3 grey car 2.
    struct Seen {
        std::array<bool, 4> lights{};
        std::array<bool, 4> emojis{};
    };
    Seen Watch(int frames) {
        Seen seen;
        for (int i = 0; i < frames; ++i) {
            StepFrames(1);
            for (int car = 0; car < 4; ++car) {
                const bool color = car < 2;
                const int n = car % 2 + 1;
                seen.lights[static_cast<size_t>(car)] =
                    seen.lights[static_cast<size_t>(car)] || LightsOn(color, n);
                seen.emojis[static_cast<size_t>(car)] =
                    seen.emojis[static_cast<size_t>(car)] || EmojiPlays(color, n);
            }
        }
        return seen;
    }
    static int Played(quillory::MusicManager::SoundType type, bool loop = false) {
        const std::string clip(quillory::MusicManager::SoundTypeName(type));
        const auto& entries = engine::AudioPlayLog::Entries();
        return static_cast<int>(
            std::count_if(entries.begin(), entries.end(), [&](const engine::AudioPlay& play) {
                return play.clip == clip && (!loop || play.loop);
            }));
    }
    void Key(engine::KeyCode key) {
        engine::InputScript script;
        script.KeyDown(0, key).KeyUp(1, key);
        input->Play(script);
        StepFrames(1);
    }

    std::optional<engine::InputSystem> input;
    quillory::MultiplayerData* league = nullptr;
    quillory::LocalMultiplayerSettings* carrier = nullptr;
    quillory::UiScreenMpAfter* screen = nullptr;
};

} // namespace mp_after_tests
