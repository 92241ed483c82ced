/*
 * Turns the link file into a completely filled record or an error, never a partly filled record.
 * Load passes the default path to LoadFile, which reads the text and hands it to Parse together
 * with the file's name for messages. Nothing is cached, so each load reads the file again.
 */
#include "game/utility/LinkSettings.h"

#include "engine/core/Files.h"
#include "engine/core/Paths.h"

#include <nlohmann/json.hpp>

namespace quillory {

std::filesystem::path LinkSettings::DefaultPath() {
    return engine::Paths::AssetsDir() / "config" / "links.json";
}

engine::Result<LinkSettings> LinkSettings::Load() {
    return LoadFile(DefaultPath());
}

engine::Result<LinkSettings> LinkSettings::LoadFile(const std::filesystem::path& file) {
    engine::Result<std::string> text = engine::ReadFile(file);
    if (!text) {
        return engine::Error("cannot read the link settings: " + text.error());
    }
    return Parse(text.value(), file.string());
}

engine::Result<LinkSettings> LinkSettings::Parse(std::string_view json, std::string_view origin) {
    engine::Result<nlohmann::json> parsed = engine::ParseJson(json, origin);
    if (!parsed) {
        return engine::Error(parsed.error());
    }
    const nlohmann::json& root = parsed.value();
    // A bare array or number is well-formed JSON and gets past the parser, so it is turned away
    // here with a message about the real problem instead of a missing key.
    if (!root.is_object()) {
        return engine::Error(std::string(origin) + " must hold an object");
    }
    LinkSettings settings;
    struct Field {
        const char* key;
        std::string* target;
    };
    // The first bad key in this order ends the parse and is the one reported. A text field added
    // to the struct needs an entry here too, or it stays empty without an error.
    for (const Field& field :
         {Field{"publisherHost", &settings.publisherHost}, Field{"storeHost", &settings.storeHost},
          Field{"storePackageId", &settings.storePackageId}, Field{"tweetAddress", &settings.tweetAddress},
          Field{"communityChatAddress", &settings.communityChatAddress},
          Field{"photoPageAddress", &settings.photoPageAddress},
          Field{"microblogPageAddress", &settings.microblogPageAddress},
          Field{"newsletterAddress", &settings.newsletterAddress},
          Field{"pcStorePageAddress", &settings.pcStorePageAddress},
          Field{"supportMailAddress", &settings.supportMailAddress}}) {
        auto it = root.find(field.key);
        // The order of the tests matters: the end iterator must not be dereferenced, and get would
        // throw on a value that is not a string.
        if (it == root.end() || !it->is_string() || it->get<std::string>().empty()) {
            return engine::Error(std::string(origin) + " needs a text \"" + field.key + "\"");
        }
        *field.target = it->get<std::string>();
    }
    return settings;
}

} // namespace quillory
