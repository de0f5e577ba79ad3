// The option console on the recording screen: its scanner, each command,
// the syntax errors and the prompt line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/viewer/viewer_fixture.h"
#include "viewer/console/command_scanner.h"
#include "viewer/console/commands.h"

namespace {

using viewer_test::ViewerFixture;

// ---- The scanner --------------------------------------------------------

struct ScanCase {
  // GoogleTest builds the test's name from this, so it must consist of letters and digits and be
  // unique in the suite.
  const char* Name;  // of the case in the test's name
  const char* Line;
  std::vector<int> Tokens;     // the codes of the first scans, in order
  std::vector<int> Positions;  // ScanPosition after each of them
  float LastNumber;            // after all of them (starting from 7)
};

// CTest shows a case by its name.
void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.Name; }

constexpr int kNumber = viewer::kCommandNumber;

class CommandScannerTest : public ::testing::TestWithParam<ScanCase> {};

// One scanner state is carried through all scans of a case, so each scan starts where the one
// before stopped. Positions is read with the index of Tokens and needs at least as many entries.
TEST_P(CommandScannerTest, ScansTokensAndNumbers) {
  const ScanCase c = GetParam();
  viewer::CommandScannerState cs;
  cs.LastNumber = 7.0f;
  cs.ConsoleLine = c.Line;
  cs.ScanPosition = 0;
  for (std::size_t i = 0; i < c.Tokens.size(); ++i) {
    EXPECT_EQ(viewer::NextCommandToken(cs), c.Tokens[i]) << "scan " << i;
    EXPECT_EQ(cs.ScanPosition, c.Positions[i]) << "scan " << i;
  }
  // A case that expects 7 here shows that none of its scans stored a number, as with the lone
  // minus, whose token is still kNumber.
  EXPECT_EQ(cs.LastNumber, c.LastNumber);
}

// Code 0 stands both for an unknown word or character and for the end of the line, where the
// position stays put. "12.5" reads as 12.5 but moves only to 2, so the point gives 0 and the 5 is
// then a number of its own. A number with a minus leaves the position on the sign, so scanning
// "-3," again gives the same number and never reaches the comma. A byte above 127 is scanned
// singly: the two of \xc3\xb1 take two scans.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandScannerTest,
    ::testing::Values(
        ScanCase{"KeywordAndNumber", "  Escala 20", {viewer::kCommandEscala, kNumber, 0, 0}, {8, 11, 11, 11}, 20.0f},
        ScanCase{"KeywordRunIntoADigit", "escala5 3", {0, kNumber}, {7, 9}, 3.0f},
        // The scan moves past the leading digits only.
        ScanCase{"Fraction", "12.5", {kNumber, 0, kNumber}, {2, 3, 4}, 5.0f},
        ScanCase{"Exponent", "1e1", {kNumber, 0}, {1, 3}, 10.0f},
        ScanCase{"MinusScannedAgain", "-3,", {kNumber, kNumber, kNumber}, {0, 0, 0}, -3.0f},
        ScanCase{"LoneMinus", "- 4", {kNumber, kNumber}, {0, 0}, 7.0f},
        ScanCase{
            "Punctuation", "=,{};()\"", {'=', ',', '{', '}', ';', '(', ')', '"', 0}, {1, 2, 3, 4, 5, 6, 7, 8, 8}, 7.0f},
        ScanCase{"ControlZ", "\t\x1aQuit", {viewer::kCommandEnd, viewer::kCommandQuit}, {2, 6}, 7.0f},
        ScanCase{"PlusAndNonAscii", "+5 \xc3\xb1", {0, kNumber, 0, 0}, {1, 2, 4, 5}, 5.0f},
        ScanCase{"EmptyLine", "", {0, 0}, {0, 0}, 7.0f}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.Name); });

// The whole word has to match: one letter more ("Quitx"), one less ("Qui") or the empty word gives
// 0, the same code the scanner returns for an unknown word.
TEST(LookupCommand, FindsKeywordsWithoutRegardToCase) {
  using namespace viewer;
  struct {
    const char* Word;
    int Code;
  } cases[] = {{"quit", kCommandQuit},
               {"QUIT", kCommandQuit},
               {"Quit", kCommandQuit},
               {"mOvSiS", kCommandMovSis},
               {"Escala", kCommandEscala},
               {"CENTROX", kCommandCentrox},
               {"centroy", kCommandCentroy},
               {"Retardo", kCommandRetardo},
               {"steep", kCommandSteep},
               {"cls", kCommandCls},
               {"Marca", kCommandMarca},
               {"print", kCommandPrint},
               {"Locate", kCommandLocate},
               {"wait", kCommandWait},
               {"COLOR", kCommandColor},
               {"ojox", kCommandOjoX},
               {"OjoY", kCommandOjoY},
               {"ojoz", kCommandOjoZ},
               {"EJES", kCommandEjes},
               {"Quitx", 0},
               {"Qui", 0},
               {"", 0},
               {"Escala5", 0}};
  for (const auto& c : cases) EXPECT_EQ(viewer::LookupCommand(c.Word), c.Code) << c.Word;
}

