// Where reachcap's and spawnrun's time goes on one basin: each phase of the
// two programs timed on its own (spawnrun's habitat table read after the
// network is built rather than beside it), next to the I/O floor of the same
// bytes: reading the input tables as `cat` does and writing result tables of
// the same sizes to disk with fsync. Every figure is the median of the runs,
// with the fastest and slowest run beside it, after a warm-up run. Not run by ctest; see
// bench/phases.sh, which makes the basin.
//
//   phase_bench DIR HABITAT_PARAMS COHO_PARAMS [RUNS]
//
// DIR holds geo.dbf and topo.dbf (basingen's tables); the results are
// written there as bench-*.dbf and removed at the end.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dbf/dbf_table.h"
#include "dbf/typed_table.h"
#include "params/parameter_set.h"
#include "reachcap/habitat_parameters.h"
#include "reachcap/reach_capacity.h"
#include "reachcap/records.h"
#include "spawnrun/habitat_table.h"
#include "spawnrun/life_cycle_model.h"
#include "spawnrun/records.h"
#include "spawnrun/stream_network.h"
#include "spawnrun/topology_table.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The seconds of each run of one phase.
struct Phase {
  std::string name;
  std::vector<double> runs;
  double median() const {
    std::vector<double> s = runs;
    std::sort(s.begin(), s.end());
    return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
  }
};

class Phases {
 public:
  // Times f as the phase name of this run.
  template <class F>
  auto time(const std::string& name, F&& f) {
    const Clock::time_point start = Clock::now();
    struct Done {
      Phases* phases;
      const std::string& name;
      Clock::time_point start;
      ~Done() { phases->add(name, seconds_since(start)); }
    } done{this, name, start};
    return f();
  }

  bool counting = true;  // false for a warm-up run

  void add(const std::string& name, double s) {
    if (!counting) return;
    for (Phase& p : phases_) {
      if (p.name == name) return p.runs.push_back(s);
    }
    phases_.push_back({name, {s}});
  }

  double median(const std::string& name) const {
    for (const Phase& p : phases_)
      if (p.name == name) return p.median();
    return 0;
  }

  // One line per phase: median, min and max in seconds, and ns per arc.
  void print(const char* title, double arcs) const {
    std::printf("%s\n", title);
    for (const Phase& p : phases_) {
      const auto [lo, hi] = std::minmax_element(p.runs.begin(), p.runs.end());
      std::printf("  %-28s %8.4f s  [%.4f - %.4f]  %7.1f ns/arc\n", p.name.c_str(), p.median(), *lo,
                  *hi, p.median() * 1e9 / arcs);
    }
  }

 private:
  std::vector<Phase> phases_;
};

// Reads the whole file, 1 MiB a call, as cat does; returns its bytes.
size_t read_whole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) std::perror(path.c_str()), std::exit(1);
  std::vector<char> buffer(1 << 20);
  size_t total = 0;
  for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += size_t(n);
  ::close(fd);
  return total;
}

// Writes bytes to path and waits for the disk (fsync).
void write_synced(const std::string& path, const std::vector<char>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::perror(path.c_str()), std::exit(1);
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n =
        ::write(fd, bytes.data() + done, std::min<size_t>(bytes.size() - done, 1 << 20));
    if (n <= 0) std::perror(path.c_str()), std::exit(1);
    done += size_t(n);
  }
  if (::fsync(fd) != 0) std::perror(path.c_str()), std::exit(1);
  ::close(fd);
}

