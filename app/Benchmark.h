#pragma once

#include "app/CommandLine.h"

#include <string>

namespace quillory {

// quillory --benchmark: plays one whole round of a map with a scripted driver and prints its
// figures as one JSON line on standard output. The map is --scene, else the largest ("Level_24"),
// else the largest map there is, else "RoundTestbed". The round runs from the first tap to its
// end (or to --frames frames after the tap), with the shared generator seeded from --seed (1
// unless given). With --data-dir the round's coins, blueprints and distance reach that record
// as after a played round; without it the run keeps its data in a temporary folder it removes.
// Headless runs step a manual clock, so the same map and seed give the same figures but for the
// times.
int RunBenchmark(const CommandLine& options, const std::string& program);

} // namespace quillory
