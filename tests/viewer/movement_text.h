// Movement files as the engine writes them (CR LF line ends, the entries
// in their columns, no line end after the final brace), built from their
// parts so a test can change one of them.
#pragma once

#include <string>
#include <vector>

namespace loading_test {

inline std::string EnvironmentText(int ciclos, int bodies, int dimension, const std::string& extraEntries = "") {
  return "DefEntorno =\r\n{\r\n IncTemporal    = 0.5;\r\n Ciclos         = " + std::to_string(ciclos) +
         ";\r\n NumBodys       = " + std::to_string(bodies) + ";\r\n SpaceDimension = " + std::to_string(dimension) +
         ";\r\n" + extraEntries + "}\r\n\r\n";
}

inline std::string MovementBlockText(const std::vector<std::string>& records) {
  std::string text = "\r\nMovSistema = {\r\n";
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) text += ",\r\n";
    text += records[i];
  }
  return text + "\r\n             }";
}

// Record r of a numbered motion: coordinate d of body b is r*100 + b*10 + d,
// so every stored value says which record it came from.
inline float NumberedCoordinate(int record, int body, int d) {
  return static_cast<float>(record * 100 + body * 10 + d);
}

inline std::string NumberedRecord(int record, int bodies, int dimension) {
  std::string text = "{";
  for (int b = 0; b < bodies; ++b) {
    if (b > 0) text += ",";
    text += "{";
    for (int d = 0; d < dimension; ++d) {
      if (d > 0) text += ",";
      text += std::to_string(record * 100 + b * 10 + d);
    }
    text += "}";
  }
  return text + "}";
}

inline std::vector<std::string> NumberedRecords(int count, int bodies, int dimension) {
  std::vector<std::string> records;
  for (int r = 0; r < count; ++r) records.push_back(NumberedRecord(r, bodies, dimension));
  return records;
}

}  // namespace loading_test
