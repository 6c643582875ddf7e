/*
 * Turns the samples of a finished run into a printed report and, on request, a tab-separated file,
 * without changing the results passed in. The report picks samples by index, either all of them or
 * those of one kind of key, extracts one figure through a small measure function and reduces the
 * values to median, p99, maximum and mean. The floor's times are reduced the same way over the
 * same indexes, so the two can be divided. Samples, keys and floor times must therefore stay
 * parallel. The worst cases are gathered while the table by kind is printed and judged by the goal
 * lines at the end, so that order matters.
 */
#include "bench_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tabulith {

namespace {

// The member order matters: printReport fills one of these from a braced list of ratios, and
// printRow prints the members in this same order under the column headings.
struct Distribution {
  double median = 0;
  double p99 = 0;
  double max = 0;
  double mean = 0;
};

// Takes its values by copy because it sorts them. No values give all zeros, which keeps the middle
// and last element look-ups below from running on an empty vector.
Distribution distribution(std::vector<double> values) {
  Distribution d;
  if (values.empty()) return d;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  // An even count has no middle value, so the two around the middle are averaged: 10, 20, 40, 90
  // gives (20 + 40) / 2 = 30.
  d.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  // The nearest-rank percentile, a value that was really measured rather than an interpolated one.
  // With 150 values, 0.99 x 150 = 148.5 rounds up to rank 149, index 148. With fewer than 100
  // values it is the maximum, and a single value gives index 0, so the index stays in range.
  d.p99 = values[static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n))) - 1];
  d.max = values.back();
  double sum = 0;
  for (double v : values) sum += v;
  d.mean = sum / static_cast<double>(n);
  return d;
}

using Measure = double (*)(const KeySample&);

// Dividing by 1000.0 rather than 1000 keeps the fraction: 1500 ns becomes 1.5 us. The functions
// from here to nameChecks share one signature, so that distributionOf can take them as a Measure.
double cpuUs(const KeySample& s) { return s.cpuNs / 1000.0; }
double bytesSent(const KeySample& s) { return s.bytesSent; }
double fullRedraw(const KeySample& s) { return s.fullRedrawBytes; }
double plainRedraw(const KeySample& s) { return s.plainRedrawBytes; }
double writeCalls(const KeySample& s) { return s.writeCalls; }
// Counts size queries and name checks too, so the report's rows for reads and for writes and syncs
// need not add up to this one.
double fileCalls(const KeySample& s) {
  return s.fileReads + s.fileWrites + s.fileSizeQueries + s.fileSyncs + s.fileNameChecks;
}
double fileReads(const KeySample& s) { return s.fileReads; }
double fileWritesAndSyncs(const KeySample& s) { return s.fileWrites + s.fileSyncs; }
double nameChecks(const KeySample& s) { return s.fileNameChecks; }

// `which` holds indexes into `samples`, and every one must be in range. An empty `which` gives a
// distribution of zeros.
Distribution distributionOf(const std::vector<KeySample>& samples, const std::vector<size_t>& which, Measure measure) {
  std::vector<double> values;
  values.reserve(which.size());
  for (size_t i : which) values.push_back(measure(samples[i]));
  return distribution(std::move(values));
}

// The floor's CPU in us on the keys `which`.
Distribution floorDistribution(const std::vector<uint32_t>& floorCpuNs, const std::vector<size_t>& which) {
  // The indexes are those used for the samples, so `floorCpuNs` needs an entry for each of them.
  // runBenchmark ensures this by not printing a report unless both hold one entry fewer than the
  // script has keys.
  std::vector<double> values;
  values.reserve(which.size());
  for (size_t i : which) values.push_back(floorCpuNs[i] / 1000.0);
  return distribution(std::move(values));
}

// A floor of 0, as when the floor was not run, gives 0 instead of a division by zero, so the
// tables then show 0.00x.
double ratio(double value, double floor) { return floor > 0 ? value / floor : 0; }

// `format` is used once per figure and must hold exactly one conversion for a double, with its own
// leading space to separate the columns.
void printRow(const char* name, const Distribution& d, const char* format) {
  std::printf("  %-28s", name);
  for (double v : {d.median, d.p99, d.max, d.mean}) std::printf(format, v);
  std::printf("\n");
}

