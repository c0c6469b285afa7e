#!/usr/bin/env python3
"""Runs scripts/bench --check on saved benchmark reports and checks what it makes of them: which
run each target finds, the verdict it prints, the benchmarks it says have no target, and its exit
status. The reports have the form Google Benchmark writes (run names with the parts it adds for how
a benchmark ran, the statistics of repeated runs, targets in the context).

Usage: bench_report_test.py SOURCE_DIR
"""
import json
import os
import subprocess
import sys
import tempfile


def run(name, **fields):
    """One run as the report gives it; run_name is the name unless a statistic follows it."""
    entry = {"name": name, "run_name": fields.pop("run_name", name), "run_type": "iteration",
             "iterations": 1, "real_time": 1.0, "cpu_time": 1.0, "time_unit": "ms"}
    entry.update(fields)
    return entry


def statistic(run_name, which, real_time):
    return run(f"{run_name}_{which}", run_name=run_name, run_type="aggregate",
               aggregate_name=which, real_time=real_time)


def target(run_name, field, bound, what="figure"):
    return (f"target {run_name} {field}", f"{bound}|{what}")


CASES = [
    {
        "what": "a target without the suffixes finds its run; counters, times and units",
        "runs": [run("BM_MotionFourCameras/iterations:2000", core_percent_at_5_per_s=0.04),
                 run("BM_MotionToStatusFlag/iterations:3/manual_time", worst_ms=73.0),
                 run("BM_ExportHour/MSVC_msvideo1/iterations:1", times_real_time=80.0),
                 run("BM_ListFullDay/first_time", real_time=30000.0, time_unit="us")],
        "targets": [target("BM_MotionFourCameras", "core_percent_at_5_per_s", "< 1 %"),
                    target("BM_MotionToStatusFlag", "worst_ms", "< 500 ms"),
                    target("BM_ExportHour/MSVC_msvideo1", "times_real_time", ">= 50 x"),
                    target("BM_ListFullDay/first_time", "real_time", "< 50 ms")],
        "lines": ["0.04 %", "73.0 ms", "80.0 x", "30.0 ms"],
        "verdicts": ["holds"] * 4,
        "status": 0,
    },
    {
        "what": "a target spelt with the suffixes still finds its run, and a figure can miss",
        "runs": [run("BM_Start/10/iterations:1/real_time", median_s=2.0)],
        "targets": [target("BM_Start/10/iterations:1/real_time", "median_s", "< 1.5 s")],
        "lines": ["2.00 s"],
        "verdicts": ["DOES NOT HOLD"],
        "status": 1,
    },
    {
        "what": "the median of repeated runs; its mean and spread need no target of their own",
        "runs": [statistic("BM_ReadSettingInt/repeats:9", "mean", 0.02),
                 statistic("BM_ReadSettingInt/repeats:9", "median", 0.02),
                 statistic("BM_ReadSettingInt/repeats:9", "stddev", 0.001)],
        "targets": [target("BM_ReadSettingInt/repeats:9_median", "real_time", "< 100 us")],
        "lines": ["20.0 us"],
        "verdicts": ["holds"],
        "status": 0,
    },
    {
        "what": "a benchmark that no target covers fails the run",
        "runs": [run("BM_Covered/iterations:5", rate=10.0),
                 run("BM_ExportHour/XVID_mpeg4/iterations:1", times_real_time=45.6)],
        "targets": [target("BM_Covered", "rate", "> 1 /s")],
        "verdicts": ["holds"],
        "bare": ["BM_ExportHour/XVID_mpeg4/iterations:1"],
        "status": 1,
    },
    {
        "what": "a target whose benchmark did not run",
        "runs": [run("BM_Other/iterations:1", rate=1.0)],
        "targets": [target("BM_Other", "rate", "> 0 /s"), target("BM_Gone", "rate", "> 0 /s")],
        "verdicts": ["holds", "not run"],
        "status": 1,
    },
    {
        "what": "a name two runs of one benchmark fit is not guessed at",
        "runs": [run("BM_Twice/iterations:1", rate=1.0), run("BM_Twice/iterations:10", rate=1.0)],
        "targets": [target("BM_Twice", "rate", "> 0 /s"),
                    target("BM_Twice/iterations:10", "rate", "> 0 /s")],
        "verdicts": ["holds", "names BM_Twice/iterations:1, BM_Twice/iterations:10"],
        "status": 1,
    },
    {
        "what": "a run that failed, and a counter the run lacks",
        "runs": [run("BM_Broken/iterations:1", error_occurred=True, error_message="no service"),
                 run("BM_Quiet/iterations:1")],
        "targets": [target("BM_Broken", "worst_ms", "< 500 ms"),
                    target("BM_Quiet", "worst_ms", "< 500 ms")],
        "verdicts": ["error: no service", "no figure 'worst_ms'"],
        "status": 1,
    },
    {
        "what": "with a filter, only the targets of the benchmarks it selects count",
        "filter": "Motion",
        "runs": [run("BM_MotionToStatusFlag/iterations:3/manual_time", worst_ms=73.0)],
        "targets": [target("BM_MotionToStatusFlag", "worst_ms", "< 500 ms"),
                    target("BM_PlayHourAtX64", "real_time", "< 200 ms")],
        "verdicts": ["holds"],
        "status": 0,
    },
]


def check(bench, folder, case):
    """The faults of one case, as texts."""
    path = os.path.join(folder, "bench_case.json")
    with open(path, "w") as f:
        json.dump({"context": dict(case["targets"]), "benchmarks": case["runs"]}, f)
    command = [sys.executable, bench, "--check", path]
    if "filter" in case:
        command[2:2] = ["--filter", case["filter"]]
    done = subprocess.run(command, capture_output=True, text=True)
    output = done.stdout + done.stderr
    faults = []
    if done.returncode != case["status"]:
        faults.append(f"exit {done.returncode}, expected {case['status']}")
    figures = [line for line in output.splitlines() if "   target " in line]
    # The bound fills 20 columns after "target"; the verdict follows it.
    verdicts = [line.rsplit("   target ", 1)[1][20:].strip() for line in figures]
    if verdicts != case["verdicts"]:
        faults.append(f"verdicts {verdicts}, expected {case['verdicts']}")
    for text in case.get("lines", []):
        if not any(text in line for line in figures):
            faults.append(f"no figure shows '{text}'")
    bare = [line.split()[1] for line in output.splitlines() if line.endswith(" has no target")]
    if bare != case.get("bare", []):
        faults.append(f"without a target: {bare}, expected {case.get('bare', [])}")
    if bare and "without a target" not in output.splitlines()[-1]:
        faults.append("the summary does not count the benchmarks without a target")
    return faults, output


def main():
    bench = os.path.join(sys.argv[1], "scripts", "bench")
    failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for case in CASES:
            faults, output = check(bench, folder, case)
            if faults:
                failed += 1
                print(f"FAIL {case['what']}:\n  " + "\n  ".join(faults) + "\n" + output)
            else:
                print(f"ok   {case['what']}")
        # A report that cannot be read fails the check, saying which.
        missing = os.path.join(folder, "bench_missing.json")
        done = subprocess.run([sys.executable, bench, "--check", missing], capture_output=True,
                              text=True)
        if done.returncode != 1 or "bench_missing" not in done.stdout:
            failed += 1
            print(f"FAIL an unreadable report: exit {done.returncode}\n{done.stdout}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
