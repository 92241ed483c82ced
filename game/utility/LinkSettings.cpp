#include "game/utility/LinkSettings.h"

#include "engine/core/Paths.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace quillory {

std::filesystem::path LinkSettings::DefaultPath() {
    return engine::Paths::AssetsDir() / "config" / "links.json";
}

engine::Result<LinkSettings> LinkSettings::Load() {
    return LoadFile(DefaultPath());
}

engine::Result<LinkSettings> LinkSettings::LoadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return engine::Error("cannot read the link settings " + file.string());
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string());
}

engine::Result<LinkSettings> LinkSettings::Parse(std::string_view json, std::string_view origin) {
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& e) {
        return engine::Error(std::string(origin) + " is not valid JSON (" + e.what() + ")");
    }
    if (!root.is_object()) {
        return engine::Error(std::string(origin) + " must hold an object");
    }
    LinkSettings settings;
    struct Field {
        const char* key;
        std::string* target;
    };
    for (const Field& field :
         {Field{"publisherHost", &settings.publisherHost}, Field{"storeHost", &settings.storeHost},
          Field{"storePackageId", &settings.storePackageId}, Field{"tweetAddress", &settings.tweetAddress}}) {
        auto it = root.find(field.key);
        if (it == root.end() || !it->is_string() || it->get<std::string>().empty()) {
            return engine::Error(std::string(origin) + " needs a text \"" + field.key + "\"");
        }
        *field.target = it->get<std::string>();
    }
    return settings;
}

} // namespace quillory
