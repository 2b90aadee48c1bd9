// The parallel JSON writer must give byte for byte what the one-thread writer gives.

#include "records_json.hpp"

#include <gtest/gtest.h>

namespace {

TEST(RecordsJson, ParallelSlicesJoinToTheSameText) {
  for (std::size_t count : {0u, 1u, 3u, 2500u}) {
    std::vector<nolvara::vault::FileRecord> records;
    for (std::size_t i = 0; i < count; ++i) {
      // ~4 KB each with quotes, line ends and control characters to escape.
      records.push_back({"Дела/" + std::to_string(i) + ".md",
                         std::string(4000 + i % 7, 'x') + "\"\\\n\r\t\x01" + std::to_string(i),
                         std::string(64, 'a')});
    }
    std::string expected = "prefix";
    nolvara::vault::appendRecordsJson(expected, records);
    std::string actual = "prefix";
    nolvara::appendRecordsJsonParallel(actual, records);
    EXPECT_EQ(actual, expected) << count << " records";
  }
}

}  // namespace