// ---- Commands that set values -------------------------------------------

// Runs typed lines through the console on a fresh VGA screen.
void RunLines(ViewerFixture& f, const std::vector<std::string>& lines) {
  f.SetUpScreen();
  f.screen.InputLines.assign(lines.begin(), lines.end());
  // The tests below expect 0 for each way out of the console: the scripted lines running out,
  // Quit, and a closed window.
  EXPECT_EQ(f.RunConsole(), 0);
}

struct IntSettingCase {
  const char* Name;
  std::vector<std::string> Lines;
  // A pointer to member lets one loop check different settings. It fits the 16-bit ones only;
  // Retardo, with 32 bits, and the floating-point eye have tests of their own.
  std::int16_t viewer::ViewSettings::*Setting;
  int Expected;
  // Counts the messages shown and also the keys read, since the console waits for one key after
  // each message.
  int Errors;
};

TEST(ConsoleSettings, TakeTheirNumbersTruncatedToSixteenBits) {
  using S = viewer::ViewSettings;
  // 70000 keeps its low 16 bits: 70000 - 65536 = 4464. A missing number is an error, yet the
  // setting still takes the last number read. Locate stores its row before it looks for the comma,
  // so "Locate 5 10" changes the row to 5 and leaves the column at its default 2. "Locate -1,5"
  // fails in the same way because the scan stays on the minus, and "Locate 2.5,4" because it stops
  // at the point.
  const IntSettingCase cases[] = {
      {"lower case", {"escala 20"}, &S::Escala, 20, 0},
      {"upper case", {"ESCALA 20"}, &S::Escala, 20, 0},
      {"fraction", {"Escala 2.9"}, &S::Escala, 2, 0},
      {"negative fraction", {"Escala -2.9"}, &S::Escala, -2, 0},
      {"exponent", {"Escala 1e1"}, &S::Escala, 10, 0},
      {"low bits", {"Escala 70000"}, &S::Escala, 4464, 0},
      {"no number takes the last one", {"Escala 20", "Escala 5 x", "Escala"}, &S::Escala, 5, 1},
      {"a word is not a number", {"Escala 20", "Escala x"}, &S::Escala, 20, 1},
      {"Centrox", {"Centrox 12"}, &S::CentroX, 12, 0},
      {"Centroy", {"centroy -40"}, &S::CentroY, -40, 0},
      {"Steep", {"Steep -3"}, &S::Steep, -3, 0},
      {"Marca", {"Marca 2"}, &S::Marca, 2, 0},
      {"Color", {"Color 4"}, &S::CurrentColour, 4, 0},
      {"only the first command counts", {"Marca 2 Escala 5"}, &S::Marca, 2, 0},
      {"empty line", {""}, &S::Escala, 10, 1},
      {"blanks", {"    "}, &S::Escala, 10, 1},
      {"number first", {"5"}, &S::Escala, 10, 1},
      {"punctuation first", {"="}, &S::Escala, 10, 1},
      {"unknown word", {"Xyz 5"}, &S::Escala, 10, 1},
      {"keyword run into its number", {"Escala5 3"}, &S::Escala, 10, 1},
      {"Locate 5,10 row", {"Locate 5,10"}, &S::LocateRow, 5, 0},
      {"Locate 5,10 column", {"Locate 5,10"}, &S::LocateColumn, 10, 0},
      {"Locate 5 10 row", {"Locate 5 10"}, &S::LocateRow, 5, 1},
      {"Locate 5 10 column", {"Locate 5 10"}, &S::LocateColumn, 2, 1},
      {"Locate -1,5 row", {"Locate -1,5"}, &S::LocateRow, -1, 1},
      {"Locate -1,5 column", {"Locate -1,5"}, &S::LocateColumn, 2, 1},
      {"Locate 2.5,4 row", {"Locate 2.5,4"}, &S::LocateRow, 2, 1},
      {"Locate 2.5,4 column", {"Locate 2.5,4"}, &S::LocateColumn, 2, 1},
      {"Locate 3, column from the last number", {"Locate 3,"}, &S::LocateColumn, 3, 1},
  };
  for (const auto& c : cases) {
    // A new fixture for each case brings back the defaults that the error cases rely on (Escala
    // 10, LocateColumn 2) and forgets the last number of the case before.
    ViewerFixture f;
    RunLines(f, c.Lines);
    EXPECT_EQ(f.v.Settings.*c.Setting, c.Expected) << c.Name;
    EXPECT_EQ(f.SyntaxErrorsShown(), c.Errors) << c.Name;
    EXPECT_EQ(f.screen.KeysRead, c.Errors) << c.Name;
  }
}

