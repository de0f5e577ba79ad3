// What the engine says about itself: its name on standard error, the
// banner every run begins with, and the answers to --help and --version.
#pragma once

#include <cstdio>

namespace engine {

constexpr char kProgramName[] = "talmorex";
constexpr char kProgramVersion[] = "1.2";

// The four lines written before the command line is read.
void WriteBanner(std::FILE* out);

// When an argument is exactly --help or --version, writes the help or the
// name and version on out and returns true (the run then ends with code,
// before the banner: 0, or 1 when the answer could not be written).
bool AnswerHelpOrVersion(int argc, const char* const* argv, std::FILE* out, int& code);

}  // namespace engine
