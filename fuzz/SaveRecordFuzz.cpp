// The save record's XML reader: anything it accepts must write back to a record it reads again.
#include "engine/core/Log.h"
#include "game/settings/Serializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Log::SetQuiet(true), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::Result<quillory::SaveData> record = quillory::Serializer::DeserializeObject(text);
    if (record) {
        const std::string written = quillory::Serializer::SerializeObject(record.value());
        if (!quillory::Serializer::DeserializeObject(written)) {
            std::abort();
        }
    }
    return 0;
}
