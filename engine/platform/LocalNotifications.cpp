/*
 * Schedule checks a notification, turns its fire time into UTC and passes it to the active
 * service. The desktop service keeps its list sorted by id and rewrites the whole JSON file after
 * each change. Nothing here reads that file back, so memory holds the real state and a new run
 * starts with an empty list.
 */
#include "engine/platform/LocalNotifications.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/platform/CloudSaves.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

namespace engine {

namespace {

LocalNotifications*& Installed() {
    static LocalNotifications* installed = nullptr;
    return installed;
}

} // namespace

Result<void> LocalNotifications::Schedule(const LocalNotification& notification) {
    // When both are missing, the channel is the one named in the log and in the error.
    if (notification.channel.empty() || notification.text.empty()) {
        Log::Error("LocalNotifications: notification #{} has no {}; nothing scheduled", notification.id,
                   notification.channel.empty() ? "channel" : "text");
        return Result<void>::Fail(notification.channel.empty() ? "a notification needs a channel"
                                                               : "a notification needs a text");
    }
    LocalNotification utc = notification;
    // A local moment is kept as the instant it names; an unspecified one is taken as UTC already.
    const DateTime instant = notification.fireTime.Kind() == DateTimeKind::Local
                                 ? notification.fireTime.ToUniversalTime()
                                 : notification.fireTime;
    // SpecifyKind changes the label, not the clock reading. On a machine at UTC+2, a local 09:00
    // was converted above and is stored as 07:00 UTC, while an unspecified 09:00 stays 09:00 UTC.
    utc.fireTime = DateTime::SpecifyKind(instant, DateTimeKind::Utc);
    Active().Add(utc);
    return Ok();
}

void LocalNotifications::CancelAll() {
    Active().RemoveAll();
}

std::vector<LocalNotification> LocalNotifications::Scheduled() {
    return Active().Pending();
}

LocalNotifications& LocalNotifications::Active() {
    if (LocalNotifications* installed = Installed()) {
        return *installed;
    }
    static DesktopNotifications local;
    return local;
}

LocalNotifications* LocalNotifications::Install(LocalNotifications* service) {
    return std::exchange(Installed(), service);
}

std::filesystem::path DesktopNotifications::ListFile() {
    return Paths::DataDir() / "notifications.json";
}

void DesktopNotifications::Add(const LocalNotification& notification) {
    // Finds the first entry whose id is not below the new one, which is either the entry to
    // replace or the place to insert. With ids 2, 5 and 9, id 5 replaces the second entry and id 6
    // goes in before 9. The search relies on the list staying sorted.
    auto it = std::lower_bound(scheduled.begin(), scheduled.end(), notification.id,
                               [](const LocalNotification& n, int id) { return n.id < id; });
    // Kept in a variable because the insert below invalidates the iterator and the log line still
    // needs the answer.
    const bool replaces = it != scheduled.end() && it->id == notification.id;
    if (replaces) {
        *it = notification;
    } else {
        scheduled.insert(it, notification);
    }
    Log::Info("LocalNotifications: #{} on {} at {}{}: {}: {}", notification.id, notification.channel,
              notification.fireTime.ToXmlString(), replaces ? " (replaces the pending one)" : "",
              notification.title, notification.text);
    WriteList();
}

void DesktopNotifications::RemoveAll() {
    // Logged before the clear, while the size is still the number cancelled.
    Log::Info("LocalNotifications: cancelled all {} scheduled notification(s)", scheduled.size());
    scheduled.clear();
    WriteList();
}

std::vector<LocalNotification> DesktopNotifications::Pending() const {
    return scheduled;
}

void DesktopNotifications::WriteList() const {
    // Made an array explicitly so that an empty list is written as [] and not as null. The ordered
    // type keeps the keys in the order given here.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const LocalNotification& n : scheduled) {
        list.push_back({{"id", n.id},
                        {"channel", n.channel},
                        {"title", n.title},
                        {"text", n.text},
                        {"fireTime", n.fireTime.ToXmlString()}});
    }
    nlohmann::ordered_json root;
    root["notifications"] = std::move(list);
    const std::filesystem::path file = ListFile();
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, the write below fails and
    // is logged.
    std::filesystem::create_directories(file.parent_path(), ec);
    // By default dump throws on text that is not valid UTF-8; the replace handler writes a
    // substitute character instead, so one bad title cannot stop the list from being written.
    const std::string text =
        root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    if (Result<void> written = WriteFileAtomically(file, text); !written) {
        Log::Error("LocalNotifications: the list of scheduled notifications was not written: {}",
                   written.error());
    }
}

} // namespace engine
