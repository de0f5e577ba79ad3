// A small program that works the window back end the way the viewer does,
// for scripts/window-test to drive under an X server: it draws frames and
// a menu text, reads typed lines at a prompt, draws each one, saves its own
// picture as a PNG whenever it waits for a line, and ends on the line "fin".
//
//   window_probe [--mode=M] [--scale=N] [--png=FILE] [--busy=MS] [--key-wait]
//                EXPECTED...
//
// Each EXPECTED is the line that must be typed next (exit code 3 when
// another one comes).  --busy keeps it busy for MS milliseconds after each
// line, without reading the keyboard, so that keys typed meanwhile have to
// wait in the keyboard buffer.  --key-wait waits for one key after each
// line; the characters that key typed must not reach the next line.  Exit codes: 0 after "fin", 4 when the window
// was closed, 6 when no window could be opened, 7 when a busy wait took
// the processor instead of sleeping.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "viewer/screen/backends.h"

namespace {

struct ProbeOptions {
  int Mode = 18;
  int Scale = 1;
  int BusyMs = 300;
  bool KeyWait = false;
  std::string Png;
  std::vector<std::string> Expected;
};

int ReadOptions(int argc, char** argv, ProbeOptions& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--mode=", 0) == 0) {
      options.Mode = std::atoi(arg.c_str() + 7);
    } else if (arg.rfind("--scale=", 0) == 0) {
      options.Scale = std::atoi(arg.c_str() + 8);
    } else if (arg.rfind("--busy=", 0) == 0) {
      options.BusyMs = std::atoi(arg.c_str() + 7);
    } else if (arg == "--key-wait") {
      options.KeyWait = true;
    } else if (arg.rfind("--png=", 0) == 0) {
      options.Png = arg.substr(6);
    } else if (arg.rfind("--", 0) == 0) {
      std::fprintf(stderr, "window_probe: unknown option %s\n", arg.c_str());
      return 1;
    } else {
      options.Expected.push_back(arg);
    }
  }
  return 0;
}

void DrawFrames(screen::Screen& s, int maxY) {
  s.Rectangle(0, 0, 639, maxY, 0);
  s.Rectangle(2, 2, 637, maxY - 2, 0);
  s.MoveTo(549, 2);
  s.LineTo(549, maxY - 2);
  s.MoveTo(2, maxY - 36);
  s.LineTo(549, maxY - 36);
  s.SetViewport(3, 3, 548, maxY - 37);
  s.SetTextPosition(2, 71);
  s.WriteLine("OPCIONES");
}

// The picture put in place under path, as the viewer saves it.
int SavePicture(screen::Screen& s, const std::string& path) {
  common::AtomicOutput out;
  if (common::OpenOutput(out, path)) return 0;
  if (!s.SaveImage(out)) {
    common::DiscardOutput(out);
    return 0;
  }
  return common::CommitOutput(out) == 0;
}

// The prompt, the picture saved, then one typed line.
int Prompt(screen::Screen& s, const ProbeOptions& options, int promptRow, std::string& line) {
  s.SetTextPosition(promptRow, 2);
  s.WriteLine(">" + std::string(60, ' '));
  s.SetTextPosition(promptRow, 3);
  if (!options.Png.empty() && SavePicture(s, options.Png) == 0) {
    std::fprintf(stderr, "window_probe: cannot save %s\n", options.Png.c_str());
    return -1;
  }
  return s.ReadLine(line, 59);
}

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits as the viewer's pauses do.  Returns 1 when the wait kept the
// processor busy for half its length or more: it must sleep.
int StayBusy(screen::Screen& s, int ms) {
  const double before = ProcessorSeconds();
  s.WaitUntil(s.Milliseconds() + ms);
  const double used = ProcessorSeconds() - before;
  if (used < ms / 2000.0) return 0;
  std::fprintf(stderr, "window_probe: a wait of %d ms took %.0f ms of processor time\n", ms, used * 1000);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  ProbeOptions options;
  if (ReadOptions(argc, argv, options)) return 2;
  auto s = screen::CreateWindowScreen("window probe", options.Scale, "window_probe");
  if (!s->SetVideoMode(options.Mode)) {
    std::printf("\n\nERROR: no puedo inicializar la pantalla de video.\n");
    return 6;
  }
  int maxY = options.Mode == 18 ? 479 : 199;
  int promptRow = options.Mode == 18 ? 29 : 24;
  DrawFrames(*s, maxY);
  int code = 0;
  for (std::size_t i = 0;; ++i) {
    std::string line;
    int got = Prompt(*s, options, promptRow, line);
    if (got < 0) {
      code = 5;
      break;
    }
    if (got == 0) {
      code = 4;
      break;
    }
    if (i >= options.Expected.size() && line == "fin") break;
    if (i < options.Expected.size() && line != options.Expected[i]) {
      std::fprintf(stderr, "window_probe: typed \"%s\", expected \"%s\"\n", line.c_str(), options.Expected[i].c_str());
      code = 3;
      break;
    }
    s->SetTextPosition(2 + static_cast<int>(i % 20), 2);
    s->SetTextColor(14);
    s->OutText(line);
    if (StayBusy(*s, options.BusyMs)) {
      code = 7;
      break;
    }
    if (options.KeyWait && s->ReadKey() == 0) {
      code = 4;
      break;
    }
  }
  s->SetVideoMode(screen::kStartupMode);
  return code;
}
