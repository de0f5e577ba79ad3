"""The systems the bench runs and talmorex's time per cycle on them.

A cloud is bench/make_cloud's system of N bodies in a cube under one law
(UnitR: the Coulomb force of LAMMPS's coul/cut in its lj units, with a
LAMMPS data file of the same bodies; Grav; Null: free bodies), written
once for every number of cycles a contender needs.
"""

import os

import timing

# The short run of every per-cycle figure: the cycles it takes off.
SHORT = 2
# How long the cycles of a long run should take, so that the difference
# stands well above the noise of starting a process.
TARGET_SECONDS = 0.4
# The most cycles a run may have: Tiempo is a 16-bit count of time units
# and a cycle is half of one; and a run writes at most this much text.
MOST_CYCLES = 65534
MOST_BYTES = 60e6


class Cloud:
    def __init__(self, build, work, bodies, law):
        self.build = build
        self.work = work
        self.bodies = bodies
        self.law = law
        self.written = {}

    def name(self, cycles):
        return "%s-%d-%d" % (self.law, self.bodies, cycles)

    def source(self, cycles):
        """The source for cycles cycles (and, for UnitR, the LAMMPS data)."""
        if cycles not in self.written:
            base = os.path.join(self.work, self.name(cycles))
            command = [os.path.join(self.build, "bench", "make_cloud"), str(self.bodies), str(cycles), self.law,
                       base + ".src"]
            if self.law == "UnitR":
                command.append(base + ".data")
            timing.run(command, self.work)
            self.written[cycles] = base
        return self.written[cycles] + ".src"

    def data(self):
        """The LAMMPS data file of the cloud's bodies."""
        return self.written[min(self.written)] + ".data"


def talmorex_seconds(cloud, cycles, options):
    source = cloud.source(cycles)
    program = os.path.join(cloud.build, "engine", "talmorex")
    seconds, _ = timing.run([program, source, source[:-4] + ".fms"] + options, cloud.work)
    return seconds


def most_cycles(cloud):
    """Within the limits above, for a frame of about 10 bytes a number."""
    return int(min(MOST_CYCLES, max(SHORT + 4, MOST_BYTES / (max(1, cloud.bodies) * 3 * 10))))


def cycles_for(per_cycle_ms, most):
    """A long run that lasts about TARGET_SECONDS, of an even count."""
    wanted = SHORT + max(4, int(TARGET_SECONDS * 1e3 / max(per_cycle_ms, 1e-6)))
    return min(most, wanted) // 2 * 2


def calibrated_cycles(seconds, most):
    """The count of a long run, from trials of growing length until their
    difference from the short run stands above the noise."""
    trial = min(most, SHORT + 8)
    while True:
        # A run can only be slowed by the rest of the machine, never sped up.
        difference = min(seconds(trial) - seconds(SHORT) for _ in range(2))
        if difference >= TARGET_SECONDS / 4 or trial >= most:
            return cycles_for(max(difference, 0.0) * 1e3 / (trial - SHORT), most)
        trial = min(most, trial * 8)


def talmorex_per_cycle(cloud, options):
    """A sample function for talmorex with options on cloud, ms a cycle,
    its long run sized by trials."""
    cycles = calibrated_cycles(lambda c: talmorex_seconds(cloud, c, options), most_cycles(cloud))

    def sample():
        long = talmorex_seconds(cloud, cycles, options)
        short = talmorex_seconds(cloud, SHORT, options)
        return (long - short) / (cycles - SHORT) * 1e3

    sample.cycles = cycles
    return sample
