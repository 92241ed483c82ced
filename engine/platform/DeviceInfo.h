#pragma once

#include <filesystem>
#include <string>

namespace engine {

// The device as the player would name it, for texts such as the feedback mail: the device's name,
// its model and the operating system. On Linux these come from what the system keeps about itself:
//   deviceName       PRETTY_HOSTNAME of /etc/machine-info, else /etc/hostname, else the host name
//   deviceModel      /sys/class/dmi/id/product_name, after sys_vendor when the name lacks it
//   operatingSystem  PRETTY_NAME of /etc/os-release (else /usr/lib/os-release), else "Linux"
// Values are trimmed, control characters dropped and cut at kMaxLength bytes (on a character
// boundary); a missing, empty or placeholder value ("To be filled by O.E.M.") reads as kUnknown, so
// the texts built from them never show an empty slot.
struct DeviceInfo {
    static constexpr const char* kUnknown = "Unknown";
    static constexpr size_t kMaxLength = 128;

    std::string deviceName;
    std::string deviceModel;
    std::string operatingSystem;

    // This device, read once per run.
    static const DeviceInfo& Current();
    // Read under root ("/" for this device; a folder laid out the same way in tests). The host
    // name from the system is only asked for when root is "/".
    static DeviceInfo Read(const std::filesystem::path& root);
};

} // namespace engine
