/*
 * Sends share requests through the static entry point and checks what the local sheet leaves
 * behind: a PNG in the "shared" folder and a line in the log. Pictures are read back with a
 * separate decoder, so an encoding mistake cannot cancel itself out. Other tests cover refused
 * names, a blocked data folder, and a recorder that takes requests while it is alive. The fixture
 * points the data folder at a temporary directory and restores it afterwards.
 */
#include "engine/platform/ShareSheet.h"

#include "engine/core/Image.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/platform/LocalShareSheet.h"
#include "engine/platform/ShareRecorder.h"
#include "tests/support/TempDir.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace {

using engine::Image;
using engine::LogCapture;
using engine::ShareRequest;
using engine::ShareSheet;

// Points the data folder at a fresh temporary one for the test.
class ShareSheetTest : public testing::Test {
protected:
    void SetUp() override {
        previousDataDir = engine::Paths::DataDir();
        engine::Paths::SetDataDir(data.Path() / "player");
    }
    // TearDown runs before the fixture's members are destroyed, so the old path is back before the
    // temporary directory goes.
    void TearDown() override { engine::Paths::SetDataDir(previousDataDir); }

    // Three columns and two rows of distinct colours, so a flip or a channel swap shows.
    static Image Picture() {
        Image image(3, 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                // Alpha varies too, so a lost alpha channel would show. Pixel (2, 1), for example,
                // is 80, 100, 197, 135.
                image.SetPixel(x, y,
                               {static_cast<uint8_t>(40 * x), static_cast<uint8_t>(100 * y),
                                static_cast<uint8_t>(200 - x - y), static_cast<uint8_t>(255 - 60 * x)});
            }
        }
        return image;
    }

    static ShareRequest Request(const std::string& fileName = "tempScreenshot") {
        return ShareRequest{Picture(), fileName, "Quillory", "Look at my city!",
                            "https://quillory.example/app"};
    }

    // Built by hand instead of asking the sheet, so the test can check the sheet's own answer
    // against it.
    std::filesystem::path SharedFolder() const { return data.Path() / "player" / "shared"; }

    testing_support::TempDir data;
    std::filesystem::path previousDataDir;
    LogCapture log;
};

TEST_F(ShareSheetTest, LocalSheetKeepsThePictureAsPngAndLogsTheShare) {
    ASSERT_TRUE(ShareSheet::Share(Request()));
    std::filesystem::path file = SharedFolder() / "tempScreenshot.png";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(engine::LocalShareSheet::SharedFolder(), SharedFolder());

    int width = 0, height = 0, channels = 0;
    // The decoder allocates the buffer, so it must be released with stbi_image_free, also when an
    // assertion leaves the test early. The final 4 asks for RGBA whatever the file stores.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load(file.string().c_str(), &width, &height, &channels, 4), stbi_image_free);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    ASSERT_EQ(width, 3);
    ASSERT_EQ(height, 2);
    // Three by two pixels of four bytes make the 24 bytes copied here.
    Image reread(width, height, std::vector<uint8_t>(pixels.get(), pixels.get() + width * height * 4));
    EXPECT_EQ(reread.Pixels(), Picture().Pixels());

    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, engine::Log::Level::Info);
    for (const char* part :
         {"Quillory", "Look at my city!", "https://quillory.example/app", "tempScreenshot.png"}) {
        EXPECT_TRUE(log.Contains(part)) << part;
    }
}

TEST_F(ShareSheetTest, SharingAgainReplacesThePictureAndLeavesNoPartialFile) {
    ASSERT_TRUE(ShareSheet::Share(Request()));
    ShareRequest second = Request();
    // A different size from the first picture, so the width read below tells which one is in the
    // file.
    second.picture = Image(1, 1, {1, 2, 3, 4});
    ASSERT_TRUE(ShareSheet::Share(second));
    int width = 0, height = 0, channels = 0;
    std::filesystem::path file = SharedFolder() / "tempScreenshot.png";
    // Reads only the picture's header, which is enough to get its size.
    ASSERT_TRUE(stbi_info(file.string().c_str(), &width, &height, &channels));
    EXPECT_EQ(width, 1);
    // Counts the folder's entries, the empty braces being the end iterator. A leftover temporary
    // file would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(SharedFolder()), {}), 1);
}

TEST_F(ShareSheetTest, UnusableRequestsAreRefusedWithoutWritingAnything) {
    // A pixel buffer that does not match the size leaves the image empty.
    ShareRequest empty = Request();
    empty.picture = Image(2, 2, {1, 2, 3});
    // The names cover climbing out of the folder, a subfolder, an empty name, a leading dot and a
    // space. The last request has a good name but an empty picture.
    for (const ShareRequest& bad : {Request("../escape"), Request("a/b"), Request(""), Request(".hidden"),
                                    Request("bad name"), empty}) {
        log.Clear();
        EXPECT_FALSE(ShareSheet::Share(bad)) << bad.fileName;
        ASSERT_EQ(log.Lines().size(), 1u) << bad.fileName;
        EXPECT_EQ(log.Lines()[0].level, engine::Log::Level::Error);
        // The player's message must not end up in the log when the request is refused.
        EXPECT_FALSE(log.Contains("Look at my city!"));
    }
    // From the shared folder, "../escape" would land here, one level up.
    EXPECT_FALSE(std::filesystem::exists(data.Path() / "player" / "escape.png"));
    // The folder itself may have been created, but it has to be empty.
    EXPECT_FALSE(std::filesystem::exists(SharedFolder()) && !std::filesystem::is_empty(SharedFolder()));
}

TEST_F(ShareSheetTest, ABlockedDataFolderIsAnErrorNotACrash) {
    // With a file at this path, the shared folder cannot be made inside it.
    std::ofstream(data.Path() / "player") << "a file where the folder should be";
    EXPECT_FALSE(ShareSheet::Share(Request()));
    EXPECT_TRUE(log.Contains("cannot create"));
}

TEST_F(ShareSheetTest, RecorderTakesTheRequestInsteadOfTheDevice) {
    {
        // The recorder lives for this block only. Once it is destroyed, the same call reaches the
        // local sheet again, which the checks after the block rely on.
        engine::ShareRecorder recorder;
        ASSERT_TRUE(ShareSheet::Share(Request()));
        ASSERT_EQ(recorder.Requests().size(), 1u);
        const ShareRequest& seen = recorder.Requests()[0];
        EXPECT_EQ(seen.fileName, "tempScreenshot");
        EXPECT_EQ(seen.subject, "Quillory");
        EXPECT_EQ(seen.text, "Look at my city!");
        EXPECT_EQ(seen.link, "https://quillory.example/app");
        EXPECT_EQ(seen.picture.Pixels(), Picture().Pixels());
    }
    // Nothing was written while the recorder was in place. This has to be checked before the next
    // share creates the folder.
    EXPECT_FALSE(std::filesystem::exists(SharedFolder()));
    EXPECT_TRUE(ShareSheet::Share(Request()));
    EXPECT_TRUE(std::filesystem::exists(SharedFolder() / "tempScreenshot.png"));
}

} // namespace