// Beyond the 32-bit range a pause is the longest (or shortest) there is,
// never the low bits of the number: those would make -527682768276 a
// pause of about a week.
TEST(ConsoleSettings, RetardoKeepsThirtyTwoBitsAndSaturatesBeyond) {
  const struct {
    const char* Line;
    std::int32_t Retardo;
  } cases[] = {
      {"Retardo 70000", 70000},          {"Retardo -5", -5},
      {"Retardo 3000000000", INT32_MAX}, {"Retardo -527682768276", INT32_MIN},
      {"Retardo 1e30", INT32_MAX},
  };
  for (const auto& c : cases) {
    ViewerFixture f;
    RunLines(f, {c.Line});
    EXPECT_EQ(f.v.Settings.Retardo, c.Retardo) << c.Line;
  }
}

// The console's scanner starts with the last number of the movement scanner, so "Marca" alone
// stores 7 although it also reports the missing number.
TEST(ConsoleSettings, ANumberMissingOnTheFirstLineTakesTheMovementFilesLast) {
  ViewerFixture f;
  f.v.MovementScanner.LastNumber = 7.0f;  // left by the movement reader
  RunLines(f, {"Marca"});
  EXPECT_EQ(f.v.Settings.Marca, 7);
  EXPECT_EQ(f.SyntaxErrorsShown(), 1);
}

TEST(ConsoleSettings, EyeCommandsRecomputeTheNormalisersOnlyWithTheirNumber) {
  ViewerFixture f;
  RunLines(f, {"OjoX 0"});
  // An eye with x or y at 0 bypasses the projection, which shows as both normalisers being exactly
  // 1.
  EXPECT_EQ(f.v.Settings.OjoX, 0.0f);
  EXPECT_EQ(f.v.Eye.Horizontal, 1.0f);
  EXPECT_EQ(f.v.Eye.Vertical, 1.0f);

  ViewerFixture g;
  RunLines(g, {"OjoY 20", "OjoZ"});
  EXPECT_EQ(g.v.Settings.OjoY, 20.0f);
  EXPECT_EQ(g.v.Settings.OjoZ, 20.0f);  // the setting takes the last number...
  // ...but the normalisers still belong to the eye (10, 20, 10).
  EXPECT_FLOAT_EQ(g.v.Eye.Horizontal, static_cast<float>(1.0 / std::sqrt(500.0)));
  // The horizontal part is 10*10 + 20*20 = 500, and the 100 is the old OjoZ squared. Had "OjoZ"
  // without a number recomputed the eye, 400 would stand in its place.
  EXPECT_FLOAT_EQ(g.v.Eye.Vertical, static_cast<float>(1.0 / std::sqrt(500.0 * 500.0 + 100.0 * 500.0)));
  EXPECT_EQ(g.SyntaxErrorsShown(), 1);
}

TEST(ConsoleColor, SetsTheTextColourAtOnce) {
  ViewerFixture ega(viewer::kEga);
  RunLines(ega, {"Color 4"});
  EXPECT_EQ(ega.screen.TextColour(), 4);

  // Mode 6 has two colours: anything above 1 is 1.
  ViewerFixture cga(viewer::kCga);
  RunLines(cga, {"Color 4"});
  // The setting keeps the number as typed; the limit is applied by the screen when the colour is
  // set.
  EXPECT_EQ(cga.v.Settings.CurrentColour, 4);
  EXPECT_EQ(cga.screen.TextColour(), 1);
}

// ---- Print -----------------------------------------------------------------

