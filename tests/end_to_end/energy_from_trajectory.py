#!/usr/bin/python3
"""The energy table against its own definition, recomputed here from the
exact trajectory: for a system that mixes every law, springs that agree
and springs that do not, exclusion lists and pairs of different laws, in
one, two and three dimensions, talmorex writes the NetCDF trajectory and
the energy table of the same run; this reads the trajectory with
netCDF4 and MDAnalysis, works the forces and every column of the table
out again in double precision from the positions and velocities it holds,
and compares.

  energy_from_trajectory.py TALMOREX WORK

Exits 0 when every column of every row agrees and both readers read the
same trajectory.
"""

import math
import os
import random
import subprocess
import sys
import warnings

import netCDF4
import numpy as np

G = -6.67e-11
K = 8.99e9
GRAV, COULOMB, ELAST, UNITA, UNITR, NULL = 0, 1, 2, 3, 4, 255
NAMES = {GRAV: "Grav", COULOMB: "Coulomb", ELAST: "Elast", UNITA: "UnitA", UNITR: "UnitR", NULL: "Null"}
CYCLES = 12
STEP = 0.25


def f32(x):
    return float(np.float32(x))


def make_system(rng, n, dims):
    """Bodies: position, velocity, three fields (law, parameter or list), exclusions."""
    bodies = []
    for i in range(n):
        position = [rng.randint(-320, 320) / 32 for _ in range(dims)]
        velocity = [rng.randint(-16, 16) / 64 for _ in range(dims)]
        mass = rng.choice([1e9, 3e9, 5e9])
        laws = [rng.choice([GRAV, GRAV, GRAV, UNITA, NULL]),
                rng.choice([COULOMB, COULOMB, UNITR, UNITA, NULL]),
                rng.choice([ELAST, ELAST, ELAST, UNITR])]
        charge = rng.choice([-2e-5, 1e-5, 3e-5]) if laws[1] == COULOMB else rng.choice([-0.5, 0.25, 0.75])
        bodies.append({"x": position, "v": velocity, "laws": laws, "params": [mass, charge, 0.0], "springs": [],
                       "excludes": []})
    # Springs: chains of partners that agree, some with a k or an L of
    # their own, some named from one side only.
    for i in range(n - 1):
        k, rest = rng.choice([2e8, 4e8]), rng.choice([1.0, 1.5, 2.5])
        j = i + 1
        bodies[i]["springs"].append((j, k, rest))
        kind = rng.randrange(4)
        if kind == 0:
            continue  # one side only
        bodies[j]["springs"].append((i, k * (2 if kind == 1 else 1), rest))
    for i in range(n):
        if rng.randrange(3) == 0:
            bodies[i]["excludes"] = sorted(rng.sample([j for j in range(n) if j != i], 2))
    return bodies


def write_source(path, bodies, dims):
    n = len(bodies)
    pool = 1
    lines = []
    for b in bodies:
        def vec(v):
            return "{" + ", ".join(repr(c) for c in v) + "}"
        excl = "0"
        if b["excludes"]:
            excl = "{" + ", ".join(str(j) for j in b["excludes"]) + "}"
            b["exclusion_start"] = pool
            pool += len(b["excludes"]) + 1
        params = []
        for f in range(3):
            if f == 2:
                triples = [x for t in b["springs"] for x in t]
                params.append("{" + ", ".join(repr(x) for x in triples) + "}" if triples else "{%d}" % n)
                b["spring_start"] = pool
                pool += len(triples) + 1
            else:
                params.append(repr(b["params"][f]))
        lines.append(" { %s, %s, %s, {%s}, {%s} }" % (vec(b["x"]), vec(b["v"]), excl,
                                                      ", ".join(NAMES[c] for c in b["laws"]), ", ".join(params)))
    with open(path, "w") as f:
        f.write("DefEntorno = { Tiempo = %r; IncTemporal = %r; SpaceDimension = %d; NumCampos = 3;\n"
                " NumBodys = %d; SinInteraccion = Si; }\nDefSistema = {\n%s\n}\n" % (
                    CYCLES * STEP, STEP, dims, n, ",\n".join(lines)))


