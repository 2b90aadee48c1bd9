// Baseline of the journal benchmark: the host's own `choose` and `load` of a journal folder,
// through the same command layer as the window but with no window and no bridge.
// Usage: nolvara_bench_host_load <journal folder> [rounds]; prints one JSON line of medians (ms).
#include "command_layer.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class FixedFolder : public nolvara::ShellServices {
 public:
  explicit FixedFolder(std::string folder) : folder_(std::move(folder)) {}
  std::optional<std::string> pickFolder() override { return folder_; }
  std::optional<std::string> pickFile(bool) override { return std::nullopt; }
  std::optional<std::string> openWithSystem(const std::string&, bool) override { return std::nullopt; }
  void journalChanged(const std::string&, const std::vector<std::string>&) override {}

 private:
  std::string folder_;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: nolvara_bench_host_load <journal folder> [rounds]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  FixedFolder shell(argv[1]);
  nolvara::CommandLayer layer(shell, "app.nolvara.bench");
  std::vector<double> choose, load;
  std::size_t bytes = 0;
  for (int i = 0; i < rounds; ++i) {
    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    auto opened = layer.run("choose", {{"mode", "open"}});
    auto t1 = Clock::now();
    if (!opened.ok) {
      std::fprintf(stderr, "choose failed: %s\n", opened.failure.c_str());
      return 1;
    }
    const std::string token = nlohmann::json::parse(opened.json).at("token");
    auto t2 = Clock::now();
    auto loaded = layer.run("load", {{"token", token}});
    auto t3 = Clock::now();
    if (!loaded.ok) {
      std::fprintf(stderr, "load failed: %s\n", loaded.failure.c_str());
      return 1;
    }
    bytes = loaded.json.size();
    choose.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    load.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
  }
  layer.shutdown();
  std::printf("{\"choose_ms\": %.1f, \"load_ms\": %.1f, \"answer_bytes\": %zu}\n", median(choose), median(load), bytes);
  return 0;
}
