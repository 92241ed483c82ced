#pragma once

#include "engine/core/DateTime.h"
#include "engine/core/Result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// One notification the device shows at its fire time, on a channel the player can mute.
struct LocalNotification {
    // Scheduling an id that is already pending replaces the pending one.
    int id = 0;
    std::string channel;
    std::string title;
    std::string text;
    // Kind Utc.
    DateTime fireTime;
};

// The device's local notification service.
class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;

    // Fails, scheduling nothing, without a channel or a text. A fire time in the past is handed over
    // as it is: the device shows such a notification at once.
    static Result<void> Schedule(const LocalNotification& notification);
    // Cancels every scheduled notification.
    static void CancelAll();
    // What is scheduled, by id.
    static std::vector<LocalNotification> Scheduled();

    // The service the calls above use: the installed one, else the local one.
    static LocalNotifications& Active();
    // Installs a service (not owned) and returns the one it replaces; nullptr restores the local one.
    static LocalNotifications* Install(LocalNotifications* service);

protected:
    // Called only with a notification that has a channel and a text.
    virtual void Add(const LocalNotification& notification) = 0;
    virtual void RemoveAll() = 0;
    virtual std::vector<LocalNotification> Pending() const = 0;
};

// This machine shows no notifications: the stand-in keeps them in memory for the run, logs each one,
// and after every change writes the list to <data folder>/notifications.json so a person can see
// what a device would show and when. A list that cannot be written is logged; the notifications
// stay scheduled.
class DesktopNotifications : public LocalNotifications {
public:
    static std::filesystem::path ListFile();

protected:
    void Add(const LocalNotification& notification) override;
    void RemoveAll() override;
    std::vector<LocalNotification> Pending() const override;

private:
    void WriteList() const;

    // Sorted by id.
    std::vector<LocalNotification> scheduled;
};

// Installs a service for its lifetime and puts the previous one back afterwards (tests).
class ScopedLocalNotifications {
public:
    explicit ScopedLocalNotifications(LocalNotifications& service)
        : previous(LocalNotifications::Install(&service)) {}
    ~ScopedLocalNotifications() { LocalNotifications::Install(previous); }
    ScopedLocalNotifications(const ScopedLocalNotifications&) = delete;
    ScopedLocalNotifications& operator=(const ScopedLocalNotifications&) = delete;

private:
    LocalNotifications* previous;
};

} // namespace engine
