/*
 * Adds up the size of the records and leaves a small list, or a machine with a single hardware
 * thread, to the plain encoder. Otherwise it cuts the list into contiguous ranges, encodes them at
 * the same time into separate strings, and joins those in record order between brackets.
 */
#include "records_json.hpp"

#include <algorithm>
#include <thread>

namespace nolvara {

namespace {
// Below this much text one thread is faster than starting several.
constexpr std::size_t kParallelFrom = 4u << 20;
constexpr unsigned kMaxSlices = 8;
}  // namespace

void appendRecordsJsonParallel(std::string& out, const std::vector<vault::FileRecord>& records) {
  std::size_t total = 0;
  for (const auto& r : records) total += r.path.size() + r.text.size() + r.hash.size() + 40;
  const unsigned slices = std::min(kMaxSlices, std::max(1u, std::thread::hardware_concurrency()));
  if (total < kParallelFrom || slices < 2) {
    vault::appendRecordsJson(out, records);
    return;
  }

  // Slices of about equal text size, in record order.
  std::vector<std::size_t> bounds{0};
  const std::size_t perSlice = total / slices + 1;
  std::size_t acc = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    acc += records[i].path.size() + records[i].text.size() + records[i].hash.size() + 40;
    // Cuts after the record that reaches the next multiple of perSlice: with 8 slices and a total
    // of 8,000,000, the first cut comes once acc reaches 1,000,001. The last range is closed
    // below.
    if (acc >= perSlice * bounds.size() && bounds.size() < slices) bounds.push_back(i + 1);
  }
  if (bounds.back() != records.size()) bounds.push_back(records.size());

  const std::size_t parts = bounds.size() - 1;
  std::vector<std::string> encoded(parts);
  auto encode = [&](std::size_t part) {
    std::string& s = encoded[part];
    for (std::size_t i = bounds[part]; i < bounds[part + 1]; ++i) {
      // `i` counts through the whole list, so a later slice begins with the comma that separates
      // it from the one before.
      if (i) s += ',';
      vault::appendRecordJson(s, records[i]);
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(parts);
  for (std::size_t part = 1; part < parts; ++part) helpers.emplace_back(encode, part);
  // The calling thread encodes slice 0 itself. No lock is needed, since each thread writes only
  // its own string.
  encode(0);
  for (auto& t : helpers) t.join();

  std::size_t size = 2;
  for (const auto& s : encoded) size += s.size();
  out.reserve(out.size() + size);
  out += '[';
  for (auto& s : encoded) {
    out += s;
    std::string().swap(s);  // give the slice back before the next copy grows the answer
  }
  out += ']';
}

}  // namespace nolvara
