#!/usr/bin/python3
"""Plots the total energy of a run against time, from the table that
talmorex --energy=FILE writes, to a PNG picture.

  plot_energy.py TABLE PICTURE

The table's columns are cycle, time, kinetic, potential, total, px, py,
pz, Lx, Ly and Lz; lines beginning with '#' are comments.  The picture
shows the relative change of the total energy from frame 0's, which is
what a conserving run keeps near 0.
"""

import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402


def main():
    table, picture = sys.argv[1], sys.argv[2]
    rows = np.loadtxt(table, comments="#", ndmin=2)
    time, total = rows[:, 1], rows[:, 4]
    change = (total - total[0]) / abs(total[0]) if total[0] != 0 else total - total[0]
    figure, axes = plt.subplots(figsize=(6, 3.5), dpi=100)
    axes.plot(time, change, marker=".")
    axes.set_xlabel("time")
    axes.set_ylabel("total energy, change from frame 0" + (" (relative)" if total[0] != 0 else ""))
    axes.ticklabel_format(axis="y", style="sci", scilimits=(0, 0))
    axes.grid(True, alpha=0.3)
    figure.tight_layout()
    figure.savefig(picture)
    print("%s: %d frames, largest change %.3g" % (picture, len(rows), np.max(np.abs(change))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