TEST(ConsolePrint, WritesTheRestOfTheLineAsTyped) {
  // Exactly one character after the keyword is dropped, be it a blank or a comma, so "Print  x"
  // keeps its second blank. The literals are split after \xb1 because a hexadecimal escape would
  // otherwise swallow the "a" of "and" as a further digit.
  struct {
    const char* Line;
    const char* Written;  // nullptr: nothing
  } cases[] = {
      {"Print Hola mundo", "Hola mundo"},
      {"Print  x", " x"},
      {"Print,x", "x"},
      {"  print x", "x"},
      {"Print \"a\" = 5; \xc3\xb1"
       "and\xc3\xba",
       "\"a\" = 5; \xc3\xb1"
       "and\xc3\xba"},
      {"Print", nullptr},
      {"Print ", nullptr},
  };
  for (const auto& c : cases) {
    ViewerFixture f;
    RunLines(f, {c.Line});
    // With false the fixture returns what Print wrote; the prompt and the error messages come with
    // true.
    const auto written = f.Writes(false);
    // With nothing to print there must be no write at all, not a write of an empty text.
    if (c.Written == nullptr) {
      EXPECT_TRUE(written.empty()) << c.Line;
    } else {
      ASSERT_EQ(written.size(), 1u) << c.Line;
      EXPECT_EQ(written[0].Text, c.Written);
      // Row 2, column 2 is the position in force until a Locate changes it.
      EXPECT_EQ(written[0].Row, 2);
      EXPECT_EQ(written[0].Column, 2);
    }
    EXPECT_EQ(f.SyntaxErrorsShown(), 0) << c.Line;
  }
}

TEST(ConsolePrint, WritesAtTheLocatePositionInTheCurrentColour) {
  ViewerFixture f;
  RunLines(f, {"Locate 20,72", "Color 12", "Print OK"});
  const auto written = f.Writes(false);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].Row, 20);
  EXPECT_EQ(written[0].Column, 72);
  EXPECT_EQ(written[0].Colour, 12);
}

TEST(ConsolePrint, TakesAtMostFiftyNineTypedCharacters) {
  ViewerFixture f;
  // The limit covers the typed line with its keyword: of 86 characters 59 remain, and "Print "
  // takes 6 of them, which leaves 53.
  RunLines(f, {"Print " + std::string(80, 'x')});
  const auto written = f.Writes(false);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].Text, std::string(59 - 6, 'x'));
}

// ---- The prompt line and the end of the console ------------------------------

TEST(ConsolePrompt, ErasesThePromptLineAndReadsAfterTheMarker) {
  ViewerFixture f(viewer::kCga);
  RunLines(f, {"Xyz"});
  // The 60 blanks cover the longest line that can be typed, 59 characters, so nothing of the
  // previous one shows.
  const std::string prompt = ">" + std::string(60, ' ');
  const auto lines = f.Writes(true);
  // prompt, error message over a fresh prompt, prompt again before the end
  ASSERT_EQ(lines.size(), 4u);
  // Write 2 is left out because it is the error message, checked on its own below.
  for (int i : {0, 1, 3}) {
    EXPECT_EQ(lines[i].Text, prompt);
    EXPECT_EQ(lines[i].Row, 24);
    EXPECT_EQ(lines[i].Column, 2);
  }
  EXPECT_EQ(lines[2].Text, " error de sintaxis");
  EXPECT_EQ(lines[2].Row, 24);
  EXPECT_EQ(lines[2].Column, 3);
  EXPECT_EQ(f.screen.KeysRead, 1);
  // One read took "Xyz"; the second found the script empty, which ended the console.
  ASSERT_EQ(f.screen.ReadPositions.size(), 2u);
  EXPECT_EQ(f.screen.ReadPositions[0], std::make_pair(24, 3));
}

// A syntax error belongs to its own line: the lines after it run and show
// nothing, whatever kind of error it was.
TEST(ConsoleErrors, AreForgottenWithTheLineThatRaisedThem) {
  // One line for each kind of error: a missing number, an unknown word, a missing comma and an
  // empty line.
  const char* badLines[] = {"Escala x", "Xyz 5", "Locate 5 10", ""};
  for (const char* bad : badLines) {
    ViewerFixture f;
    RunLines(f, {bad, "Escala 5", "Locate 4,6", "Print hola"});
    EXPECT_EQ(f.SyntaxErrorsShown(), 1) << bad;
    EXPECT_EQ(f.screen.KeysRead, 1) << bad;
    EXPECT_EQ(f.v.Settings.Escala, 5) << bad;
    EXPECT_EQ(f.v.Settings.LocateColumn, 6) << bad;
  }
}

