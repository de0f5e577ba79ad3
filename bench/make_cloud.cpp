// Writes a source for the engine: a cloud of bodies in a cube, all under one
// law, and optionally the same cloud as a LAMMPS data file (positions and
// charges, masses 1) for the peer comparison.
//
//   make_cloud BODIES CYCLES LAW SOURCE [LAMMPS_DATA]
//
// LAW is Grav, UnitR (charges and masses 1: the force of LAMMPS's coul/cut
// in lj units) or Null.  CYCLES is even.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kSide = 20.0;

struct Body {
  float X, Y, Z, Charge;
};

// Six significant digits: the text reads back to the same value in single
// and in double precision up to their own rounding.
std::string Real(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// A cycle is half a time unit, so that up to 65534 cycles fit the 16-bit
// Tiempo.  Gravity: masses 1e6.  UnitR: field 0 holds the mass 1 (no law),
// field 1 the charge.  Null: no field at all, so only the frames cost
// anything.
int WriteSource(const char* path, const std::vector<Body>& bodies, int cycles, const std::string& law) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return 1;
  const bool charged = law == "UnitR";
  const int fields = law == "Null" ? 0 : charged ? 2 : 1;
  std::fprintf(f, "DefEntorno = { Tiempo = %d; IncTemporal = 0.5; SpaceDimension = 3; NumCampos = %d;\n", cycles / 2,
               fields);
  std::fprintf(f, "  NumBodys = %zu; SinInteraccion = No; }\nDefSistema = {\n", bodies.size());
  for (size_t i = 0; i < bodies.size(); ++i) {
    const Body& b = bodies[i];
    std::string kinds = charged ? "{Null, UnitR}" : fields ? "{Grav}" : "{}";
    std::string params = charged ? "{1, " + Real(b.Charge) + "}" : fields ? "{1e6}" : "{}";
    std::fprintf(f, " { {%s, %s, %s}, {0, 0, 0}, %s, %s }%s\n", Real(b.X).c_str(), Real(b.Y).c_str(), Real(b.Z).c_str(),
                 kinds.c_str(), params.c_str(), i + 1 < bodies.size() ? "," : "");
  }
  std::fputs("}\n", f);
  return std::fclose(f) != 0;
}

int WriteLammpsData(const char* path, const std::vector<Body>& bodies) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return 1;
  std::fprintf(f, "cloud for the engine comparison\n\n%zu atoms\n1 atom types\n\n", bodies.size());
  std::fprintf(f, "%g %g xlo xhi\n%g %g ylo yhi\n%g %g zlo zhi\n\nMasses\n\n1 1.0\n\nAtoms # charge\n\n", -kSide,
               2 * kSide, -kSide, 2 * kSide, -kSide, 2 * kSide);
  for (size_t i = 0; i < bodies.size(); ++i) {
    const Body& b = bodies[i];
    std::fprintf(f, "%zu 1 %s %s %s %s\n", i + 1, Real(b.Charge).c_str(), Real(b.X).c_str(), Real(b.Y).c_str(),
                 Real(b.Z).c_str());
  }
  return std::fclose(f) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fputs("usage: make_cloud BODIES CYCLES Grav|UnitR|Null SOURCE [LAMMPS_DATA]\n", stderr);
    return 2;
  }
  const int n = std::atoi(argv[1]);
  const int cycles = std::atoi(argv[2]);
  const std::string law = argv[3];
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> pos(0.0, kSide);
  std::uniform_real_distribution<double> charge(0.05, 0.15);
  std::vector<Body> bodies(n);
  for (Body& b : bodies) {
    b.X = std::stof(Real(pos(rng)));
    b.Y = std::stof(Real(pos(rng)));
    b.Z = std::stof(Real(pos(rng)));
    b.Charge = std::stof(Real(charge(rng)));
  }
  if (WriteSource(argv[4], bodies, cycles, law)) return 1;
  if (argc > 5 && WriteLammpsData(argv[5], bodies)) return 1;
  return 0;
}
