// The movement block (step 5): what reaches the frame store, and what is
// said on the way.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/viewer/loading_harness.h"
#include "tests/viewer/movement_text.h"
#include "viewer/loading/frame_store.h"
#include "viewer/loading/movement_reader.h"

namespace {

using loading_test::EnvironmentText;
using loading_test::LoadingHarness;
using loading_test::MovementBlockText;
using loading_test::NumberedCoordinate;
using loading_test::NumberedRecords;

// A progress line of step 5. The percentage is record * 100 / Ciclos cut to a whole number: 3
// records give 0, 33 and 66.
std::string Progress(int percent) {
  return "\r Leyendo movimientos del sistema. Hecho: " + std::to_string(percent) + " %";
}
// The trailing blanks cover the longer progress line that the '\r' goes back over.
const std::string kOk = "\r Lectura de movimientos OK.                            \n";
constexpr float kInf = std::numeric_limits<float>::infinity();

// Steps 3 to 5 on text; returns step 5's result and leaves in step5Output
// what step 5 wrote.
int LoadMovements(LoadingHarness& h, const std::string& text, std::size_t bufferBytes, std::string& step5Output) {
  // The order is fixed: the environment gives the sizes the store is reserved with, and step 5
  // fills that store, starting from the token step 3 left current.
  h.SetMovementText(text, bufferBytes);
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
  // returns an int.
  EXPECT_EQ(viewer::ReadMovementEnvironment(h.Reader()), 0);
  EXPECT_EQ(viewer::ReserveFrameStore(h.Store, h.Environment, h.TechMessages, h.Console()), 0);
  // Output() holds all the text captured so far, so its length here marks where step 5's own text
  // begins.
  std::size_t before = h.Output().size();
  int result = viewer::ReadMovements(h.Reader());
  step5Output = h.Output().substr(before);
  return result;
}

// The frames hold the numbered records keptRecords, in order, in a block
// no larger than the header asked room for.
void ExpectStoredRecords(const LoadingHarness& h, const std::vector<int>& keptRecords) {
  const viewer::ViewerEnvironment& env = h.Environment;
  // Fatal, so that the loops below do not read frames that were never stored.
  ASSERT_EQ(h.Store.StoredFrames, static_cast<int>(keptRecords.size()));
  // f counts stored frames, keptRecords[f] is the record's number in the file: with {0, 2, 4},
  // frame 1 must hold the coordinates of record 2.
  for (std::size_t f = 0; f < keptRecords.size(); ++f)
    for (int b = 0; b < env.NumBodys; ++b)
      for (int d = 0; d < env.SpaceDimension; ++d)
        EXPECT_EQ(viewer::FrameElement(h.Store, env, static_cast<int>(f), b, d),
                  NumberedCoordinate(keptRecords[f], b, d))
            << "frame " << f << " body " << b << " coordinate " << d;
  EXPECT_LE(h.Store.ElementCount, h.Store.ReservedFrames * viewer::FrameElements(env));
}

// A well-formed file of Ciclos records. SteepEntry is an extra line for the environment block;
// when empty, Steep stays at the 1 that step 3 starts it with. Kept numbers the records from 0.
struct KeptCase {
  const char* Name;
  int Ciclos, Bodies, Dimension;
  std::string SteepEntry;
  std::vector<int> Kept;
  std::string Output;
};

// A record is kept when its number is a multiple of Steep: 10 records with Steep 3 keep 0, 3, 6
// and 9, and Steep 50 over 4 records still keeps record 0. Skipped records move the progress too,
// so 5 records with Steep 2 show five lines, from 0 to 80.
const KeptCase kKeptCases[] = {
    {"every record", 3, 2, 2, "", {0, 1, 2}, Progress(0) + Progress(33) + Progress(66) + kOk},
    {"Steep 2",
     5,
     2,
     3,
     " Steep = 2;\r\n",
     {0, 2, 4},
     Progress(0) + Progress(20) + Progress(40) + Progress(60) + Progress(80) + kOk},
    {"Steep 3",
     10,
     1,
     2,
     " Steep = 3;\r\n",
     {0, 3, 6, 9},
     Progress(0) + Progress(10) + Progress(20) + Progress(30) + Progress(40) + Progress(50) + Progress(60) +
         Progress(70) + Progress(80) + Progress(90) + kOk},
    {"Steep beyond Ciclos keeps the first",
     4,
     3,
     1,
     " Steep = 50;\r\n",
     {0},
     Progress(0) + Progress(25) + Progress(50) + Progress(75) + kOk},
    {"one dimension", 2, 3, 1, "", {0, 1}, Progress(0) + Progress(50) + kOk},
};

TEST(MovementRecords, KeepsEverySteepthRecord) {
  for (const KeptCase& c : kKeptCases) {
    for (std::size_t bytes : loading_test::kBufferSizes) {
      SCOPED_TRACE(std::string(c.Name) + ", buffer " + std::to_string(bytes));
      LoadingHarness h;
      std::string out;
      std::string text = EnvironmentText(c.Ciclos, c.Bodies, c.Dimension, c.SteepEntry) +
                         MovementBlockText(NumberedRecords(c.Ciclos, c.Bodies, c.Dimension));
      EXPECT_EQ(LoadMovements(h, text, bytes, out), 0);
      EXPECT_EQ(out, c.Output);
      ExpectStoredRecords(h, c.Kept);
    }
  }
}

// An unusual or faulty block behind a valid environment. The two texts are read as one file, so
// the last number of the environment can serve as the number before the first coordinate:
// "{{{-}}}" stores the 1 that ended the environment.
struct RecordCase {
  const char* Name;
  std::string Environment;
  std::string Block;
  // A result of 1 can come with kOk in Messages: the OK line is written before the '}' of the
  // block is checked, so one record too many prints kOk and then the error.
  int Result;
  std::vector<std::vector<float>> Frames;  // the stored frames, flattened, as far as they were read
  std::string Messages;                    // what step 5 wrote, progress lines removed
};

// What a position of 2000 coordinates holding one number writes: the ','
// after it, then the number and the ',' of every other coordinate, as far
// as the thousand messages that are written; one more says the rest are not.
std::string ThousandMismatches() {
  std::string messages = " ERROR - Se esperaba ','";
  // Starts at 1 because the first ',' message is already there. Odd m adds a number and even m a
  // ',', 500 of each in the end. The position has 1999 coordinates to go, two mismatches each, so
  // the limit falls inside it.
  for (int m = 1; m < 1000; ++m) messages += m % 2 ? " ERROR - Se esperaba '\xf8'" : " ERROR - Se esperaba ','";
  return messages + " ERROR - Demasiados errores; no se muestran mas";
}

// A mismatch keeps the token while storing goes on. For "{1}" with two coordinates the '}' fails
// as ',' and again as a number, the 1 is stored a second time, and the same '}' then closes the
// position, so the next record reads normally. For "{1,2,3}" the ',' after the 2 is never taken:
// it fails as the '}' of the position, of the record and of the block, and the last of these makes
// the result 1.
const RecordCase kRecordCases[] = {
    {"a thousand mismatches are written, no more",
     EnvironmentText(2, 2, 2000),
     "MovSistema={{{1},{2}},{{3,4,5},{6}}}",
     0,
     {{1, 1, 1, 2, 2, 2}, {3, 4, 5, 6, 6, 6}},
     ThousandMismatches() + kOk},
    {"the engine's number forms",
     EnvironmentText(1, 2, 2),
     "MovSistema = {\r\n{{1.23457e+006,-0.000123},{1e-005,0}}\r\n             }",
     0,
     {{1234570.0f, -0.000123f, 1e-5f, 0.0f}},
     kOk},
    {"blanks anywhere between tokens",
     EnvironmentText(2, 2, 2),
     "MovSistema = {\r\n { {1 , 2} ,{ 3,4 }\t} ,\r\n{{5,6 },{7\r\n,8}} }",
     0,
     {{1, 2, 3, 4}, {5, 6, 7, 8}},
     kOk},
    {"long mantissas, large exponents and values out of range",
     EnvironmentText(1, 2, 3),
     "MovSistema={{{123456789012345678901234,1e-30,-3e+038},{1e40,-1e40,1e-50}}}",
     0,
     {{123456789012345678901234.0f, 1e-30f, -3e38f, kInf, -kInf, 0.0f}},
     kOk},
    {"a position with too few coordinates",
     EnvironmentText(2, 1, 2),
     "MovSistema={{{1}},{{2,3}}}",
     0,
     {{1, 1}, {2, 3}},
     " ERROR - Se esperaba ',' ERROR - Se esperaba '\xf8'" + kOk},
    {"a position with too many coordinates",
     EnvironmentText(1, 1, 2),
     "MovSistema={{{1,2,3}}}",
     1,
     {{1, 2}},
     " ERROR - Se esperaba '}' ERROR - Se esperaba '}'" + kOk + " ERROR - Se esperaba '}'"},
    {"a missing ',' between numbers stores both",
     EnvironmentText(2, 2, 2),
     "MovSistema={{{1 2},{3,4}},{{5,6},{7,8}}}",
     0,
     {{1, 2, 3, 4}, {5, 6, 7, 8}},
     " ERROR - Se esperaba ','" + kOk},
    {"a missing ',' between bodies",
     EnvironmentText(1, 2, 1),
     "MovSistema={{{1}{2}}}",
     0,
     {{1, 2}},
     " ERROR - Se esperaba ','" + kOk},
    {"a missing ',' between records",
     EnvironmentText(2, 1, 1),
     "MovSistema={{{1}}{{2}}}",
     0,
     {{1}, {2}},
     " ERROR - Se esperaba ','" + kOk},
    {"coordinates past the third are read, not kept",
     EnvironmentText(2, 2, 5),
     "MovSistema={{{1,2,3,4,5},{6,7,8,9,10}},{{11,12,13,14,15},{16, 17,18,19 ,20}}}",
     0,
     {{1, 2, 3, 6, 7, 8}, {11, 12, 13, 16, 17, 18}},
     kOk},
    {"a lone '-' stores the number before it", EnvironmentText(1, 1, 3), "MovSistema={{{4,-,5}}}", 0, {{4, 4, 5}}, kOk},
    // A word where a number belongs ends the reading, whatever Steep says:
    // nothing in a record takes it, so every expectation after it would
    // fail on it again.  The number before it is stored as usual.
    {"a word for a number stores the number before it",
     EnvironmentText(2, 1, 3),
     "MovSistema={{{7,x,8}},{{1,2,3}}}",
     1,
     {{7, 7}},
     " ERROR - Se esperaba '\xf8'"},
    {"a word in a kept record, then a skipped one",
     EnvironmentText(3, 1, 2, " Steep = 2;\r\n"),
     "MovSistema={{{7,x}},{{1,2}},{{3,4}}}",
     1,
     {{7, 7}},
     " ERROR - Se esperaba '\xf8'"},
    {"a word among the bodies with Steep 2",
     EnvironmentText(3, 2, 1, " Steep = 2;\r\n"),
     "MovSistema={{{5}x{6}},{{1},{2}},{{3},{4}}}",
     1,
     {{5}},
     " ERROR - Se esperaba ','"},
    {"the number before may come from the environment", EnvironmentText(1, 1, 1), "MovSistema={{{-}}}", 0, {{1}}, kOk},
    {"skipped records are not interpreted",
     EnvironmentText(3, 1, 2, " Steep = 2;\r\n"),
     "MovSistema={{{1,2}},{{--x..e,+}{;=}},{{3,4}}}",
     0,
     {{1, 2}, {3, 4}},
     kOk},
    {"Ciclos 0 with an empty block", EnvironmentText(0, 1, 1), "MovSistema = {\r\n}", 0, {}, kOk},
    {"lowercase head", EnvironmentText(1, 1, 1), "movsistema={{{9}}}", 0, {{9}}, kOk},
    {"what follows the block is not read", EnvironmentText(1, 1, 1), "MovSistema={{{9}}} junk { \x1a", 0, {{9}}, kOk},
    {"one record too many",
     EnvironmentText(1, 1, 1),
     "MovSistema={{{1}},{{2}}}",
     1,
     {{1}},
     kOk + " ERROR - Se esperaba '}'"},
    {"no MovSistema", EnvironmentText(1, 1, 1), "Movimientos={{{1}}}", 1, {}, " ERROR - Se esperaba '\xfe'"},
    {"no '=' after MovSistema", EnvironmentText(1, 1, 1), "MovSistema {{{1}}}", 1, {}, " ERROR - Se esperaba '='"},
    {"no '{' opens the block", EnvironmentText(1, 1, 1), "MovSistema = 5", 1, {}, " ERROR - Se esperaba '{'"},
    {"a position without its '{'",
     EnvironmentText(1, 1, 1),
     "MovSistema={{1}}}",
     0,
     {{1}},
     " ERROR - Se esperaba '{'" + kOk},
    // From here on the input ends inside the block: one message, and the
    // step fails however many records the file promised.
    {"the input ends between records",
     EnvironmentText(3, 1, 1),
     "MovSistema={{{1}},",
     1,
     {{1}},
     " ERROR - Se esperaba '{'"},
    {"the input ends inside a record",
     EnvironmentText(3, 2, 2),
     "MovSistema={{{1,2},{3",
     1,
     {{1, 2, 3}},
     " ERROR - Se esperaba ','"},
    {"the input ends before the next ','",
     EnvironmentText(3, 1, 1),
     "MovSistema={{{1}}",
     1,
     {{1}},
     " ERROR - Se esperaba ','"},
    {"Ctrl-Z inside a record",
     EnvironmentText(2, 1, 2),
     "MovSistema={{{1,\x1a 2}},{{3,4}}}",
     1,
     {{1, 1}},
     " ERROR - Se esperaba '\xf8'"},
    {"a skipped record cut off",
     EnvironmentText(3, 1, 1, " Steep = 2;\r\n"),
     "MovSistema={{{1}},{{2",
     1,
     {{1}},
     " ERROR - Se esperaba '}'"},
    {"a file that claims far more records than it holds",
     EnvironmentText(2000000000, 1, 1, " Steep = 16000;\r\n"),
     "MovSistema={{{1}},{{2}},{{3}}}",
     1,
     {{1}},
     " ERROR - Se esperaba ',' ERROR - Se esperaba '}'"},
};

// Takes the progress lines out, so that Messages lists only errors and the OK line; the
// percentages are checked with kKeptCases. The head must match the text in Progress, or the lines
// would stay in and fail the comparison.
std::string WithoutProgress(std::string out) {
  const std::string head = "\r Leyendo movimientos del sistema. Hecho: ";
  // Each pass erases one head, so the loop ends when none is left.
  for (std::size_t at; (at = out.find(head)) != std::string::npos;) {
    std::size_t end = out.find('%', at);
    out.erase(at, end + 1 - at);
  }
  return out;
}

TEST(MovementRecords, Cases) {
  for (const RecordCase& c : kRecordCases) {
    for (std::size_t bytes : loading_test::kBufferSizes) {
      SCOPED_TRACE(std::string(c.Name) + ", buffer " + std::to_string(bytes));
      LoadingHarness h;
      std::string out;
      EXPECT_EQ(LoadMovements(h, c.Environment + c.Block, bytes, out), c.Result);
      EXPECT_EQ(WithoutProgress(out), c.Messages);
      const viewer::ViewerEnvironment& env = h.Environment;
      // At most three coordinates of a body are stored, so 2 bodies of 5 coordinates make 6
      // elements a frame, not 10.
      const std::int64_t perFrame = viewer::FrameElements(env);
      for (std::size_t f = 0; f < c.Frames.size(); ++f)
        for (std::size_t i = 0; i < c.Frames[f].size(); ++i) {
          // Frames lie one after another: with 6 elements a frame, element 2 of frame 1 is at 1 *
          // 6 + 2 = 8.
          const std::int64_t at = static_cast<std::int64_t>(f) * perFrame + static_cast<std::int64_t>(i);
          // Fatal, because the next line would otherwise read past the block.
          ASSERT_LT(at, h.Store.ElementCount);
          EXPECT_EQ(h.Store.Elements[at], c.Frames[f][i]) << "frame " << f << " element " << i;
        }
      // A failing case may list a frame cut short, such as {7, 7} of three coordinates, so the
      // number of frames is compared on success only.
      if (c.Result == 0) {
        EXPECT_EQ(h.Store.StoredFrames, static_cast<int>(c.Frames.size()));
      }
    }
  }
}

// 40000 does not fit a signed 16-bit number; cut to that size it would print as -25536. The input
// ends right after the '{', so the result of the load is left unchecked and only the start of the
// text counts.
TEST(MovementRecords, TechnicalLineShowsTheWholeCount) {
  LoadingHarness h;
  h.TechMessages = true;
  std::string out;
  LoadMovements(h, EnvironmentText(40000, 1, 1) + "MovSistema={", 0, out);
  // Searching backwards from position 0 can match only at the start, which makes this a test for a
  // prefix.
  EXPECT_EQ(out.rfind("\n TEC: Leyendo 40000 ciclos\n" + Progress(0), 0), 0u) << out;
}

// The percentage counts the records before the current one, so the last line shows (Ciclos - 1) *
// 100 / Ciclos; a single record gives 0 and then the OK line.
TEST(MovementRecords, ProgressNeverReaches100) {
  LoadingHarness h;
  std::string out;
  EXPECT_EQ(LoadMovements(h, EnvironmentText(1, 1, 1) + "MovSistema={{{1}}}", 0, out), 0);
  EXPECT_EQ(out, Progress(0) + kOk);
}

}  // namespace