TEST(ConsoleEnd, QuitEndsTheConsoleWhateverFollows) {
  ViewerFixture f;
  RunLines(f, {"Quit now", "Escala 3"});
  EXPECT_EQ(f.v.Settings.Escala, 10);
  // "Escala 3" is still waiting in the script, so the console stopped reading and did not merely
  // ignore the line.
  EXPECT_EQ(f.screen.InputLines.size(), 1u);
}

TEST(ConsoleEnd, AClosedWindowDuringTheKeyWaitEndsTheConsole) {
  ViewerFixture f;
  // ReadKey then fails at once, as it does for a closed window, so the wait after the error
  // message ends the console before "Escala 3".
  f.screen.KeysAvailable = 0;
  RunLines(f, {"Xyz", "Escala 3"});
  EXPECT_EQ(f.v.Settings.Escala, 10);
}

TEST(ConsoleEnd, AWindowClosedDuringPlaybackEndsTheConsole) {
  ViewerFixture f;
  f.SetStore(2, 1, {1, 1, 2, 2, 3, 3, 4, 4});
  // The first pause runs to its end and the second finds the window closed. The screen records a
  // wait before it decides how the wait ends, hence two in Waits, where the full playback of four
  // stored frames would have made three.
  f.screen.WaitsBeforeClose = 1;
  RunLines(f, {"MovSis", "Escala 3"});
  EXPECT_EQ(f.v.Settings.Escala, 10);
  EXPECT_EQ(f.screen.Waits.size(), 2u);
}

// ---- Commands that draw or wait -------------------------------------------------

TEST(ConsoleCls, ClearsTheDrawingAreaOnlyAndIgnoresTheRestOfTheLine) {
  ViewerFixture f;
  f.SetUpScreen();
  const auto layout = f.screen.Pixels;
  f.screen.SetColor(4);
  f.screen.Rectangle(-3, -3, 600, 600, 1);  // the drawing area full
  // A colour other than the 4 of the fill, so the check below can tell that Cls gives back the
  // colour it found.
  f.screen.SetColor(15);
  f.screen.InputLines = {"Cls extra words"};
  // RunLines would set the screen up again and lose the filled area, so the console is run
  // directly.
  f.RunConsole();
  // Equality with the earlier picture shows two things at once: the fill is gone, and the pixels
  // around the drawing area are untouched.
  EXPECT_EQ(f.screen.Pixels, layout);
  EXPECT_EQ(f.screen.GetColor(), 15);
  EXPECT_EQ(f.SyntaxErrorsShown(), 0);
}

TEST(ConsoleWait, HoldsTheConsoleOnTheClock) {
  // Pauses beyond 32 bits saturate as Retardo does. The sums are made in 64 bits because 5000 +
  // INT32_MAX does not fit an int.
  const struct {
    const char* Line;
    std::size_t Waits;
    std::int64_t To;  // the end of the wait, from a clock at 5000
    int Errors;
  } cases[] = {
      {"Wait 1000", 1, 6000, 0},
      {"Wait 0", 1, 5000, 0},
      {"Wait -50", 1, 4950, 0},
      {"Wait x", 0, 0, 1},
      {"Wait 1e12", 1, 5000 + std::int64_t{INT32_MAX}, 0},
      {"Wait -527682768276", 1, 5000 + std::int64_t{INT32_MIN}, 0},
  };
  for (const auto& c : cases) {
    ViewerFixture f;
    f.screen.Now = 5000;
    RunLines(f, {c.Line});
    ASSERT_EQ(f.screen.Waits.size(), c.Waits) << c.Line;
    if (c.Waits) {
      EXPECT_EQ(f.screen.Waits[0].To, c.To) << c.Line;
    }
    // The clock never runs backwards: "Wait -50" asks for 4950 and leaves it at 5000. The 0 of
    // "Wait x", which does not wait, also gives 5000.
    EXPECT_EQ(f.screen.Now, std::max<std::int64_t>(5000, c.To)) << c.Line;
    EXPECT_EQ(f.SyntaxErrorsShown(), c.Errors) << c.Line;
  }
}

TEST(ConsoleWait, AClosedWindowEndsTheWaitAndTheConsole) {
  ViewerFixture f;
  // Even the first wait finds the window closed, and a wait that ends so does not move the clock,
  // which stays at 0.
  f.screen.WaitsBeforeClose = 0;
  RunLines(f, {"Wait 100000", "Escala 3"});
  EXPECT_EQ(f.screen.Now, 0);
  EXPECT_EQ(f.v.Settings.Escala, 10);
}