def spring(b, j):
    """The first triple of body b's spring list that names j."""
    for partner, k, rest in b["springs"]:
        if partner == j:
            return k, rest
    return None


def acts(bodies, i, j, f):
    """Body j acts on body i in field f."""
    law = bodies[j]["laws"][f]
    if law == NULL or j in bodies[i]["excludes"]:
        return False
    return law != ELAST or spring(bodies[i], j) is not None


def reciprocal(bodies, i, j, f):
    law = bodies[i]["laws"][f]
    if law == NULL or law != bodies[j]["laws"][f]:
        return False
    if j in bodies[i]["excludes"] or i in bodies[j]["excludes"]:
        return False
    if law != ELAST:
        return True
    a, b = spring(bodies[i], j), spring(bodies[j], i)
    return a is not None and b is not None and tuple(map(f32, a)) == tuple(map(f32, b))


def distance(x, i, j):
    d = [f32(x[i][k] - x[j][k]) for k in range(len(x[i]))]
    return f32(math.sqrt(sum(c * c for c in d))), d


def magnitude(bodies, i, j, f, r):
    """The law of j on i in field f: the acceleration along the line from j."""
    bi, bj = bodies[i], bodies[j]
    mi, qi, qj = f32(bi["params"][0]), f32(bi["params"][f]), f32(bj["params"][f])
    law = bj["laws"][f]
    if law == GRAV:
        return G * f32(bj["params"][0]) / (r * r)
    if law == COULOMB:
        return K * qj * qi / (r * r * mi)
    if law == UNITA:
        return -qj * qi / (r * r * mi)
    if law == UNITR:
        return qj * qi / (r * r * mi)
    s = spring(bi, j)
    return 0.0 if s is None else -f32(s[0]) * (r - f32(s[1])) / mi


def potential(bodies, i, j, f, r):
    bi, bj = bodies[i], bodies[j]
    law = bi["laws"][f]
    if law == GRAV:
        return G * f32(bi["params"][0]) * f32(bj["params"][0]) / r
    qi, qj = f32(bi["params"][f]), f32(bj["params"][f])
    if law == COULOMB:
        return K * qi * qj / r
    if law == UNITA:
        return -qi * qj / r
    if law == UNITR:
        return qi * qj / r
    k, rest = spring(bi, j)
    return 0.5 * f32(k) * (r - f32(rest)) ** 2


def row_of(bodies, x, v, frame, dims):
    n = len(bodies)
    masses = [f32(b["params"][0]) for b in bodies]
    acc = [[0.0] * dims for _ in range(n)]
    pot = 0.0
    for i in range(n):
        for j in range(n):
            if i == j:
                continue
            r, d = distance(x, i, j)
            if r == 0:
                continue
            for f in range(3):
                if acts(bodies, i, j, f):
                    g = magnitude(bodies, i, j, f, r)
                    for k in range(dims):
                        acc[i][k] += g * d[k] / r
                if j > i and reciprocal(bodies, i, j, f):
                    pot += potential(bodies, i, j, f, r)
    half = 0.0 if frame == 0 else STEP / 2
    kin, p, l = 0.0, [0.0] * 3, [0.0] * 3
    for i in range(n):
        vel = [v[i][k] + half * acc[i][k] for k in range(dims)] + [0.0] * (3 - dims)
        pos = list(x[i]) + [0.0] * (3 - dims)
        kin += 0.5 * masses[i] * sum(c * c for c in vel)
        for k in range(3):
            p[k] += masses[i] * vel[k]
        cross = [pos[1] * vel[2] - pos[2] * vel[1], pos[2] * vel[0] - pos[0] * vel[2], pos[0] * vel[1] - pos[1] * vel[0]]
        for k in range(3):
            l[k] += masses[i] * cross[k]
    # What the sums of the momenta are made of, for the tolerance of a sum
    # that cancels.
    speed = [math.sqrt(sum(c * c for c in v[i])) for i in range(n)]
    scale_p = sum(masses[i] * speed[i] for i in range(n)) or 1.0
    scale_l = sum(masses[i] * speed[i] * math.sqrt(sum(c * c for c in x[i])) for i in range(n)) or 1.0
    return [kin, pot, kin + pot] + p + l, (scale_p, scale_l)


