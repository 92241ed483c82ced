#pragma once

#include "engine/core/Result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace quillory {

// The addresses the game links to, from assets/config/links.json, so that no host is baked into code.
struct LinkSettings {
    // The publisher's web host, e.g. "www.quillory.example"; the privacy page is https://<host>/privacy.htm.
    std::string publisherHost;
    // The app store's host and the app's package identifier, for the store page link.
    std::string storeHost;
    std::string storePackageId;
    // The microblogging service's post-composing link.
    std::string tweetAddress;
    // The main menu's outside pages: the community chat invitation, the photo-sharing and
    // microblog profiles and the newsletter page.
    std::string communityChatAddress;
    std::string photoPageAddress;
    std::string microblogPageAddress;
    std::string newsletterAddress;
    // The game's page on a PC game store, opened from the team results' thanks panel.
    std::string pcStorePageAddress;
    // Where the options screen's feedback mail goes.
    std::string supportMailAddress;

    static std::filesystem::path DefaultPath();
    // Every field must be a non-empty text; a missing or damaged file is an error naming it.
    static engine::Result<LinkSettings> Load();
    static engine::Result<LinkSettings> LoadFile(const std::filesystem::path& file);
    static engine::Result<LinkSettings> Parse(std::string_view json, std::string_view origin);
};

} // namespace quillory
