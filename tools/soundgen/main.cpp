// quillory_soundgen OUTPUT_DIR: synthesises every sound the game plays into OUTPUT_DIR as 44.1 kHz
// mono 16-bit WAV files, then writes sounds.txt listing them (the build's stamp for the whole set).

#include "tools/soundgen/SoundBank.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sndfile.h>
#include <string>
#include <system_error>

namespace {

bool WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& pcm) {
    // libsndfile needs the rate, channels and format filled in before it opens a file for writing.
    SF_INFO info{};
    info.samplerate = quillory::soundgen::kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "soundgen: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    sf_count_t written = sf_write_short(file, pcm.data(), static_cast<sf_count_t>(pcm.size()));
    bool ok = written == static_cast<sf_count_t>(pcm.size());
    if (!ok) {
        std::fprintf(stderr, "soundgen: short write to %s: %s\n", path.c_str(), sf_strerror(file));
    }
    // The close comes first in the test so that it runs even after a short write; a failed close
    // also counts as a failed file.
    return sf_close(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "soundgen: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }

    // The list is gathered in memory and written after the last WAV succeeds, so a run that stops
    // early leaves sounds.txt untouched.
    std::string manifest;
    for (const auto& recipe : quillory::soundgen::SoundRecipes()) {
        auto pcm = quillory::soundgen::ToPcm16(quillory::soundgen::Synthesise(recipe));
        if (!WriteWav(out / (std::string(recipe.name) + ".wav"), pcm)) {
            return 1;
        }
        manifest += recipe.name;
        manifest += '\n';
    }

    // Binary mode keeps each line ending a single '\n' on every platform.
    std::ofstream list(out / "sounds.txt", std::ios::binary | std::ios::trunc);
    list << manifest;
    // Flushing pushes buffered text out now, so a write error is seen before the exit code is
    // chosen. A failed open is caught here too, since the stream stays in its failed state.
    if (!list.flush()) {
        std::fprintf(stderr, "soundgen: cannot write %s\n", (out / "sounds.txt").c_str());
        return 1;
    }
    return 0;
}