// Esc in the window ends the command that waits, and the console goes on
// with the next line.
TEST(ConsoleEsc, EndsAWaitOrAPlaybackAndTheConsoleGoesOn) {
  const struct {
    const char* Command;
    std::size_t DotsLeft;  // of the playback, with Marca 0
  } cases[] = {
      {"Wait 100000", 0}, {"MovSis", 1},  // the frame up when Esc came stays
  };
  for (const auto& c : cases) {
    ViewerFixture f;
    std::vector<float> frames;
    for (int i = 0; i < 10; ++i) frames.insert(frames.end(), {static_cast<float>(i), 0.0f});
    f.SetStore(2, 1, frames);
    // Wait 1 is "Wait 5", which runs out and moves the clock to 5. Wait 2 is the first of the
    // command under test; Esc cuts it, so the clock is still 5 at the end and not 100005.
    f.screen.EscapeAtWait = 2;
    RunLines(f, {"Retardo 100000", "Wait 5", c.Command, "Escala 3"});
    EXPECT_EQ(f.v.Settings.Escala, 3) << c.Command;
    EXPECT_EQ(f.screen.Waits.size(), 2u) << c.Command;
    EXPECT_EQ(f.screen.Now, 5) << c.Command;
    EXPECT_EQ(f.DrawnDots().size(), c.DotsLeft) << c.Command;
    EXPECT_EQ(f.SyntaxErrorsShown(), 0) << c.Command;
  }
}

TEST(ConsoleEjes, SetsTheHalfLengthButDrawsNothingWithMarcaZero) {
  ViewerFixture f;
  RunLines(f, {"Ejes 5"});
  EXPECT_EQ(f.v.Settings.AxisHalfLength, 5.0f);
  // Marca also sets the spacing of the dots on the axes, and 0 means no dots, while the length is
  // stored all the same.
  EXPECT_TRUE(f.DrawnDots().empty());
  EXPECT_EQ(f.SyntaxErrorsShown(), 0);
}

TEST(ConsoleEjes, DrawsInTheCurrentColourAndGivesTheFrameColourBack) {
  ViewerFixture f(viewer::kEga);
  RunLines(f, {"Color 4", "Marca 1", "Ejes 2"});
  const auto dots = f.DrawnDots();
  ASSERT_FALSE(dots.empty());
  for (const auto& d : dots) EXPECT_EQ(d.Colour, 4);
  // Colour 4 holds only while the axes are drawn; 15, the drawing colour from the set-up, must be
  // back for what is drawn next.
  EXPECT_EQ(f.screen.GetColor(), 15);
}

TEST(ConsoleMovSis, PlaysInTheDrawingColourNotTheCurrentColour) {
  ViewerFixture f(viewer::kEga);
  f.SetStore(2, 1, {1, 1, 2, 2, 3, 3});
  RunLines(f, {"Color 4", "Marca 1", "MovSis"});
  // Of three stored frames the last is not drawn, and Marca 1 keeps the other two on the screen to
  // be counted.
  ASSERT_EQ(f.DrawnDots().size(), 2u);
  for (const auto& d : f.DrawnDots()) EXPECT_EQ(d.Colour, 15);
}

TEST(ConsoleMovSis, DoesNothingAboveThreeDimensions) {
  ViewerFixture f;
  f.SetStore(4, 1, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3});
  RunLines(f, {"Marca 1", "MovSis"});
  EXPECT_TRUE(f.DrawnDots().empty());
  // No wait means that the playback was refused before its first frame, not that it ran without
  // visible dots.
  EXPECT_TRUE(f.screen.Waits.empty());
  EXPECT_EQ(f.SyntaxErrorsShown(), 0);
}

TEST(ConsoleMovSis, UsesTheConsolesStepAndDelay) {
  ViewerFixture f;
  std::vector<float> frames;
  // Each frame has its own x, so no two dots coincide and the number of dots left by Marca 1
  // equals the number of frames drawn.
  for (int i = 0; i < 10; ++i) frames.insert(frames.end(), {static_cast<float>(i), 0.0f});
  f.SetStore(2, 1, frames);
  RunLines(f, {"Marca 1", "Steep 3", "Retardo 50", "MovSis"});
  // Frames 0, 3 and 6 are drawn (9 is the last stored frame), 50 ms each.
  EXPECT_EQ(f.DrawnDots().size(), 3u);
  EXPECT_EQ(f.screen.Now, 150);
}

}  // namespace
