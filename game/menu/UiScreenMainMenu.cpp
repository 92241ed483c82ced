/*
 * Connects the title screen's buttons to the rest of the game. A press plays the click sound in
 * most handlers and then either asks the menu manager for another screen, calls a manager
 * directly, or opens an outside page. Managers are looked up at the moment of the press and a
 * missing one is skipped, so the screen keeps no state of its own beyond its two button
 * references. The page handlers share OpenPage, which reads the link settings anew for every
 * press.
 */
#include "game/menu/UiScreenMainMenu.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/LinkOpener.h"
#include "engine/ui/Button.h"
#include "game/audio/MusicManager.h"
#include "game/menu/UiManagerMenu.h"
#include "game/online/SocialManager.h"
#include "game/online/WebAccount.h"
#include "game/settings/DailyBonusPreferences.h"
#include "game/ui/Controller.h"
#include "game/ui/UiLoader.h"
#include "game/ui/popups/PopupManager.h"

namespace quillory {

ENGINE_COMPONENT(UiScreenMainMenu);

// The quoted names are what authored data can refer to, so renaming a method in C++ is harmless
// while changing its string here is not.
void UiScreenMainMenu::Describe(engine::FieldList<UiScreenMainMenu>& f) {
    f.Base<UiScreen>();
    f.Field("singleplayerButton", &UiScreenMainMenu::singleplayerButton)
        .Field("mpButton", &UiScreenMainMenu::mpButton);
    f.Method("ExecuteButtonPlay", &UiScreenMainMenu::ExecuteButtonPlay)
        .Method("ExecuteButtonStore", &UiScreenMainMenu::ExecuteButtonStore)
        .Method("ExecuteButtonOptions", &UiScreenMainMenu::ExecuteButtonOptions)
        .Method("ExecuteButtonLeaderboard", &UiScreenMainMenu::ExecuteButtonLeaderboard)
        .Method("ExecuteButtonDailyBonus", &UiScreenMainMenu::ExecuteButtonDailyBonus)
        .Method("ExecuteMPLocalButton", &UiScreenMainMenu::ExecuteMPLocalButton)
        .Method("ExecuteButtonWebaccountDebug", &UiScreenMainMenu::ExecuteButtonWebaccountDebug)
        .Method("ExecuteDiscordButton", &UiScreenMainMenu::ExecuteDiscordButton)
        .Method("OnInstagramClicked", &UiScreenMainMenu::OnInstagramClicked)
        .Method("OnTwitterClicked", &UiScreenMainMenu::OnTwitterClicked)
        .Method("OnNewsClicked", &UiScreenMainMenu::OnNewsClicked);
}

namespace {

void Click() {
    MusicManager::OneShot(MusicManager::SoundType::Click);
}

// Every screen change from here passes 0.3 to the manager; without a manager the press does
// nothing more than click.
void SwitchTo(Screens screen) {
    if (UiManagerMenu* menu = UiManagerMenu::Instance()) {
        menu->SwitchToScreen(screen, 0.3f);
    }
}

} // namespace

// Focus goes to the single-player button's object; an unset reference leaves the current selection
// alone.
void UiScreenMainMenu::SelectFocusOnScreen() {
    if (engine::ui::Button* button = singleplayerButton.Get()) {
        Controller::SetSelectedObject(button->gameObject);
    }
}

void UiScreenMainMenu::ExecuteButtonPlay() {
    Click();
    SwitchTo(Screens::Lobby);
}

void UiScreenMainMenu::ExecuteButtonStore() {
    Click();
    SwitchTo(Screens::StoreCars);
}

void UiScreenMainMenu::ExecuteButtonOptions() {
    Click();
    SwitchTo(Screens::Options);
}

void UiScreenMainMenu::ExecuteButtonLeaderboard() {
    if (SocialManager* social = SocialManager::Instance()) {
        social->ShowLeaderboard();
    }
    Click();
}

// Both bonus calls come before the popup is shown, so it opens with the looking-only flag set and
// its visual data already prepared.
void UiScreenMainMenu::ExecuteButtonDailyBonus() {
    if (DailyBonusPreferences* bonus = DailyBonusPreferences::Instance()) {
        bonus->justLooking = true;
        bonus->SetVisualData();
    }
    if (PopupManager* popups = PopupManager::Instance()) {
        popups->ShowDailyBonusPopup();
    }
    Click();
}

void UiScreenMainMenu::ExecuteMPLocalButton() {
    Click();
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->LoadMpLocalLobby(false);
    }
}

void UiScreenMainMenu::ExecuteButtonWebaccountDebug() {
    // Any player could otherwise reach the developer panel.
    if (!WebAccount::WebAccount::DeveloperProfile()) {
        return;
    }
    // The press flips the panel's flag, so a second press hides it again. With no WebAccount
    // object present nothing happens.
    if (WebAccount::WebAccount* web = engine::Object::FindObjectOfType<WebAccount::WebAccount>()) {
        web->showGui = !web->showGui;
    }
}

// The pointer to member picks which address of the loaded settings to open, which lets one
// function serve all the page buttons. A failed load ends here, before the value is touched.
void UiScreenMainMenu::OpenPage(std::string LinkSettings::*address) {
    engine::Result<LinkSettings> links = LinkSettings::Load();
    if (!links) {
        engine::Log::Error("UiScreenMainMenu: {}", links.error());
        return;
    }
    engine::LinkOpener::OpenUrl(links.value().*address);
}

void UiScreenMainMenu::ExecuteDiscordButton() {
    Click();
    OpenPage(&LinkSettings::communityChatAddress);
}

void UiScreenMainMenu::OnInstagramClicked() {
    OpenPage(&LinkSettings::photoPageAddress);
}

void UiScreenMainMenu::OnTwitterClicked() {
    OpenPage(&LinkSettings::microblogPageAddress);
}

void UiScreenMainMenu::OnNewsClicked() {
    OpenPage(&LinkSettings::newsletterAddress);
}

} // namespace quillory
