#pragma once
// What the Linux and the Windows file-system implementations share: the name of a new
// temporary file and the fault seam's step for each kind of file being written.

#include "fs.hpp"
#include "platform.hpp"

#include <string>

namespace nolvara::platform::detail {

// ".tmp" and six random letters or digits: a name no entry or version file can have.
inline std::string randomTempName() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6];
  randomBytes(random, sizeof random);
  std::string name = ".tmp";
  for (unsigned char r : random) name += kAlphabet[r % 62];
  return name;
}

inline FsStep createStep(WriteFile::Role role) {
  return role == WriteFile::Role::Version ? FsStep::CreateVersion
         : role == WriteFile::Role::Copy  ? FsStep::CreateCopy
                                          : FsStep::CreateTemp;
}

inline FsStep writeStep(WriteFile::Role role) {
  return role == WriteFile::Role::Version ? FsStep::WriteVersion
         : role == WriteFile::Role::Copy  ? FsStep::WriteCopy
                                          : FsStep::WriteTemp;
}

inline FsStep flushStep(WriteFile::Role role) {
  return role == WriteFile::Role::Version ? FsStep::FlushVersion
         : role == WriteFile::Role::Copy  ? FsStep::FlushCopy
                                          : FsStep::FlushTemp;
}

}  // namespace nolvara::platform::detail
