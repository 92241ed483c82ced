// The JSON documents of the news feed and the data server.
#include "engine/core/Log.h"
#include "game/online/NewsManager.h"
#include "game/online/OnlineSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Log::SetQuiet(true), true);
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    static quillory::NewsManager news;
    news.ReadDocument(text);
    static quillory::OnlineSettings settings;
    settings.ReadAnswer(text);
    return 0;
}
