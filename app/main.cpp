/*
 * Turns the command line into one run of the game: a parse error, a help request or a version
 * request ends the program early, and otherwise the parsed options go to RunGame, whose result
 * becomes the exit status.
 */
#include "app/Benchmark.h"
#include "app/CommandLine.h"
#include "app/Game.h"
#include "app/ProgramAllocations.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "quillory";
    // With an argc of 0 there is no program name to skip, so the range stays empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    quillory::CommandLineResult parsed = quillory::ParseCommandLine(args);
    if (!parsed.options) {
        std::fprintf(stderr, "%s: %s\n\n%s", program.c_str(), parsed.error.c_str(),
                     quillory::UsageText(program).c_str());
        return 2;
    }
    if (parsed.options->showHelp) {
        std::fputs(quillory::UsageText(program).c_str(), stdout);
        return 0;
    }
    if (parsed.options->showVersion) {
        std::printf("quillory %s\n", QUILLORY_VERSION);
        return 0;
    }
    quillory::SetAllocationCounter(&quillory::ProgramAllocations);
    return quillory::RunGame(*parsed.options, program);
}
