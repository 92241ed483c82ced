/*
 * Reads a device's name, model and operating system from the text files a Linux system keeps them
 * in. Most checks lay a small tree of such files in a temporary folder and pass it to
 * DeviceInfo::Read as the system root, so the results do not depend on the machine running them.
 * They cover which file wins, what stands in for a missing value, and how stray characters and
 * overlong values are treated. The last test alone asks for the real device.
 */
#include "engine/platform/DeviceInfo.h"

#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using engine::DeviceInfo;

// A system root with the given files (path under the root -> contents).
void Lay(const std::filesystem::path& root, const std::map<std::string, std::string>& files) {
    for (const auto& [path, text] : files) {
        const std::filesystem::path file = root / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
}

// These paths have no leading slash on purpose: joining an absolute path to the root would discard
// the root and point at the real system.
const std::string kMachineInfo = "etc/machine-info";
const std::string kHostname = "etc/hostname";
const std::string kProduct = "sys/class/dmi/id/product_name";
const std::string kVendor = "sys/class/dmi/id/sys_vendor";
const std::string kOsRelease = "etc/os-release";
const std::string kLibOsRelease = "usr/lib/os-release";

TEST(DeviceInfo, ReadsWhatTheSystemKeepsAndFallsBackSafely) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::string name, model, os;
    };
    // The name comes from the pretty host name, then the plain one. The model joins vendor and
    // product, "Acme" and "Roadster 14", unless the product already begins with the vendor, as
    // "Acme Tower" does. The system name comes from etc/os-release, then the copy under usr/lib,
    // then plain "Linux".
    const std::vector<Case> cases = {
        {"pretty names win",
         {{kMachineInfo, "CHASSIS=laptop\nPRETTY_HOSTNAME=\"Ann's Laptop\"\n"},
          {kHostname, "ann-laptop\n"},
          {kVendor, "Acme\n"},
          {kProduct, "Roadster 14\n"},
          {kOsRelease, "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"}},
         "Ann's Laptop",
         "Acme Roadster 14",
         "Debian GNU/Linux 12 (bookworm)"},
        {"plain host name, vendor already in the product, os-release under /usr/lib",
         {{kHostname, "  desk-01 \n"},
          {kVendor, "Acme"},
          {kProduct, "Acme Tower"},
          {kLibOsRelease, "PRETTY_NAME='Ubuntu 24.04 LTS'"}},
         "desk-01",
         "Acme Tower",
         "Ubuntu 24.04 LTS"},
        {"placeholders and empty values read as unknown",
         {{kMachineInfo, "PRETTY_HOSTNAME=\n"},
          {kHostname, "\n"},
          {kVendor, "System manufacturer"},
          {kProduct, "To be filled by O.E.M."},
          {kOsRelease, "PRETTY_NAME=\"\"\n"}},
         DeviceInfo::kUnknown,
         DeviceInfo::kUnknown,
         "Linux"},
        {"nothing at all", {}, DeviceInfo::kUnknown, DeviceInfo::kUnknown, "Linux"},
        {"control characters, escapes and runs of blanks",
         {{kMachineInfo, "PRETTY_HOSTNAME=\"Lee\\\"s\tbox\x01\x7f  two\"\n"},
          {kProduct, "Model\r\n"},
          {kOsRelease, "PRETTY_NAME=Arch\\ Linux\n"}},
         "Lee\"s box two",
         "Model",
         "Arch Linux"},
        {"invalid bytes are dropped, letters kept",
         {{kHostname, "caf\xc3\xa9-\xff\xfe-pc"}, {kProduct, "\xe3\x83\x8e\xe3\x83\xbc\xe3\x83\x88"}},
         "caf\xc3\xa9--pc",
         "\xe3\x83\x8e\xe3\x83\xbc\xe3\x83\x88",
         "Linux"},
    };
    for (const Case& c : cases) {
        // A new root for each case, so files from one cannot fill the gaps left in the next.
        testing_support::TempDir root;
        Lay(root.Path(), c.files);
        // Values come back cleaned: a tab or a run of blanks becomes one space and control
        // characters vanish. Invalid bytes are removed alone, so the hyphens on both sides of them
        // remain as two.
        const DeviceInfo info = DeviceInfo::Read(root.Path());
        EXPECT_EQ(info.deviceName, c.name) << c.what;
        EXPECT_EQ(info.deviceModel, c.model) << c.what;
        EXPECT_EQ(info.operatingSystem, c.os) << c.what;
    }
}

TEST(DeviceInfo, LongValuesAreCutOnACharacterBoundary) {
    testing_support::TempDir root;
    // 'é' is two bytes: 127 ASCII bytes then one 'é' would end at 129, so the cut drops the 'é'.
    const std::string name = std::string(DeviceInfo::kMaxLength - 1, 'a') + "\xc3\xa9" + "tail";
    // Both values are too long but are treated differently: the host name is cut to fit, the
    // product name is rejected whole.
    Lay(root.Path(), {{kHostname, name}, {kProduct, std::string(10000, 'm')}});
    const DeviceInfo info = DeviceInfo::Read(root.Path());
    // The limit counts bytes and not characters, so the result may end one byte short of it, here
    // at 127, to avoid half a letter.
    EXPECT_EQ(info.deviceName, std::string(DeviceInfo::kMaxLength - 1, 'a'));
    // A firmware file that large is no model name.
    EXPECT_EQ(info.deviceModel, DeviceInfo::kUnknown);
}

TEST(DeviceInfo, ThisDeviceAlwaysHasThreeValues) {
    const DeviceInfo& info = DeviceInfo::Current();
    // The real values differ between machines, so only the guarantees are checked: never empty and
    // never above the limit.
    for (const std::string* v : {&info.deviceName, &info.deviceModel, &info.operatingSystem}) {
        EXPECT_FALSE(v->empty());
        EXPECT_LE(v->size(), DeviceInfo::kMaxLength);
    }
    // Both calls return the same object, so the values are not built anew for each caller.
    EXPECT_EQ(&info, &DeviceInfo::Current());
}

} // namespace
