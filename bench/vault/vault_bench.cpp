// Storage benchmark: `load` of generated journals (1k, 10k, 50k entries) against a floor that
// reads and SHA-256-hashes the same files with the same number of threads, and one `write` of
// a changed entry (with its version) against a floor of the same system calls.
//
//   nolvara_vault_bench [--dir FOLDER] [--sizes 1000,10000,50000] [--threads N] [--runs N] [--keep]

#include "vault/platform.hpp"
#include "vault/vault.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace nolvara;
using Clock = std::chrono::steady_clock;

namespace {

// ---- Journal generator -------------------------------------------------------------------

const char* kWords[] = {
    "план", "день", "задача", "встреча", "отчёт", "проект", "идея", "заметка", "неделя", "цель",
    "письмо", "звонок", "список", "покупки", "книга", "чтение", "спорт", "прогулка", "обед", "код",
    "обзор", "черновик", "редактура", "клиент", "бюджет", "срок", "итог", "вопрос", "ответ", "дом",
    "review", "draft", "email", "call", "notes", "focus", "deep", "work", "sprint", "release",
};

// Draws kinds, sizes and wording from one generator with a fixed seed, so their order repeats from
// run to run. The uids come from the platform instead and differ each time.
struct Generator {
  std::mt19937_64 rng{20261218};

  // Appends words until at least `bytes` bytes are there, so the result overshoots by part of the
  // last word, its separator or full stop, and the closing newline.
  std::string words(std::size_t bytes) {
    std::string out;
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
    std::uniform_int_distribution<int> shape(0, 99);
    while (out.size() < bytes) {
      // One roll from 0 to 99 picks both the separator and the full stop: 0-3 a new paragraph, 4-7
      // a list item, 8 a heading, the rest a space, and 96-99 also end the word with a full stop.
      int s = shape(rng);
      if (s < 4) out += "\n\n";
      else if (s < 8) out += "\n- ";
      else if (s < 9) out += "\n## ";
      else if (!out.empty()) out += ' ';
      out += kWords[pick(rng)];
      if (s > 95) out += '.';
    }
    out += '\n';
    return out;
  }

  std::string uid() { return platform::Uuid::random4().hyphenated(); }

  // Turns a running number into a well-formed date with 28-day months. Offset 400 gives year 2021
  // and day 35, hence 2021-02-08. Days 336 to 364 wrap round to months 1 and 2, so dates repeat
  // within a year and callers that need unique names add the index.
  std::string date(int offset) {
    int year = 2020 + offset / 365, day = offset % 365;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, day / 28 % 12 + 1, day % 28 + 1);
    return buf;
  }

  // A header with the fields sorted by name, then a body: 0.3 to 4 KB in all, mostly small.
  std::string entry(const std::string& uid, std::vector<std::pair<std::string, std::string>> fields) {
    fields.emplace_back("uid", uid);
    // Sorting happens after the uid is added, so it lands among the other fields by name;
    // `nolvara: 1` stays first because it is written outside the list.
    std::sort(fields.begin(), fields.end());
    std::string text = "---\nnolvara: 1\n";
    for (auto& [k, v] : fields) text += k + ": \"" + v + "\"\n";
    text += "---\n";
    std::lognormal_distribution<double> size(6.6, 0.8);  // median ~ 740 bytes
    auto target = static_cast<std::size_t>(std::clamp(size(rng), 300.0, 4096.0));
    // A header that already reaches the target size gets no body.
    if (target > text.size()) text += words(target - text.size());
    return text;
  }
};