def check(talmorex, work, dims):
    rng = random.Random(dims)
    bodies = make_system(rng, 14, dims)
    source = os.path.join(work, "mixed%d.src" % dims)
    write_source(source, bodies, dims)
    table, trajectory = source[:-4] + ".energy", source[:-4] + ".nc"
    run = subprocess.run([talmorex, source, source[:-4] + ".fms", "--energy=" + table, "--netcdf=" + trajectory],
                         cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        return "talmorex ended with %d: %s" % (run.returncode, run.stderr)
    n = len(bodies)
    nonreciprocal = sum(1 for i in range(n) for j in range(i + 1, n) for f in range(3)
                        if (acts(bodies, i, j, f) or acts(bodies, j, i, f)) and not reciprocal(bodies, i, j, f))
    if " AVISO - %d pares no reciprocos" % nonreciprocal not in run.stderr:
        return "standard error does not give %d non-reciprocal pairs: %s" % (nonreciprocal, run.stderr)
    with open(table) as f:
        lines = f.read().splitlines()
    if lines[:2] != ["# cycle time kinetic potential total px py pz Lx Ly Lz",
                     "# non-reciprocal pairs: %d" % nonreciprocal]:
        return "the table's comments: %s" % lines[:2]
    rows = [[float(c) for c in line.split()] for line in lines[2:]]
    data = netCDF4.Dataset(trajectory)
    coordinates, velocities = data["coordinates"][:], data["velocities"][:]
    if coordinates.shape != (CYCLES + 1, n, 3) or len(rows) != CYCLES + 1:
        return "frames: %s in the trajectory, %d rows" % (coordinates.shape, len(rows))
    if np.any(coordinates[:, :, dims:] != 0) or np.any(velocities[:, :, dims:] != 0):
        return "components beyond the dimensions are not 0"
    for frame, row in enumerate(rows):
        x = [[float(c) for c in coordinates[frame, i, :dims]] for i in range(n)]
        v = [[float(c) for c in velocities[frame, i, :dims]] for i in range(n)]
        if row[0] != frame or row[1] != frame * float(np.float32(STEP)):
            return "frame %d: cycle and time %s %s" % (frame, row[0], row[1])
        expected, (scale_p, scale_l) = row_of(bodies, x, v, frame, dims)
        scale_e = abs(expected[0]) + abs(expected[1]) or 1.0
        for col, (got, want) in enumerate(zip(row[2:], expected)):
            scale = scale_e if col < 3 else scale_p if col < 6 else scale_l
            if abs(got - want) > 1e-6 * scale:
                return "frame %d, column %d: %r in the table, %r worked out (scale %g)" % (frame, col + 2, got, want, scale)
    # A second reader of the same file: MDAnalysis.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        from MDAnalysis.coordinates.TRJ import NCDFReader
        reader = NCDFReader(trajectory)
        if reader.n_frames != CYCLES + 1 or reader.n_atoms != n:
            return "MDAnalysis reads %d frames of %d atoms" % (reader.n_frames, reader.n_atoms)
        for frame, ts in enumerate(reader):
            if not np.array_equal(ts.positions, coordinates[frame]) or not np.array_equal(ts.velocities, velocities[frame]):
                return "MDAnalysis reads frame %d otherwise" % frame
            if ts.time != float(data["time"][frame]):
                return "MDAnalysis reads the time of frame %d as %r" % (frame, ts.time)
    return None


def main():
    talmorex, work = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.makedirs(work, exist_ok=True)
    failed = 0
    for dims in (1, 2, 3):
        problem = check(talmorex, work, dims)
        print("%dD: %s" % (dims, problem or "every row agrees with the trajectory, both readers agree"))
        failed |= problem is not None
    return failed


if __name__ == "__main__":
    sys.exit(main())
