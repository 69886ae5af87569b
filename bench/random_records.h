// Random records and small changes of them, over every field of the settings
// record or over the 28 steps of custom recipe 0 (the other three recipes as
// at start): the stall search climbs with them, bench/view_check draws them.
#pragma once

#include "bench/window_chart.h"

#include <cstdint>
#include <random>
#include <string>

namespace pultara::bench {

using Rng = std::mt19937_64;

double Uniform(Rng &rng);
std::uint64_t UniformInt(Rng &rng, std::uint64_t lo, std::uint64_t hi);

// A settings record with every field drawn at random (the start value, small
// numbers, any size on a log scale, edge values, ...), and one to three of a
// record's fields changed.
Records RandomSettings(Rng &rng);
Records MutateSettings(Rng &rng, const Records &from);
// The fields, as " Name=value" each.
std::string DescribeSettings(const Records &r);

// Custom recipe 0 of random steps (now and then one or two steps repeated:
// long holds, swings), and one to three of its steps changed.
Records RandomRecipe(Rng &rng);
Records MutateRecipe(Rng &rng, const Records &from);
// The step count and the steps, as " (code,param,value)" each.
std::string DescribeRecipe(const Records &r);

} // namespace pultara::bench
