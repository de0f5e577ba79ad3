// A fuzz target as an ordinary program: every file of the folders given is
// one input, handed to the target as libFuzzer would hand it.  The targets
// are thus built by every build (with its compiler and its warnings) and
// their seeds replayed by the suite (under the sanitizers in the sanitized
// build), so a change that breaks a target or a seed is caught by make
// test, not only by make fuzz.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  int inputs = 0;
  for (int a = 1; a < argc; ++a) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(argv[a]))
      if (entry.is_regular_file()) files.push_back(entry.path());
    for (const auto& file : files) {
      std::ifstream in(file, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ++inputs;
    }
  }
  std::printf("%d inputs replayed\n", inputs);
  // A target that has no seed replays nothing, which must not pass.
  return inputs > 0 ? 0 : 1;
}
