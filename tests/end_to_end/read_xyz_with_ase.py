"""Reads an extended XYZ trajectory with ASE, as the tools of the field do:
prints the frame count, then per frame its body count and time, and every
position exactly (repr of the double ASE holds).

    read_xyz_with_ase.py TRAJECTORY.xyz
"""
import sys

import ase.io

frames = ase.io.read(sys.argv[1], index=":")
print("frames", len(frames))
for atoms in frames:
    print("frame", len(atoms), repr(float(atoms.info["Time"])))
    for name, position in zip(atoms.arrays["body"], atoms.positions):
        print(name, *(repr(float(c)) for c in position))