// bytes made count records get(i) formatted one after the other in a table
// of fields layout, as its file holds them after the header (scratch: a path
// for the table that binds them, left empty).
template <class Record, class Get>
void format_records(const std::string& scratch, const std::vector<DBFFieldDesc>& layout,
                    size_t count, Get&& get, std::vector<char>& bytes) {
  DBFTable table(scratch, create_new);
  for (const DBFFieldDesc& f : layout) table.add_field(f);
  TypedTable<Record> typed(table);
  const size_t length = size_t(typed.record_length());
  const size_t header = 32 * (layout.size() + 1) + 1;
  bytes.resize(header + count * length);
  for (size_t i = 0; i < count; ++i) typed.format(get(i), bytes.data() + header + i * length);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: phase_bench DIR HABITAT_PARAMS COHO_PARAMS [RUNS]\n");
    return 255;
  }
  const std::string dir = argv[1];
  const int runs = argc > 4 ? std::atoi(argv[4]) : 5;
  const std::string geo = dir + "/geo.dbf", topo = dir + "/topo.dbf", hab = dir + "/bench-hab.dbf";
  const std::string scratch = dir + "/bench-scratch.dbf", out = dir + "/bench-out.dbf";
  ParameterSet habitat_parameters, coho_parameters;
  habitat_parameters.load(argv[2]);
  coho_parameters.load(argv[3]);

  // The phases' buffers are made, and their pages touched, before the
  // runs: the programs work in blocks and reuse their memory, and the page
  // faults of a fresh 100 MB buffer per phase would stand out above them.
  size_t records = 0;
  {
    DBFTable table(geo, read_only);
    records = size_t(table.record_count());
  }
  std::vector<GeomorphologyRecord> reaches(records);
  std::vector<HabitatRecord> capacities(records);
  std::vector<char> habitat_bytes, population_bytes;
  Phases reachcap, spawnrun;
  double arcs = 0, cycles = 1;
  // A first run, not counted, grows the buffers and warms the page cache.
  for (int run = -1; run < runs; ++run) {
    reachcap.counting = spawnrun.counting = run >= 0;
    // reachcap
    std::remove(scratch.c_str());
    reachcap.time("cat geomorphology", [&] { return read_whole(geo); });
    reachcap.time("read geomorphology", [&] {
      DBFTable table(geo, read_only);
      TypedTable<GeomorphologyRecord> typed(table);
      for (size_t i = 0; i < records; ++i) typed.read(int64_t(i), reaches[i]);
      return 0;
    });
    arcs = double(records);
    const HabitatParameters parameters(habitat_parameters);
    reachcap.time("capacities", [&] {
      for (size_t i = 0; i < records; ++i) capacities[i] = reach_capacity(parameters, reaches[i]);
      return 0;
    });
    reachcap.time("format", [&] {
      format_records<HabitatRecord>(
          scratch, habitat_layout(), records, [&](size_t i) { return capacities[i]; },
          habitat_bytes);
      return 0;
    });
    reachcap.time("write + fsync", [&] {
      write_synced(out, habitat_bytes);
      return 0;
    });
    {  // spawnrun's habitat table, untimed
      std::remove(hab.c_str());
      DBFTable table(hab, create_new);
      for (const DBFFieldDesc& f : habitat_layout()) table.add_field(f);
      TypedTable<HabitatRecord> typed(table);
      for (const HabitatRecord& r : capacities) typed.append(r);
      typed.flush();
    }

    // spawnrun, on the habitat table just written
    std::remove(scratch.c_str());
    spawnrun.time("cat topology + habitat", [&] { return read_whole(topo) + read_whole(hab); });
    ArcArray<TopologyRecord> rows =
        spawnrun.time("read topology", [&] { return read_topology(topo); });
    ArcArray<std::int32_t> positions;
    const StreamNetwork network = spawnrun.time(
        "build network", [&] { return StreamNetwork::from_rows(std::move(rows), &positions); });
    HabitatColumns habitat = spawnrun.time("read habitat", [&] {
      HabitatReader reader(hab);
      return reader.place(network, positions);
    });
    const LifeCycleModel model = spawnrun.time(
        "cycles", [&] { return LifeCycleModel(network, std::move(habitat), coho_parameters); });
    cycles = double(model.cycles().size());
    spawnrun.time("format", [&] {
      format_records<PopulationRecord>(
          scratch, population_layout(), model.size(), [&](size_t i) { return model.result(i); },
          population_bytes);
      return 0;
    });
    spawnrun.time("write + fsync", [&] {
      write_synced(out, population_bytes);
      return 0;
    });
  }
  std::remove(scratch.c_str());
  std::remove(hab.c_str());
  std::remove(out.c_str());

  std::printf("%.0f arcs, %d runs: median [fastest - slowest]\n", arcs, runs);
  reachcap.print("reachcap", arcs);
  const double r_floor = reachcap.median("cat geomorphology") + reachcap.median("write + fsync");
  const double r_work = reachcap.median("read geomorphology") + reachcap.median("capacities") +
                        reachcap.median("format") + reachcap.median("write + fsync");
  std::printf("  phases %.4f s = %.2f x the I/O floor (cat + fsync'd write) of %.4f s\n", r_work,
              r_work / r_floor, r_floor);
  spawnrun.print("spawnrun", arcs);
  const double s_floor =
      spawnrun.median("cat topology + habitat") + spawnrun.median("write + fsync");
  const double s_work = spawnrun.median("read topology") + spawnrun.median("build network") +
                        spawnrun.median("read habitat") + spawnrun.median("cycles") +
                        spawnrun.median("format") + spawnrun.median("write + fsync");
  std::printf(
      "  phases %.4f s = %.2f x the I/O floor of %.4f s; cycles %.1f ns per arc per cycle\n",
      s_work, s_work / s_floor, s_floor, spawnrun.median("cycles") * 1e9 / arcs / cycles);
  return 0;
}
