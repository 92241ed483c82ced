// Every reader of the league web service's answers, fed the same bytes.
#include "engine/core/Log.h"
#include "game/online/LoginInfo.h"
#include "game/online/Operations.h"
#include "game/online/WebAccount.h"

#include <cstddef>
#include <cstdint>
#include <string>

using quillory::Operations;

// Readers that hand back a result have it discarded, so the run only shows whether parsing these
// bytes stays well behaved.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Log::SetQuiet(true), true);
    (void)quiet;
    // The explicit size keeps zero bytes inside the text, and a size of 0 gives an empty string.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const quillory::WebAccount::HTTPResponse answer{std::nullopt, text};
    if (answer.IsOK()) {
        (void)answer.AsDictionary();
    }
    (void)Operations::ReadBoard(text, true);
    (void)Operations::ReadBoard(text, false);
    (void)Operations::ReadSettings(text);
    (void)Operations::ReadRewards(text);
    (void)Operations::ReadSaveScore(text);
    (void)Operations::ReadCount(text, "total_players");
    // One object serves every input of the process, so Logout comes before each read to drop what
    // an earlier answer left.
    static quillory::LoginInfo login(nullptr);
    login.Logout();
    (void)login.ReadLoginAnswer(answer);
    return 0;
}
