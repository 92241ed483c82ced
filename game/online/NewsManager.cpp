/*
 * Downloads a JSON array of news items and turns it into the list that the viewer reads. Download
 * clears isLoaded, sends the request, waits frame by frame for the reply and passes the text to
 * ReadDocument. ReadDocument only ever raises isLoaded or leaves it as it was when it gives up
 * early, so the flag has to be cleared beforehand, as Download does.
 */
#include "game/online/NewsManager.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/DateTime.h"
#include "engine/net/HttpSystem.h"
#include "game/online/ServiceAddresses.h"

#include <charconv>
#include <fmt/format.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace quillory {

ENGINE_COMPONENT(NewsManager);

namespace {

// The whole part must be a number that fits an int: "07" gives 7, while "7a", an empty part or an
// overflow gives 0.
int ReadPart(const std::string& part) {
    int value = 0;
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    return ec == std::errc() && ptr == part.data() + part.size() ? value : 0;
}

// The month and year are checked first, so DaysInMonth is only asked about valid ones. 2023-2-29
// is refused.
bool IsCalendarDate(const NewsManager::Date& date) {
    if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1) {
        return false;
    }
    return date.day <= engine::DateTime::DaysInMonth(date.year, date.month);
}

// Numbers come back as their JSON text, so an id may be written as 7 or "7". A missing or null
// member gives an empty string.
std::string TextOf(const nlohmann::json& item, const char* key) {
    auto it = item.find(key);
    if (it == item.end() || it->is_null()) {
        return {};
    }
    return it->is_string() ? it->get<std::string>() : it->dump();
}

} // namespace

std::string NewsManager::newsDataURL() {
    engine::Result<ServiceAddresses> addresses = ServiceAddresses::Load();
    return addresses ? addresses.value().news : std::string();
}

engine::Routine NewsManager::Download() {
    isLoaded = false;
    engine::HttpSystem* http = engine::HttpSystem::Current();
    const std::string address = newsDataURL();
    if (http == nullptr || address.empty()) {
        co_return;
    }
    // There are 10,000 ticks in a millisecond; the division is in doubles, so 25,000 ticks give
    // 2.5.
    const double milliseconds =
        static_cast<double>(engine::DateTime::UtcNow().Ticks() - engine::DateTime::UnixEpochTicks) / 10'000.0;
    // Shared with the callback, so the reply has somewhere to go even if this routine has been
    // destroyed by then.
    auto answer = std::make_shared<std::optional<engine::HttpResponse>>();
    http->Send(this, engine::HttpRequest::Get(fmt::format("{}?t={}", address, milliseconds)),
               [answer](const engine::HttpResponse& response) { *answer = response; });
    while (!answer->has_value()) {
        co_await engine::NextFrame{};
    }
    ReadDocument((*answer)->TransportFailed() ? std::nullopt : (*answer)->text);
}

void NewsManager::ReadDocument(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return;
    }
    nlohmann::json root = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        return;
    }
    if (root.is_null()) {
        // Nothing new: the list of an earlier download stands.
        isLoaded = !news.empty();
        return;
    }
    if (!root.is_array() || root.empty()) {
        return;
    }
    // The old list is dropped only here, once the document is known to be a non-empty array.
    news.assign(root.size(), std::nullopt);
    size_t slot = 0;
    for (const nlohmann::json& element : root) {
        if (element.is_null()) {
            continue;
        }
        if (!element.is_object()) {
            return;
        }
        News item;
        item.identifier = ReadPart(TextOf(element, "id"));
        item.title = TextOf(element, "title");
        item.text = TextOf(element, "text");
        std::vector<std::string> parts;
        const std::string date = TextOf(element, "date");
        size_t start = 0;
        // "2024-03-05" splits into three parts, and an empty date into one empty part.
        while (true) {
            size_t dash = date.find('-', start);
            parts.push_back(date.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
            if (dash == std::string::npos) {
                break;
            }
            start = dash + 1;
        }
        // With fewer than three parts the item is kept without a date; parts after the third are
        // ignored. Three parts that form no real date end the reading before isLoaded is set.
        if (parts.size() >= 3) {
            Date day{ReadPart(parts[0]), ReadPart(parts[1]), ReadPart(parts[2])};
            if (!IsCalendarDate(day)) {
                return;
            }
            item.date = day;
        }
        // The slot advances only for objects, so items are packed at the front: a null followed by
        // one item gives that item, then an empty slot.
        news[slot++] = std::move(item);
    }
    isLoaded = !news.empty();
}

} // namespace quillory