// The text is cut at 63 characters, which is ample for the short number patterns used here.
// `pattern` must hold one conversion for a double.
std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// The caller decides `pass` from the unrounded figure, so the printed one can look equal to its
// limit: a median of 49.96 us prints as 50.0 us and still passes a goal of < 50 us. A FAIL is
// output and nothing more; it does not reach the exit status.
void printGoal(bool pass, const char* what, const std::string& result, const std::string& goal) {
  std::printf("  %s  %-42s %10s   goal %s\n", pass ? "PASS" : "FAIL", what, result.c_str(), goal.c_str());
}

double kib(size_t bytes) { return static_cast<double>(bytes) / 1024.0; }
// Takes KiB, not bytes, since the resident sizes are kept in KiB: 3584 becomes 3.5 MiB.
double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

}  // namespace

void printReport(const BenchResults& r) {
  const MeasuredSession& s = r.session;
  const std::vector<KeySample>& samples = r.samples;
  // The index of every sample, so that figures over the whole run go through the same functions as
  // those of one kind.
  std::vector<size_t> all(samples.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;

  Distribution cpu = distributionOf(samples, all, cpuUs);
  // The sums are 64 bits wide because a long run can add up to more than a sample's own counter
  // holds.
  uint64_t sentTotal = 0;
  uint64_t fullTotal = 0;
  uint64_t plainTotal = 0;
  for (const KeySample& sample : samples) {
    sentTotal += sample.bytesSent;
    fullTotal += sample.fullRedrawBytes;
    plainTotal += sample.plainRedrawBytes;
  }
  // The goal is against a plain full redraw; the share of this encoder's
  // own full repaint (which erases blank runs) is the stricter figure.
  double share = plainTotal == 0 ? 0 : static_cast<double>(sentTotal) / static_cast<double>(plainTotal);
  double encoderShare = fullTotal == 0 ? 0 : static_cast<double>(sentTotal) / static_cast<double>(fullTotal);
  // Ends when the feeder had received the whole frame, so it includes the way through the
  // pseudo-terminal. The time at which the frame was merely composed is printed separately under
  // Start-up.
  double firstFrameMs = static_cast<double>(r.firstFrameArrivedNs - s.startNs) / 1e6;

  // The closing Esc has no sample of its own, hence the + 1. Its CPU time is given apart, in the
  // notes below the table.
  std::printf("Tabulith benchmark: %zu keys into the real TerminalConsole through a pseudo-terminal (80x25)\n",
              samples.size() + 1);
  std::printf("  demo DUNE2.EXE (%zu bytes) on %s; %.1f s; each key sent once the program slept in poll()\n"
              "  waiting for it (%llu sent without seeing that)\n",
              r.imageSize, r.fileSystem.c_str(), static_cast<double>(s.endNs - s.startNs) / 1e9,
              static_cast<unsigned long long>(r.keysSentAwake));

  std::printf("\nPer key (all but the closing Esc)   median      p99      max     mean\n");
  printRow("CPU time (us)", cpu, " %8.1f");
  const std::vector<uint32_t>* floorCpu = r.floorCpuNs;
  Distribution floor;
  if (floorCpu != nullptr) {
    floor = floorDistribution(*floorCpu, all);
    printRow("  the floor, same keys", floor, " %8.1f");
    // These are ratios of the two summaries, not a summary of ratios key by key: medians of 30 us
    // and 12 us give 2.50x, whichever keys they came from.
    printRow("  x the floor",
             {ratio(cpu.median, floor.median), ratio(cpu.p99, floor.p99), ratio(cpu.max, floor.max),
              ratio(cpu.mean, floor.mean)},
             " %7.2fx");
  }
  printRow("bytes to the terminal", distributionOf(samples, all, bytesSent), " %8.0f");
  printRow("bytes of a plain full redraw", distributionOf(samples, all, plainRedraw), " %8.0f");
  printRow("bytes of the encoder's repaint", distributionOf(samples, all, fullRedraw), " %8.0f");
  printRow("write() calls", distributionOf(samples, all, writeCalls), " %8.2f");
  printRow("file calls (FileIo)", distributionOf(samples, all, fileCalls), " %8.1f");
  printRow("  reads", distributionOf(samples, all, fileReads), " %8.1f");
  printRow("  writes and syncs", distributionOf(samples, all, fileWritesAndSyncs), " %8.2f");
  std::printf("  CPU is CLOCK_THREAD_CPUTIME_ID (user + system) of the program's thread, less 2 x %.2f us\n"
              "  of clock reading (the closing Esc, with the program's end: %.0f us); file calls are the\n"
              "  FileIo calls on DUNE2.EXE, each one system call (pread, pwrite, fstat, fstatat or fdatasync);\n"
              "  %llu bytes sent in all: %.1f %% of the %llu a plain full redraw per key would send,\n"
              "  %.1f %% of the %llu of this encoder's own full repaint (blank runs erased)\n",
              static_cast<double>(s.clockCostNs) / 1000.0, static_cast<double>(s.lastKeyCpuNs) / 1000.0,
              static_cast<unsigned long long>(sentTotal), share * 100, static_cast<unsigned long long>(plainTotal),
              encoderShare * 100, static_cast<unsigned long long>(fullTotal));
  if (floorCpu != nullptr) {
    std::printf("  the floor: a process that only answers each key with one write() and reads the next with\n"
                "  one read(), on a pty of its own, typed each key right after the program and measured the\n"
                "  same way; ");
    if (r.measuredCpu >= 0) {
      std::printf("both on CPU %d, the harness on the others\n", r.measuredCpu);
    } else {
      std::printf("both on any CPU\n");
    }
  }

  // By kind: the CPU, and the file calls a display and a change make.
  std::printf("\nBy kind of key         keys  CPU med  x floor  CPU p99  CPU max   bytes  calls max  reads max"
              "  writes  checks\n");
  // These carry the worst cases out of the loop to the goal lines. Starting from 0 works because
  // none of the figures can be negative.
  double worstKindMedian = 0;
  const char* worstKind = "";
  double mostReads = 0;
  double mostChangeCalls = 0;
  std::vector<size_t> dearest;  // the dearest key of each kind
  for (int k = 0; k < keyKindCount; ++k) {
    std::vector<size_t> which;
    for (size_t i = 0; i < samples.size(); ++i) {
      // Safe to index by sample because `keys` is the longer of the two, by the closing Esc.
      if (static_cast<int>(r.keys[i].kind) == k) which.push_back(i);
    }
    // A kind the script never typed gets no row. Skipping it also matters further down, where the
    // result of max_element is dereferenced and would be the end iterator for an empty list.
    if (which.empty()) continue;
    Distribution c = distributionOf(samples, which, cpuUs);
    Distribution calls = distributionOf(samples, which, fileCalls);
    Distribution reads = distributionOf(samples, which, fileReads);
    const double kindFloor = floorCpu != nullptr ? floorDistribution(*floorCpu, which).median : 0;
    std::printf("  %-20s %6zu %8.1f %7.2fx %8.1f %8.1f %7.0f %10.0f %6.2f %3.0f %7.2f %7.2f\n",
                keyKindName(static_cast<KeyKind>(k)), which.size(), c.median, ratio(c.median, kindFloor), c.p99, c.max,
                distributionOf(samples, which, bytesSent).mean, calls.max, reads.mean, reads.max,
                distributionOf(samples, which, fileWritesAndSyncs).mean,
                distributionOf(samples, which, nameChecks).mean);
    // The strict comparison keeps the earlier kind when two medians are equal.
    if (c.median > worstKindMedian) {
      worstKindMedian = c.median;
      worstKind = keyKindName(static_cast<KeyKind>(k));
    }
    // The most reads by a single key of any kind. The goal allows twice goalReadsPerDisplay, so 6
    // reads pass and 7 fail.
    mostReads = std::max(mostReads, reads.max);
    for (size_t i : which) {
      // Syncs are charged to the writes of the same key: 2 writes with 2 syncs make 2 calls a
      // change, 1 write with 2 syncs makes 3. Keys without a write are left out, which also avoids
      // dividing by zero.
      if (samples[i].fileWrites > 0) {
        mostChangeCalls = std::max(mostChangeCalls, fileWritesAndSyncs(samples[i]) / samples[i].fileWrites);
      }
    }
    // Keeps the sample's index rather than its time, so the list below can show everything else
    // about that key. The first one wins a tie.
    dearest.push_back(*std::max_element(which.begin(), which.end(),
                                        [&](size_t a, size_t b) { return samples[a].cpuNs < samples[b].cpuNs; }));
  }
  std::printf("  x floor: the median over the floor's median on the same keys; calls: every FileIo call of\n"
              "  one key, at most; reads on average and at most; writes (with their syncs) and checks (the\n"
              "  look-up of the name before a write) on average\n");
  std::sort(dearest.begin(), dearest.end(), [&](size_t a, size_t b) { return samples[a].cpuNs > samples[b].cpuNs; });
  std::printf("  the dearest key of each kind:\n");
  for (size_t i : dearest) {
    const KeySample& key = samples[i];
    std::printf("    key %5zu  %-18s %6.0f us  %5u bytes  %2.0f file calls (%u reads, %u writes, %u syncs)\n", i,
                keyKindName(r.keys[i].kind), cpuUs(key), key.bytesSent, fileCalls(key), key.fileReads, key.fileWrites,
                key.fileSyncs);
  }

  std::printf("\nStart-up\n");
  std::printf("  first frame on the master side %.2f ms after start: %llu bytes in %llu write(), composed\n"
              "  at %.2f ms, %.0f us of CPU; it holds the whole initial screen: %s\n",
              firstFrameMs, static_cast<unsigned long long>(s.firstFrameBytes),
              static_cast<unsigned long long>(s.firstFrameWrites),
              static_cast<double>(s.firstFrameReadyNs - s.startNs) / 1e6, static_cast<double>(s.startupCpuNs) / 1000.0,
              r.firstFrameWhole ? "yes" : "NO");
  // `ran` guards each use of the executable's figures in this report, as they mean nothing when it
  // was skipped or could not be started.
  if (r.executable.ran) {
    std::printf("  real executable: first frame %.2f ms after fork(), exec and dynamic loading included\n",
                r.executable.firstFrameMs);
  }

  std::printf("\nMemory\n");
  // The table is counted by its capacity, not its size, because runBenchmark allocates and touches
  // room for every key before the program starts.
  std::printf("  benchmark process: ru_maxrss %ld KiB, VmHWM %ld KiB, %+ld KiB on the %ld KiB resident\n"
              "    before the program started; that is the program, the harness (its sample table %.0f KiB),\n"
              "    the libc and libstdc++ pages touched and the stack\n",
              s.maxResidentKiB, s.peakResidentKiB, s.peakResidentKiB - s.residentBeforeKiB, s.residentBeforeKiB,
              kib(samples.capacity() * sizeof(KeySample)));
  // What the program added to the heap at its highest point: 812.5 KiB at the peak with 300 KiB
  // live before is 512.5 KiB. kib takes an unsigned size, so the peak must not lie below the
  // starting value.
  double heapGrowthKiB = kib(s.heapPeak - s.heapBefore);
  std::printf("  heap (operator new) while the program ran: high-water %.1f KiB above the %.1f KiB live\n"
              "    before, %llu allocations; malloc arena (mallinfo2) %.0f KiB obtained, %.0f KiB in use\n",
              heapGrowthKiB, kib(s.heapBefore), static_cast<unsigned long long>(s.allocations), kib(s.mallocObtained),
              kib(s.mallocInUse));
  // The reason for a missing run is printed if one was wanted; with --no-executable this part
  // stays silent. The key count is raised to at least 1 for the division: 60 ms over 1200 keys is
  // 50 us a key.
  if (r.executable.ran) {
    const ExecutableRun& e = r.executable;
    std::printf("  real executable, %zu keys: peak resident (VmHWM) %ld KiB; CPU %.1f ms in all (wait4),\n"
                "    %.1f us a key with start-up; exit status %d\n",
                e.keys, e.peakResidentKiB, e.cpuMs, e.cpuMs * 1000.0 / static_cast<double>(std::max<size_t>(1, e.keys)),
                e.exitStatus);
  } else if (r.executableWanted) {
    std::printf("  real executable: not measured (%s)\n", r.executable.error.c_str());
  }

  std::printf("\nChecks\n");
  std::printf("  the bytes sent, replayed as a terminal would, show the program's last screen: %s\n",
              r.finalScreenMatches ? "yes" : "NO");
  // The counts of changed fields come from comparing the file, so they are shown only if it could
  // be read.
  if (r.image.read) {
    std::printf("  fields the script meant to leave as they were (references, owners, prerequisites)\n"
                "    changed: %d%s; bytes of number and choice fields changed: %d\n",
                r.image.keptFieldsChanged, r.image.keptFieldsChanged == 0 ? "" : " (the keys went astray)",
                r.image.otherBytesChanged);
  } else {
    std::printf("  DUNE2.EXE could not be read back after the session\n");
  }

  std::printf("\nGoals\n");
  printGoal(cpu.median < goalMedianCpuUs, "CPU per key, median", format("%.1f us", cpu.median),
            format("< %.0f us", goalMedianCpuUs));
  // The name of the dearest kind is appended to the goal text, so that a FAIL says where to look.
  printGoal(worstKindMedian <= goalKindMedianCpuUs, "CPU per key, median of the dearest kind",
            format("%.1f us", worstKindMedian), format("<= %.0f us; ", goalKindMedianCpuUs) + worstKind);
  // A key whose 0 ends a refused number's message and whose scan code then
  // moves a list shows two displays, each read in its own window.
  printGoal(mostReads <= 2 * goalReadsPerDisplay, "file reads of one key, most", format("%.0f", mostReads),
            format("<= %.0f a display", goalReadsPerDisplay));
  printGoal(mostChangeCalls <= goalCallsPerChange, "writes and syncs of one change, most",
            format("%.0f", mostChangeCalls), format("<= %.0f", goalCallsPerChange));
  printGoal(share < goalRedrawShare, "bytes sent against plain full redraws", format("%.1f %%", share * 100),
            format("< %.0f %%", goalRedrawShare * 100));
  printGoal(firstFrameMs < goalFirstFrameMs, "first complete frame, in-process", format("%.2f ms", firstFrameMs),
            format("< %.0f ms", goalFirstFrameMs));
  // Without a run of the executable its two goals are left out altogether, rather than shown as
  // failed.
  if (r.executable.ran) {
    printGoal(r.executable.firstFrameMs < goalFirstFrameMs, "first complete frame, real executable",
              format("%.2f ms", r.executable.firstFrameMs), format("< %.0f ms", goalFirstFrameMs));
    printGoal(static_cast<double>(r.executable.peakResidentKiB) < goalPeakMemoryKiB,
              "peak memory, real executable (VmHWM)", format("%.2f MiB", mib(r.executable.peakResidentKiB)),
              format("< %.0f MiB", goalPeakMemoryKiB / 1024));
  }
  // This figure covers the whole process, harness included, so it overstates the program's own
  // need. The heap goal after it leaves out what was live before the program started.
  printGoal(static_cast<double>(s.maxResidentKiB) < goalPeakMemoryKiB, "peak memory, benchmark process (ru_maxrss)",
            format("%.2f MiB", mib(s.maxResidentKiB)), format("< %.0f MiB", goalPeakMemoryKiB / 1024));
  printGoal(heapGrowthKiB < goalPeakMemoryKiB, "peak memory, the program's heap high-water",
            format("%.1f KiB", heapGrowthKiB), format("< %.0f MiB", goalPeakMemoryKiB / 1024));

  std::printf("\nReproduce: scripts/bench [--keys N] [--no-executable] (Release build in build-bench)\n");
}

// Overwrites an existing file at `path`.
bool writeSamples(const BenchResults& r, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  std::fprintf(file, "key\tkind\tcpu_ns\tfloor_cpu_ns\tbytes\treads\twrites\tsyncs\tname_checks\tsize_queries\n");
  // Stops at the shorter list, so the closing Esc, which has a key but no sample, gets no line.
  // Numbering starts at 1.
  for (size_t i = 0; i < r.samples.size() && i < r.keys.size(); ++i) {
    const KeySample& s = r.samples[i];
    // A key without a floor figure is written as 0, so the columns stay the same whether or not
    // the floor was run.
    const unsigned floorCpu = r.floorCpuNs != nullptr && i < r.floorCpuNs->size() ? (*r.floorCpuNs)[i] : 0;
    std::fprintf(file, "%zu\t%s\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\n", i + 1, keyKindName(r.keys[i].kind), s.cpuNs,
                 floorCpu, s.bytesSent, unsigned{s.fileReads}, unsigned{s.fileWrites}, unsigned{s.fileSyncs},
                 unsigned{s.fileNameChecks}, unsigned{s.fileSizeQueries});
  }
  // The error flag has to be read before fclose, which ends the stream's life. fclose then comes
  // first in the return expression, so the file is closed even after a failed write, and its own
  // result counts because buffered lines may reach the disk only then, for example when it is
  // full.
  const bool written = std::ferror(file) == 0;
  return std::fclose(file) == 0 && written;
}

}  // namespace tabulith
