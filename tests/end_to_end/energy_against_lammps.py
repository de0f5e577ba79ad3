#!/usr/bin/python3
"""The energy table against LAMMPS (Debian's package) on the same system:
charged bodies of mass 1 under Coulomb repulsion, every pair counted.

  energy_against_lammps.py TALMOREX WORK

LAMMPS runs pair_style coul/cut with a cutoff beyond the system in lj
units, where the potential of a pair is q_i q_j / r: talmorex's law UnitR
with masses 1.  Both integrate alike (the leapfrog with a half first kick
moves the positions as velocity Verlet does) and both give the kinetic
energy with the velocity of the frame's own time, so the kinetic, the
potential and the total energy of every frame must agree to the rounding
of single-precision positions, far inside 1e-5.  Exits 0 when they do.
"""

import os
import random
import re
import shutil
import subprocess
import sys

BODIES = 64
STEP = 0.005
CYCLES = 400
EVERY = 40
TOLERANCE = 1e-5


def main():
    talmorex, work = os.path.abspath(sys.argv[1]), sys.argv[2]
    if shutil.which("lmp") is None:
        print("lmp not found: scripts/install-deps installs Debian's lammps")
        return 1
    os.makedirs(work, exist_ok=True)
    rng = random.Random(7)
    # Every number exact in single and double precision and in decimal,
    # so that both engines start from the same state.
    bodies = []
    for _ in range(BODIES):
        position = [rng.randint(-640, 640) / 64 for _ in range(3)]
        velocity = [rng.randint(-32, 32) / 64 for _ in range(3)]
        bodies.append((position, velocity, rng.randint(4, 12) / 8))
    source = os.path.join(work, "charges.src")
    with open(source, "w") as f:
        f.write("DefEntorno = { Tiempo = %d; IncTemporal = %r; SpaceDimension = 3; NumCampos = 2;\n"
                " NumBodys = %d; SinInteraccion = No; }\nDefSistema = {\n" % (CYCLES * STEP, STEP, BODIES))
        f.write(",\n".join(" { {%r, %r, %r}, {%r, %r, %r}, {Null, UnitR}, {1, %r} }" % (*p, *v, q)
                           for p, v, q in bodies))
        f.write("\n}\n")
    data = os.path.join(work, "charges.data")
    with open(data, "w") as f:
        f.write("charges\n\n%d atoms\n1 atom types\n\n-20 20 xlo xhi\n-20 20 ylo yhi\n-20 20 zlo zhi\n\n"
                "Masses\n\n1 1.0\n\nAtoms # charge\n\n" % BODIES)
        for i, (p, _, q) in enumerate(bodies):
            f.write("%d 1 %r %r %r %r\n" % (i + 1, q, *p))
        f.write("\nVelocities\n\n")
        for i, (_, v, _) in enumerate(bodies):
            f.write("%d %r %r %r\n" % (i + 1, *v))
    deck = os.path.join(work, "charges.in")
    with open(deck, "w") as f:
        f.write("units lj\natom_style charge\nboundary s s s\nread_data %s\npair_style coul/cut 1000.0\n"
                "pair_coeff * *\nneighbor 1.0 nsq\nneigh_modify once yes one 200\ntimestep %r\nfix 1 all nve\n"
                "thermo_style custom step pe ke etotal\nthermo_modify norm no format float %%.17g\nthermo %d\n"
                "run %d\n" % (data, STEP, EVERY, CYCLES))
    log = os.path.join(work, "charges.log")
    subprocess.run(["lmp", "-in", deck, "-log", log, "-screen", "none"], check=True, cwd=work)
    lammps = {}
    with open(log) as f:
        for line in f:
            m = re.match(r"^\s*(\d+)\s+(\S+)\s+(\S+)\s+(\S+)\s*$", line)
            if m:
                lammps[int(m.group(1))] = [float(m.group(k)) for k in (2, 3, 4)]
    table = os.path.join(work, "charges.energy")
    subprocess.run([talmorex, source, os.path.join(work, "charges.fms"), "--energy=" + table,
                    "--every=%d" % EVERY], check=True, cwd=work, stdout=subprocess.DEVNULL)
    ours = {}
    with open(table) as f:
        for line in f:
            if not line.startswith("#"):
                cols = line.split()
                ours[int(cols[0])] = [float(cols[3]), float(cols[2]), float(cols[4])]  # pe ke total
    if sorted(ours) != sorted(lammps) or len(ours) != CYCLES // EVERY + 1:
        print("frames differ: talmorex %s, LAMMPS %s" % (sorted(ours), sorted(lammps)))
        return 1
    worst = 0.0
    for step in sorted(ours):
        for name, a, b in zip(("potential", "kinetic", "total"), ours[step], lammps[step]):
            rel = abs(a - b) / abs(b)
            worst = max(worst, rel)
            if rel > TOLERANCE:
                print("step %d %s: talmorex %r, LAMMPS %r (%.2e)" % (step, name, a, b, rel))
                return 1
    print("%d frames agree with LAMMPS, the largest relative difference %.2e" % (len(ours), worst))
    return 0


if __name__ == "__main__":
    sys.exit(main())
