// zefbench-lateness: how far each write of the real run came after its place in the
// schedule.
//
//   zefbench-lateness MODEL.writes READ_LOG [MARK]
//
// MODEL.writes (from zefbench-record --model) gives each write's virtual time and
// length; the read log (from zefbench-pty --read-log) gives when the bytes arrived. A
// write has arrived when the bytes read so far reach its end. Its lateness is its
// arrival after the first write's, less its virtual time: the first write stands for
// the start of the schedule. The start's two writes come before that: its questions about
// the terminal (the glyph width, the cursor style), which wait for the answers, and the
// rub-out of what they covered; both are left out (MARK still counts them). Prints key=value lines in milliseconds: over all writes,
// over the first write after each pause (what waking up costs), and the longest run of
// writes with no pause between them (what drawing costs, which no pause allows for),
// and the largest growth of lateness from one write to the next, with its virtual time.
// MARK names a place between two writes (the number of writes before it); the growth
// of lateness over it is printed too.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The writes of the start, before the first frame: the questions, and their rub-out.
constexpr size_t StartWrites = 2;

struct ScheduledWrite {
  double VirtualMs;
  unsigned long long End;  // bytes sent up to and including this write
};

struct Arrival {
  double Ms;
  unsigned long long BytesSoFar;
};

std::vector<ScheduledWrite> ReadWrites(const char* path) {
  std::vector<ScheduledWrite> writes;
  std::FILE* file = std::fopen(path, "r");
  if (!file) return writes;
  double at;
  unsigned long long length, end = 0;
  while (std::fscanf(file, "%lf %llu", &at, &length) == 2) writes.push_back({at, end += length});
  std::fclose(file);
  return writes;
}

std::vector<Arrival> ReadArrivals(const char* path) {
  std::vector<Arrival> arrivals;
  std::FILE* file = std::fopen(path, "r");
  if (!file) return arrivals;
  Arrival arrival;
  while (std::fscanf(file, "%lf %llu", &arrival.Ms, &arrival.BytesSoFar) == 2) arrivals.push_back(arrival);
  std::fclose(file);
  return arrivals;
}

// Arrival time of every write, or an empty list when the bytes do not reach its end.
std::vector<double> ArrivalTimes(const std::vector<ScheduledWrite>& writes,
                                 const std::vector<Arrival>& arrivals) {
  std::vector<double> times;
  size_t next = 0;
  for (const ScheduledWrite& write : writes) {
    while (next < arrivals.size() && arrivals[next].BytesSoFar < write.End) ++next;
    if (next == arrivals.size()) return {};
    times.push_back(arrivals[next].Ms);
  }
  return times;
}

double Quantile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(share * (values.size() - 1))];
}

struct Burst {
  size_t Writes = 0;
  double Ms = 0;  // from the first write's arrival to the last's
};

Burst LongestBurst(const std::vector<ScheduledWrite>& writes, const std::vector<double>& times) {
  Burst longest;
  size_t first = 0;
  for (size_t i = 1; i <= writes.size(); ++i) {
    if (i < writes.size() && writes[i].VirtualMs == writes[first].VirtualMs) continue;
    if (i - first > longest.Writes) longest = {i - first, times[i - 1] - times[first]};
    first = i;
  }
  return longest;
}

void PrintSpread(const char* name, const std::vector<double>& lateness) {
  std::printf("%s_median_ms=%.3f\n%s_p99_ms=%.3f\n%s_max_ms=%.3f\n", name, Quantile(lateness, 0.5), name,
              Quantile(lateness, 0.99), name, Quantile(lateness, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: zefbench-lateness MODEL.writes READ_LOG [MARK]\n");
    return 2;
  }
  std::vector<ScheduledWrite> writes = ReadWrites(argv[1]);
  std::vector<double> times = ArrivalTimes(writes, ReadArrivals(argv[2]));
  if (writes.size() <= StartWrites + 1 || times.empty()) {
    std::printf("aligned=0\n");
    return 0;
  }
  writes.erase(writes.begin(), writes.begin() + StartWrites);
  times.erase(times.begin(), times.begin() + StartWrites);
  std::vector<double> lateness, afterPause;
  for (size_t i = 0; i < writes.size(); ++i) {
    lateness.push_back(times[i] - times[0] - writes[i].VirtualMs);
    if (i > 0 && writes[i].VirtualMs > writes[i - 1].VirtualMs) afterPause.push_back(lateness.back());
  }
  std::printf("aligned=1\nwrites=%zu\n", writes.size());
  PrintSpread("late", lateness);
  PrintSpread("after_pause", afterPause);
  std::printf("early_max_ms=%.3f\n", std::max(0.0, -Quantile(lateness, 0.0)));
  size_t step = 1;
  for (size_t i = 1; i < lateness.size(); ++i)
    if (lateness[i] - lateness[i - 1] > lateness[step] - lateness[step - 1]) step = i;
  std::printf("largest_step_ms=%.3f\nlargest_step_at_ms=%.0f\n", lateness[step] - lateness[step - 1],
              writes[step].VirtualMs);
  size_t mark = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 0;
  mark = mark > StartWrites ? mark - StartWrites : 0;  // counted with the start's writes
  if (mark > 0 && mark < lateness.size())
    std::printf("step_at_mark_ms=%.3f\n", lateness[mark] - lateness[mark - 1]);
  Burst burst = LongestBurst(writes, times);
  std::printf("burst_writes=%zu\nburst_ms=%.3f\n", burst.Writes, burst.Ms);
  return 0;
}
