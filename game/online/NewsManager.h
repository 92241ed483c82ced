#pragma once

#include "engine/core/Routine.h"
#include "game/core/Singleton.h"

#include <optional>
#include <string>
#include <vector>

namespace quillory {

// The news items of the game's web server, for the league hub's news viewer. Nothing starts the
// download, so the viewer keeps its loading state unless Download is called.
class NewsManager : public Singleton<NewsManager> {
public:
    struct Date {
        int year = 0;
        int month = 0;
        int day = 0;
        bool operator==(const Date&) const = default;
    };
    struct News {
        int identifier = 0;
        // Empty when the document's date did not have three parts.
        std::optional<Date> date;
        std::string title;
        std::string text;
    };

    // The news document's address (the service addresses' "news").
    static std::string newsDataURL();

    bool isLoaded = false;
    // Document order; a null element leaves its slot empty.
    std::vector<std::optional<News>> news;

    void Awake() override { instance = this; }
    void Start() override { isLoaded = false; }
    void Refresh() {}

    // Fetches the document and reads it.
    engine::Routine Download();
    // Reads a downloaded document as the download does.
    void ReadDocument(const std::optional<std::string>& text);
};

} // namespace quillory
