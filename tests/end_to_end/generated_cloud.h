// A crowded cloud of bodies in space under gravity and springs, with
// exclusion lists, so that every path of the acceleration phase runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace engine_e2e {

// Ten cycles of half a time unit, or the time and step given; the same
// text for the same arguments.
inline std::string GeneratedCloud(int bodies, const char* time = "5", const char* step = "0.5") {
  std::uint32_t state = 12345;
  auto next = [&](int range) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(range));
  };
  char text[256];
  std::snprintf(text, sizeof text,
                "DefEntorno = { Tiempo = %s; IncTemporal = %s; SpaceDimension = 3; NumCampos = 2;\n"
                " NumBodys = %d; SinInteraccion = Si; }\nDefSistema = {\n",
                time, step, bodies);
  std::string s = text;
  for (int i = 0; i < bodies; ++i) {
    const int x = next(40) - 20, xf = next(10), y = next(40) - 20, z = next(40) - 20, v = next(10);
    char exclusion[32] = "0";
    if (next(3) == 0) std::snprintf(exclusion, sizeof exclusion, "{%d, %d}", next(bodies), bodies - 1);
    const int mass = 1 + next(9), partner = next(bodies), k = 1 + next(9);
    std::snprintf(text, sizeof text, " { {%d.%d, %d, %d}, {0, 0.%d, 0}, %s, {Grav, Elast}, {%de9, {%d, 0.00%d, 2}} }%s",
                  x, xf, y, z, v, exclusion, mass, partner, k, i + 1 < bodies ? ",\n" : "\n}\n");
    s += text;
  }
  return s;
}

}  // namespace engine_e2e
