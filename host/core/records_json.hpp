#pragma once
// A list of file records as JSON text. A large journal's answer runs to a hundred megabytes,
// so it is written in parallel slices that are then joined.

#include "vault.hpp"

#include <string>
#include <vector>

namespace nolvara {

// Appends the JSON list of records to `out`, exactly as vault::appendRecordsJson would.
void appendRecordsJsonParallel(std::string& out, const std::vector<vault::FileRecord>& records);

}  // namespace nolvara