// What the generator leaves behind: the folder, and the file list from which the floor takes its
// work without listing anything.
struct Journal {
  fs::path root;
  std::vector<std::string> paths;  // relative, in generation order
};

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Writes `count` entries under `root` and records their relative paths. A roll from 0 to 999
// chooses the kind: 20% days, 50% tasks, 15% notes, and the remaining 15% shared by the other
// five.
Journal generate(const fs::path& root, std::size_t count) {
  Generator g;
  Journal journal{root, {}};
  // All kind folders are made up front, because writeFile creates no folders and a rare kind may
  // not come up in a small journal.
  for (auto kind : vault::kKindFolders) fs::create_directories(root / fs::path(std::string(kind)));
  std::uniform_int_distribution<int> roll(0, 999);
  for (std::size_t i = 0; i < count; ++i) {
    int r = roll(g.rng);
    std::string uid = g.uid(), folder, name, text;
    if (r < 200) {  // days
      // The index in the name keeps files apart where dates repeat; without it a later entry would
      // overwrite an earlier one and the count check in main would fail.
      folder = "Дни", name = g.date(static_cast<int>(i)) + "-" + std::to_string(i);
      text = g.entry(uid, {{"date", g.date(static_cast<int>(i))}, {"intention", g.words(40)}, {"stop", "18:30"}});
    } else if (r < 700) {  // tasks
      folder = "Дела", name = uid;
      std::vector<std::pair<std::string, std::string>> f{{"created", g.date(static_cast<int>(i % 2000))},
                                                         {"title", "Задача " + std::to_string(i)}};
      // The kind roll is reused for the flags: about a third of the tasks are done and a fifth are
      // main, and a roll such as 210 sets both.
      if (r % 3 == 0) f.emplace_back("done", "yes");
      if (r % 5 == 0) f.emplace_back("main", "yes");
      text = g.entry(uid, f);
    } else if (r < 850) {  // notes
      folder = "Заметки", name = "Заметка " + std::to_string(i);
      text = g.entry(uid, {{"title", name}});
    } else if (r < 900) {
      folder = "Проекты", name = "Проект " + std::to_string(i);
      text = g.entry(uid, {{"title", name}, {"status", "active"}});
    } else if (r < 960) {
      folder = "Недели", name = g.date(static_cast<int>(i)) + "-w" + std::to_string(i);
      text = g.entry(uid, {{"week", g.date(static_cast<int>(i))}});
    } else if (r < 970) {
      folder = "Сезоны", name = "s" + std::to_string(i);
      text = g.entry(uid, {{"season", g.date(static_cast<int>(i))}});
    } else if (r < 975) {
      folder = "Годы", name = std::to_string(2000 + i);
      text = g.entry(uid, {{"year", std::to_string(2000 + i)}});
    } else {
      folder = "Цели", name = "Цель " + std::to_string(i);
      text = g.entry(uid, {{"title", name}});
    }
    std::string relative = folder + "/" + name + ".md";
    writeFile(root / fs::path(relative), text);
    journal.paths.push_back(relative);
  }
  return journal;
}

// ---- Floors ------------------------------------------------------------------------------

// Reads and hashes every file by absolute path with `threads` threads, the same chunked work
// sharing as the scan, into one reused buffer per thread: no listing, no checks, no records.
std::size_t floorLoad(const std::vector<fs::path>& files, unsigned threads) {
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> bytes{0};
  auto work = [&] {
    std::string buffer;
    char hex[64];
    std::size_t mine = 0;
    for (;;) {
      // Each fetch_add claims 16 files for one thread. With 40 files the claims start at 0, 16 and
      // 32; the next gets 48, which is past the end, and stops that thread.
      std::size_t begin = next.fetch_add(16);
      if (begin >= files.size()) break;
      for (std::size_t i = begin; i < std::min(files.size(), begin + 16); ++i) {
        int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) std::abort();
        struct stat st {};
        ::fstat(fd, &st);
        // The buffer keeps its capacity between files, so after the largest file so far no further
        // allocation is needed.
        buffer.resize(static_cast<std::size_t>(st.st_size));
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        ::close(fd);
        if (got < 0) std::abort();
        platform::sha256HexInto(std::string_view(buffer.data(), static_cast<std::size_t>(got)), hex);
        // Adding a digest byte makes the returned sum depend on the hashing, so that work cannot
        // be dropped as unused. The sum is therefore not an exact byte count.
        mine += static_cast<std::size_t>(got) + static_cast<unsigned char>(hex[0]);
      }
    }
    bytes += mine;
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread does a share itself: `threads` = 4 starts three more.
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  return bytes.load();
}

// Ends the program at the first failed step, since timings of a partly done write would mean
// nothing.
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "floor step failed: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
  }
}

