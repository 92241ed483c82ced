#pragma once

#include "app/CommandLine.h"

#include <string>

namespace quillory {

// quillory --benchmark: plays one whole round of a map with a scripted driver and prints its
// figures as one JSON line on standard output. The map is --scene, else the largest ("Level_24"),
// else the largest map there is, else "RoundTestbed". The round runs from the first tap to its
// end (or to --frames frames after the tap), with the shared generator seeded from --seed (1
// unless given). Then the driver taps through the meters and after screens as a player would,
// until the menu is back; those screens book the round's coins, blueprints, distance and goal
// rewards and save the record, in --data-dir if given, else in a temporary folder that the run
// removes.
// Headless runs step a manual clock, so the same map and seed give the same figures but for the
// times.
int RunBenchmark(const CommandLine& options, const std::string& program);

} // namespace quillory
