#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace orvane::test {

// The target of one figure of a benchmark program, declared beside the benchmark that measures it
// (a namespace-scope constant). It travels in the context of the program's JSON report, from which
// scripts/bench prints each figure with its target and whether it holds.
//
// run:    the name of the run as the report gives it, e.g. "BM_QuadView" or, for repeated runs,
//         "BM_ReadSettingInt/repeats:9_median".
// value:  "real_time" or "cpu_time" (per iteration), or the name of one of the run's counters.
// bound:  a comparison, a number and a unit, e.g. "< 100 us" or ">= 2000 pictures/s". For the two
//         times the unit is one of ns, us, ms, s and the figure is converted to it; for a counter
//         the unit only labels the number.
// what:   the figure in a few words, as the person reading the output needs it.
struct BenchTarget {
  BenchTarget(const std::string& run, const std::string& value, const std::string& bound,
              const std::string& what) {
    benchmark::AddCustomContext("target " + run + " " + value, bound + "|" + what);
  }
};

}  // namespace orvane::test
