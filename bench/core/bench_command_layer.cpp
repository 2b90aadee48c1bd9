// What the command layer adds to `load`: the journal guard (lock, token, folder identity)
// and writing the answer as JSON text, measured against the storage body alone (the scan
// with its parallel reads and hashes) on the same generated journal, in the same run. The
// last column is the time of writing the JSON text alone.
//
// Usage: bench_command_layer [entries...]   (default: 1000 10000 50000)

#include "command_layer.hpp"
#include "vault.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

class NoShell : public nolvara::ShellServices {
 public:
  std::optional<std::string> folder;
  std::optional<std::string> pickFolder() override { return folder; }
  std::optional<std::string> pickFile(bool) override { return std::nullopt; }
  std::optional<std::string> openWithSystem(const std::string&, bool) override { return std::nullopt; }
  void journalChanged(const std::string&, const std::vector<std::string>&) override {}
};

// A journal of `count` entries: mostly tasks and days, some of every other kind, 0.3-4 KB.
void generate(const fs::path& root, int count) {
  std::mt19937 random(42);
  const char* kinds[] = {"Дела", "Дела", "Дела", "Дни", "Дни", "Заметки", "Проекты", "Недели", "Сезоны", "Годы", "Цели"};
  std::uniform_int_distribution<int> kind(0, 10), size(300, 4000), letter(0, 25);
  const std::string words = "план задача неделя reflection focus итог ";
  for (int i = 0; i < count; ++i) {
    const auto uid = nolvara::platform::Uuid::random4().hyphenated();
    std::string text = "---\nnolvara: 1\ncreated: \"2026-12-17\"\ntitle: \"Entry " + std::to_string(i) +
                       "\"\nuid: \"" + uid + "\"\n---\n";
    const int target = size(random);
    while (static_cast<int>(text.size()) < target) text += words;
    const fs::path folder = root / fs::u8path(kinds[kind(random)]);
    fs::create_directories(folder);
    std::ofstream(folder / (uid + ".md"), std::ios::binary) << text;
  }
}

template <class F>
double bestOf(int runs, F&& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 50000};

  const fs::path base = fs::temp_directory_path() / ("nolvara-bench-core-" + std::to_string(::getpid()));
  ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
  std::printf("%8s %12s %12s %12s %8s %10s\n", "entries", "scan ms", "load ms", "answer MB", "ratio", "json ms");
  for (int count : sizes) {
    const fs::path root = base / ("j" + std::to_string(count));
    generate(root, count);
    NoShell shell;
    shell.folder = root.string();
    nolvara::CommandLayer layer(shell, "app.nolvara.bench");
    const auto opened = layer.run("choose", {{"mode", "open"}});
    if (!opened.ok) {
      std::fprintf(stderr, "choose failed: %s\n", opened.failure.c_str());
      return 1;
    }
    const std::string token = nlohmann::json::parse(opened.json)["token"];
    const fs::path canonical = fs::canonical(root);
    const int runs = count >= 50000 ? 5 : 9;

    std::size_t answerBytes = 0;
    // Warm the page cache once, then take the best of several runs for both.
    {
      auto warm = nolvara::vault::scan(canonical);
      (void)warm;
    }
    const double floor = bestOf(runs, [&] {
      auto records = nolvara::vault::scan(canonical);
      if (!records) std::abort();
    });
    const double load = bestOf(runs, [&] {
      const auto r = layer.run("load", {{"token", token}});
      if (!r.ok) std::abort();
      answerBytes = r.json.size();
    });
    // The share of writing the answer as JSON text, on the same records.
    auto records = nolvara::vault::scan(canonical);
    const double encode = bestOf(runs, [&] {
      std::string out;
      nolvara::vault::appendRecordsJson(out, *records);
    });
    std::printf("%8d %12.1f %12.1f %12.1f %8.2f %10.1f\n", count, floor, load, answerBytes / 1e6, load / floor, encode);
    layer.shutdown();
  }
  std::error_code ignored;
  fs::remove_all(base, ignored);
  return 0;
}
