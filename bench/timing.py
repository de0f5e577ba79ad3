"""Timing whole processes for the bench, the same way for every contender.

A figure's contenders run in turn (A B A B ...) for a number of rounds, so
that a machine whose speed drifts during the bench moves them all alike;
each figure is shown as the minimum and the median of its rounds.  A
figure per cycle (or per step) is the difference of two runs of the same
program on the same system, one of many cycles and one of few, divided by
the difference of their counts: start-up, reading and the last write are
in both runs and fall out, for every contender alike.
"""

import os
import platform
import statistics
import subprocess
import time

# The fewest rounds of a figure taken as the difference of two runs: the
# median of three outvotes one pair that the rest of the machine disturbed,
# where with one or two that pair decides the figure, even as a negative
# time.
DIFFERENCE_ROUNDS = 3


class Figure:
    """The samples of one contender, in its unit."""

    def __init__(self, name, unit):
        self.name = name
        self.unit = unit
        self.samples = []

    def add(self, value):
        self.samples.append(value)

    def minimum(self):
        return min(self.samples)

    def median(self):
        return statistics.median(self.samples)


def run(command, cwd, capture=False, env=None):
    """Runs command in cwd; returns its wall seconds and, when asked, its
    standard output.  A failing command stops the bench with its output."""
    start = time.perf_counter()
    done = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True, timeout=900)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        raise RuntimeError("%s failed (exit %d): %s" % (" ".join(command), done.returncode, done.stderr[-2000:]))
    return seconds, done.stdout if capture else ""


def rounds(contenders, count):
    """contenders: (Figure, sample) pairs, sample() giving one value.  Runs
    every sample once a round, in turn, for count rounds."""
    for _ in range(count):
        for figure, sample in contenders:
            figure.add(sample())


def machine():
    """The processor, its threads, the date and how busy the machine is."""
    model = platform.processor() or "unknown processor"
    flags = ""
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            text = cpuinfo.read()
        for line in text.splitlines():
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
        flags = "AVX-512F" if " avx512f" in text else "AVX2" if " avx2" in text else "no AVX2"
    except OSError:
        pass
    return {
        "processor": model,
        "vector": flags,
        "threads": len(os.sched_getaffinity(0)),
        "date": time.strftime("%Y-%m-%d %H:%M %Z"),
        "load": os.getloadavg(),
    }


def ratio(a, b):
    return a / b if b else float("nan")