// The system calls of one write with its version, as the storage makes them: the temporary
// file written and flushed; the version written to a temporary file, flushed, renamed without
// replacing and its folder flushed; the exchange with the entry file, the displaced file read
// under a read lease and compared, removed, and the folder flushed. With `exchange` false, the
// earlier design: the version created under its final name and a plain rename over the entry.
void floorWrite(const fs::path& folder, const fs::path& target, const fs::path& versionFolder,
                const std::string& text, const std::string& old, int n, bool exchange) {
  // Files are created with O_EXCL, so `n` must be new for each call that shares a folder; a
  // repeated number fails at the create step.
  fs::path temp = folder / (".tmpfloor" + std::to_string(n));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  check(fd >= 0, "create temp");
  check(::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()), "write");
  check(::fdatasync(fd) == 0, "flush");
  ::close(fd);
  fs::path version = versionFolder / ("floor-" + std::to_string(n) + ".md");
  fs::path versionTemp = versionFolder / (".tmpver" + std::to_string(n));
  fd = ::open((exchange ? versionTemp : version).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  check(fd >= 0, "create version");
  check(::write(fd, old.data(), old.size()) == static_cast<ssize_t>(old.size()), "write version");
  check(::fdatasync(fd) == 0, "flush version");
  ::close(fd);
  if (exchange) check(::renameat2(AT_FDCWD, versionTemp.c_str(), AT_FDCWD, version.c_str(), RENAME_NOREPLACE) == 0, "rename version");
  int dir = ::open(versionFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The rename or creation of the version lasts through a crash only once its folder is flushed.
  // This comes before the entry is touched, so the old text is already stored when the new one
  // takes its place.
  check(dir >= 0 && ::fsync(dir) == 0, "flush version folder");
  ::close(dir);
  if (exchange) {
    // The exchange needs both names to exist, so the caller must have created `target`. Afterwards
    // `temp` names the old file, which is what gets opened, compared and removed below.
    check(::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0, "exchange");
    fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    check(fd >= 0, "open displaced");
    (void)::fcntl(fd, F_SETLEASE, F_RDLCK);
    struct stat st {};
    check(::fstat(fd, &st) == 0, "fstat displaced");
    // One byte more than the file's size lets a single read notice growth: a 740-byte file that
    // has gained bytes since fstat returns 741, which no longer equals the size of `old`.
    std::string back(static_cast<std::size_t>(st.st_size) + 1, '\0');
    ssize_t got = ::read(fd, back.data(), back.size());
    // Holds only if `old` is exactly what `target` contained before the exchange, so the caller
    // must carry the last written text forward from call to call.
    check(got == static_cast<ssize_t>(old.size()) && back.compare(0, old.size(), old) == 0, "compare displaced");
    check(::unlink(temp.c_str()) == 0, "remove displaced");
    (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
  } else {
    check(::rename(temp.c_str(), target.c_str()) == 0, "rename");
  }
  dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  check(dir >= 0 && ::fsync(dir) == 0, "flush folder");
  ::close(dir);
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts its own copy, leaving the caller's order alone. Needs at least one value: {5, 1, 3} gives
// 3, and {4, 1, 3, 2} gives the mean of the middle two, 2.5.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path base = fs::temp_directory_path();
  std::vector<std::size_t> sizes{1000, 10000, 50000};
  // hardware_concurrency may answer 0 when the number is unknown; the clamp turns that into 1 and
  // caps large machines at 8.
  unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  int runs = 7;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the current option and moves `i` onto it, so the loop does not read
    // the value as another option.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--dir") base = value();
    else if (a == "--threads") threads = static_cast<unsigned>(std::stoul(value()));
    else if (a == "--runs") runs = std::stoi(value());
    else if (a == "--keep") keep = true;
    else if (a == "--sizes") {
      sizes.clear();
      std::string list = value();
      // Cuts the list at commas. For "1000,50000" the first comma is at 4, giving 1000 and moving
      // `pos` to 5; the second search finds none, so the rest becomes 50000 and `pos` jumps to the
      // end.
      for (std::size_t pos = 0; pos < list.size();) {
        std::size_t comma = list.find(',', pos);
        sizes.push_back(std::stoul(list.substr(pos, comma - pos)));
        pos = comma == std::string::npos ? list.size() : comma + 1;
      }
    } else {
      std::fprintf(stderr, "usage: %s [--dir FOLDER] [--sizes 1000,10000,50000] [--threads N] [--runs N] [--keep]\n", argv[0]);
      return 2;
    }
  }

  std::string pattern = (base / "nolvara-bench-XXXXXX").string();
  // mkdtemp replaces the six X characters inside `pattern` itself, so the string names the new
  // folder afterwards.
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  fs::path work = fs::canonical(pattern);
  std::printf("vault benchmark in %s, %u threads, %d runs each (median)\n\n", work.c_str(), threads, runs);
  std::printf("%-8s %10s %12s %12s %8s %12s\n", "entries", "MB", "load ms", "floor ms", "ratio", "json ms");

  Journal last;
  for (std::size_t count : sizes) {
    fs::path root = work / ("j" + std::to_string(count));
    fs::create_directories(root);
    Journal journal = generate(root, count);
    // The floor's paths are joined here, outside the timed part, so that it pays only for opening,
    // reading and hashing.
    std::vector<fs::path> absolute;
    for (auto& p : journal.paths) absolute.push_back(root / fs::path(p));

    // Warm the page cache once for both sides.
    auto first = vault::scan(root, {threads});
    if (!first) {
      std::fprintf(stderr, "load failed: %s\n", first.failure().c_str());
      return 1;
    }
    std::size_t total = 0;
    for (auto& r : *first) total += r.text.size();
    floorLoad(absolute, threads);

    std::vector<double> loadTimes, floorTimes, jsonTimes;
    // Load, JSON and floor run one after another within each round, so a slow spell of the machine
    // tends to touch all three rather than only one column.
    for (int r = 0; r < runs; ++r) {
      auto t0 = Clock::now();
      auto records = vault::scan(root, {threads});
      auto t1 = Clock::now();
      // A scan that misses or adds an entry stops the benchmark, because its time could not be
      // compared with a floor over exactly `count` files.
      if (!records || records->size() != count) {
        std::fprintf(stderr, "load gave a wrong answer\n");
        return 1;
      }
      std::string json;
      vault::appendRecordsJson(json, *records);
      auto t2 = Clock::now();
      floorLoad(absolute, threads);
      auto t3 = Clock::now();
      loadTimes.push_back(ms(t1 - t0));
      jsonTimes.push_back(ms(t2 - t1));
      floorTimes.push_back(ms(t3 - t2));
    }
    double load = median(loadTimes), floor = median(floorTimes);
    std::printf("%-8zu %10.1f %12.2f %12.2f %8.2f %12.2f\n", count, total / 1e6, load, floor, load / floor,
                median(jsonTimes));
    // Shows each row as soon as it is ready, even when the output goes to a pipe, since the larger
    // journals take a while.
    std::fflush(stdout);
    // Only the last journal is kept in memory; the write test below runs in its folder, so the
    // last size given decides how large that journal is.
    last = std::move(journal);
  }

  // One write of a changed entry (a task, so that a version is saved) against the floor.
  std::string relative;
  for (auto& p : last.paths)
    if (p.rfind("Дела/", 0) == 0) {
      relative = p;
      break;
    }
  if (relative.empty()) relative = last.paths.front();
  fs::path target = last.root / fs::path(relative);
  std::string text;
  {
    std::ifstream in(target, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto uid = vault::headerUid(text);
  fs::path versionFolder = last.root / "История" / uid->hyphenated(true);
  // Both floor targets are siblings of the real entry, so the floors rename within, and flush, the
  // same folder as the storage.
  fs::path floorTarget = target.parent_path() / "floor-target.md";
  writeFile(floorTarget, text);
  // Goes with the next write as the hash of the text it replaces. After each write the answer's
  // hash takes over, so the rounds form a chain and none can be skipped.
  std::string hash = vault::contentHash(text);
  std::string floorOld = text;

  std::vector<double> writeTimes, writeFloorTimes, writeEarlierTimes;
  // Single writes are short and noisy, hence more rounds than for load: 7 runs give 28 writes, and
  // 3 give the minimum of 20.
  int writeRuns = std::max(runs * 4, 20);
  fs::path earlierTarget = target.parent_path() / "earlier-target.md";
  writeFile(earlierTarget, text);
  std::string earlierOld = text;
  for (int r = -1; r < writeRuns; ++r) {  // the first round creates the version folder
    std::string next = text + "\nправка " + std::to_string(r) + "\n";
    auto t0 = Clock::now();
    auto answer = vault::write(last.root, {vault::WriteRecord{relative, next, hash}});
    auto t1 = Clock::now();
    if (!answer) {
      std::fprintf(stderr, "write failed: %s\n", answer.failure().c_str());
      return 1;
    }
    hash = (*answer)[0].hash;
    text = next;
    // Lies between t1 and t2, so neither side is charged for it; floorWrite expects the folder to
    // exist.
    fs::create_directories(versionFolder);
    auto t2 = Clock::now();
    floorWrite(floorTarget.parent_path(), floorTarget, versionFolder, next, floorOld, r + 1, true);
    auto t3 = Clock::now();
    // Both floors save versions into the same folder. The offset keeps their names apart: with 28
    // runs one uses 0 to 28 and the other 100000 to 100028.
    floorWrite(earlierTarget.parent_path(), earlierTarget, versionFolder, next, earlierOld, 100000 + r + 1, false);
    auto t4 = Clock::now();
    // Both targets now hold `next`, so it becomes the old text that the following round saves as a
    // version and, for the exchange, compares.
    floorOld = next;
    earlierOld = next;
    // Round -1 is run but not counted.
    if (r >= 0) {
      writeTimes.push_back(ms(t1 - t0));
      writeFloorTimes.push_back(ms(t3 - t2));
      writeEarlierTimes.push_back(ms(t4 - t3));
    }
  }
  double w = median(writeTimes), wf = median(writeFloorTimes), we = median(writeEarlierTimes);
  std::printf("\nwrite of one changed entry with its version (%zu bytes), %d runs (median)\n", text.size(), writeRuns);
  std::printf("%-34s %12s %8s\n", "", "ms", "ratio");
  std::printf("%-34s %12.3f %8s\n", "write", w, "");
  std::printf("%-34s %12.3f %8.2f\n", "floor: the same system calls", wf, w / wf);
  std::printf("%-34s %12.3f %8.2f\n", "earlier floor: plain rename", we, w / we);

  if (!keep) fs::remove_all(work);
  else std::printf("\nkept %s\n", work.c_str());
  return 0;
}
