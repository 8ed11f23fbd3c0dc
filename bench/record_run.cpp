// zefbench-record: a whole run on the test console, for the benchmark.
//
//   zefbench-record --category Coder [--directory zef] [--program zefapp]
//                   [--frames FILE] [--keys FILE] [--model PREFIX]
//     runs RunProgram on the virtual clock with the category's keys typed ahead and
//     prints, as key=value lines, the virtual time, the sum of the pauses, the number of
//     frames and the lower bound of the bytes that carry them; writes every frame to
//     FILE and the keys' terminal bytes to the keys FILE. With --model, the terminal's
//     renderer is run on the same screens, as the terminal device drives it: PREFIX.out
//     gets the bytes it would send, PREFIX.writes the virtual time and length of each
//     write; PREFIX.true.out and PREFIX.true.writes the same on a terminal with true
//     colour.
//   zefbench-record --speed N
//     runs each category N times and prints the median wall time of one run.
//   zefbench-record --self-check
//     a Coder run must end with exit code 0 having used every key.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/frames.h"
#include "bench/key_script.h"
#include "bench/terminal_model.h"
#include "console/console.h"
#include "run/run.h"
#include "tests/support/test_console.h"

namespace {

struct Options {
  std::string Category = "Coder";
  std::string Directory = "zef";
  std::string Program = "zefapp";
  std::string FramesPath;
  std::string KeysPath;
  std::string ModelPrefix;
  int SpeedRuns = 0;
  bool SelfCheck = false;
};

// ---------------------------------------------------------------- recording frames

std::FILE* FramesFile = nullptr;
uint64_t FramesWritten = 0;
void (*TestShow)(const ScreenState&, Refresh) = nullptr;
void (*TestBell)() = nullptr;
void (*TestRestoreMode)(uint8_t) = nullptr;
bool StartRecorded = false;
void (*TestLeave)(uint8_t, std::string_view) = nullptr;

void RecordFrame(FrameKind kind) {
  if (!FramesFile) return;
  Frame frame;
  frame.Kind = kind;
  std::memcpy(frame.Cells, Console.ScreenCells, FrameCellBytes);
  frame.CursorX = Console.CursorX;
  frame.CursorY = Console.CursorY;
  frame.CursorHidden = Console.Cursor == CursorShape::Hidden;
  if (WriteFrame(FramesFile, frame)) ++FramesWritten;
}

// The first showing is the screen at start.
void RecordingShow(const ScreenState& screen, Refresh kind) {
  TestShow(screen, kind);
  FrameKind frame = kind == Refresh::WholeScreen ? FrameKind::WholeScreen : FrameKind::Cells;
  RecordFrame(StartRecorded ? frame : FrameKind::Start);
  StartRecorded = true;
  ModelShow(screen, kind, TestConsole.Now);
}

void RecordingBell() {
  TestBell();
  ModelBell();
}

void RecordingRestoreMode(uint8_t blankAttribute) {
  TestRestoreMode(blankAttribute);
  RecordFrame(FrameKind::RestoredMode);
  ModelRestoreMode(blankAttribute, TestConsole.Now);
}

[[noreturn]] void RecordingLeave(uint8_t exitCode, std::string_view errorLine) {
  ModelLeave(TestConsole.Now);
  TestLeave(exitCode, errorLine);
  __builtin_unreachable();
}

// The test console with the frames recorder and the terminal model spliced into it.
void InstallRecorder() {
  TestShow = Device.Show;
  TestBell = Device.Bell;
  TestRestoreMode = Device.RestoreMode;
  TestLeave = Device.Leave;
  Device.Show = RecordingShow;
  Device.Bell = RecordingBell;
  Device.RestoreMode = RecordingRestoreMode;
  Device.Leave = RecordingLeave;
  StartRecorded = false;
  ModelStart();
}

// ---------------------------------------------------------------- one run

void PrepareRun(const Options& options, const std::vector<Keystroke>& keys) {
  ResetTestConsoleFor(options.Directory, options.Program);
  for (const Keystroke& key : keys) PressKey(0, key.Key);
}

const char* EndName(RunEnd how) {
  switch (how) {
    case RunEnd::Ended: return "ended";
    case RunEnd::WaitingForKey: return "waiting-for-key";
    case RunEnd::Returned: return "returned";
  }
  return "?";
}

bool WriteKeysFile(const std::string& path, const std::vector<Keystroke>& keys) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::string bytes = TerminalBytesOf(keys);
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// Prints the run's schedule and screens; returns the process exit code.
int RecordRun(const Options& options) {
  std::vector<Keystroke> keys = WholeRunKeys(options.Category);
  if (keys.empty()) {
    std::fprintf(stderr, "zefbench-record: unknown category %s\n", options.Category.c_str());
    return 2;
  }
  if (!options.KeysPath.empty() && !WriteKeysFile(options.KeysPath, keys)) {
    std::perror(options.KeysPath.c_str());
    return 2;
  }
  if (!options.FramesPath.empty() && !(FramesFile = std::fopen(options.FramesPath.c_str(), "wb"))) {
    std::perror(options.FramesPath.c_str());
    return 2;
  }
  if (!options.ModelPrefix.empty() && !OpenModel(options.ModelPrefix)) {
    std::perror(options.ModelPrefix.c_str());
    return 2;
  }
  PrepareRun(options, keys);
  InstallRecorder();
  RunOutcome outcome = RunOnTestConsole(RunProgram);
  if (FramesFile && std::fclose(FramesFile) != 0) return 2;
  FramesFile = nullptr;
  if (!CloseModel()) return 2;
  std::printf("category=%s\nend=%s\nexit_code=%d\n", options.Category.c_str(),
              EndName(outcome.How), outcome.ExitCode);
  std::printf("keys=%zu\nkeys_used=%zu\nkey_bytes=%zu\n", keys.size(), TestConsole.NextKey,
              TerminalBytesOf(keys).size());
  std::printf("virtual_ms=%llu\npaused_ms=%llu\npauses=%zu\n",
              static_cast<unsigned long long>(TestConsole.Now),
              static_cast<unsigned long long>(PausedMilliseconds()), TestConsole.Pauses.size());
  std::printf("frames=%llu\nwhole_screen_frames=%d\n", static_cast<unsigned long long>(FramesWritten),
              TestConsole.WholeScreenRefreshes);
  if (!options.FramesPath.empty())
    std::printf("bound_bytes=%llu\n",
                static_cast<unsigned long long>(ChangedGlyphBytes(ReadFrames(options.FramesPath))));
  return 0;
}

// ---------------------------------------------------------------- speed

double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Wall time of one whole run in milliseconds, the way the tests run it.
double TimedRun(const Options& options, const std::vector<Keystroke>& keys, bool traceCells) {
  auto start = std::chrono::steady_clock::now();
  PrepareRun(options, keys);
  TestConsole.TraceCells = traceCells;
  RunOnTestConsole(RunProgram);
  std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

int MeasureSpeed(Options options) {
  std::printf("speed_runs=%d\n", options.SpeedRuns);
  for (std::string_view category : CategoryNames) {
    std::vector<Keystroke> keys = WholeRunKeys(category);
    std::vector<double> plain, traced;
    for (int run = 0; run < options.SpeedRuns; ++run) {
      plain.push_back(TimedRun(options, keys, false));
      traced.push_back(TimedRun(options, keys, true));
    }
    std::string name(category);
    std::printf("speed_%s_ms=%.3f\nspeed_traced_%s_ms=%.3f\n", name.c_str(), MedianOf(plain),
                name.c_str(), MedianOf(traced));
  }
  return 0;
}

// ---------------------------------------------------------------- self-check

int SelfCheck(const Options& options) {
  std::vector<Keystroke> keys = WholeRunKeys("Coder");
  PrepareRun(options, keys);
  RunOutcome outcome = RunOnTestConsole(RunProgram);
  bool good = outcome.How == RunEnd::Ended && outcome.ExitCode == 0 &&
              TestConsole.NextKey == keys.size() && TestConsole.Now == PausedMilliseconds();
  std::printf("self-check: %s (end %s, exit %d, %zu of %zu keys, %llu ms virtual, %llu ms paused)\n",
              good ? "ok" : "FAILED", EndName(outcome.How), outcome.ExitCode, TestConsole.NextKey,
              keys.size(), static_cast<unsigned long long>(TestConsole.Now),
              static_cast<unsigned long long>(PausedMilliseconds()));
  return good ? 0 : 1;
}

// ---------------------------------------------------------------- command line

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--self-check") {
      options.SelfCheck = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    std::string value = argv[++i];
    if (option == "--category") options.Category = value;
    else if (option == "--directory") options.Directory = value;
    else if (option == "--program") options.Program = value;
    else if (option == "--frames") options.FramesPath = value;
    else if (option == "--keys") options.KeysPath = value;
    else if (option == "--model") options.ModelPrefix = value;
    else if (option == "--speed") options.SpeedRuns = std::max(1, std::atoi(value.c_str()));
    else return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: zefbench-record [--category NAME] [--directory NAME] [--program NAME]\n"
                 "                       [--frames FILE] [--keys FILE] [--model PREFIX]\n"
                 "       zefbench-record --speed N | --self-check\n");
    return 2;
  }
  if (options.SelfCheck) return SelfCheck(options);
  if (options.SpeedRuns > 0) return MeasureSpeed(options);
  return RecordRun(options);
}
