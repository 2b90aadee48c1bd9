// Reading the Linux mount table for the "local" rule. Plain text work, built everywhere so that
// its tests run on every system.

#include "platform.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace nolvara::platform {

// ---- The local rule ----------------------------------------------------------------------

namespace {

// Network and cluster file systems, by their mount-table type ("fuse." subtypes included).
bool isNetworkType(std::string_view type) {
  static constexpr std::string_view kNetwork[] = {
      "nfs",    "nfs4",      "cifs",   "smb3",    "smbfs",  "smb2",   "ncpfs", "ncp",
      "9p",     "afs",       "ceph",   "glusterfs", "lustre", "coda", "orangefs", "pvfs2",
      "beegfs", "gpfs",      "davfs",  "sshfs",
  };
  static constexpr std::string_view kFuseNetwork[] = {
      "sshfs",  "glusterfs", "ceph",   "cephfs",  "s3fs",   "rclone", "davfs2", "gcsfuse",
      "goofys", "smbnetfs",  "curlftpfs", "httpfs", "httpdirfs", "gvfsd-fuse", "ftpfs",
      "nfs",    "moosefs",   "mfs",    "lizardfs", "juicefs", "seaweedfs", "blobfuse",
      "blobfuse2", "onedriver", "google-drive-ocamlfuse", "mountpoint-s3", "wdfs",
  };
  for (auto name : kNetwork)
    if (type == name) return true;
  for (std::string_view prefix : {std::string_view("fuse."), std::string_view("fuseblk.")}) {
    if (type.substr(0, prefix.size()) == prefix) {
      std::string_view sub = type.substr(prefix.size());
      for (auto name : kFuseNetwork)
        if (sub == name) return true;
    }
  }
  return false;
}

// Pseudo file systems whose folders are devices or kernel views, never a journal.
bool isDeviceType(std::string_view type) {
  static constexpr std::string_view kDevice[] = {
      "proc",   "sysfs",    "devtmpfs", "devpts", "debugfs", "tracefs", "securityfs",
      "cgroup", "cgroup2",  "configfs", "bpf",    "pstore",  "efivarfs", "mqueue",
      "hugetlbfs", "binfmt_misc", "fusectl", "autofs", "rpc_pipefs", "nfsd",
  };
  for (auto name : kDevice)
    if (type == name) return true;
  return false;
}

// Mount points in mountinfo escape space, tab, newline and backslash as \ooo.
std::string unescapeMountField(std::string_view field) {
  auto isOct = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && isOct(field[i + 1]) && isOct(field[i + 2]) &&
        isOct(field[i + 3])) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += field[i];
  }
  return out;
}

// True when mountPoint is the path itself or one of its ancestors (component-wise).
bool covers(std::string_view mountPoint, std::string_view path) {
  if (mountPoint == "/") return true;
  if (path.substr(0, mountPoint.size()) != mountPoint) return false;
  return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

}  // namespace

namespace detail {
bool underDevicePath(std::string_view path) {
  for (std::string_view top : {std::string_view("/dev"), std::string_view("/proc"), std::string_view("/sys")})
    if (covers(top, path)) return true;
  return false;
}
}  // namespace detail

bool isLocalByMountInfo(std::string_view canonicalPath, std::string_view mountInfo) {
  if (detail::underDevicePath(canonicalPath)) return false;
  // The mount that holds the path is the last one listed with the longest covering mount point.
  std::size_t bestLength = 0;
  bool found = false;
  std::string bestType;
  std::string bestSource;
  std::size_t pos = 0;
  while (pos < mountInfo.size()) {
    std::size_t end = mountInfo.find('\n', pos);
    if (end == std::string_view::npos) end = mountInfo.size();
    std::string_view line = mountInfo.substr(pos, end - pos);
    pos = end + 1;
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::vector<std::string_view> fields;
    std::size_t f = 0;
    while (f < line.size()) {
      std::size_t space = line.find(' ', f);
      if (space == std::string_view::npos) space = line.size();
      if (space > f) fields.push_back(line.substr(f, space - f));
      f = space + 1;
    }
    if (fields.size() < 7) continue;
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (dash + 1 >= fields.size()) continue;  // no type after the separator
    std::string mountPoint = unescapeMountField(fields[4]);
    if (!covers(mountPoint, canonicalPath)) continue;
    if (!found || mountPoint.size() >= bestLength) {
      found = true;
      bestLength = mountPoint.size();
      bestType = std::string(fields[dash + 1]);
      bestSource = dash + 2 < fields.size() ? unescapeMountField(fields[dash + 2]) : std::string();
    }
  }
  if (!found) return true;
  if (isNetworkType(bestType) || isDeviceType(bestType)) return false;
  // A network share mounted under a type we do not know still names its server.
  if (bestSource.rfind("//", 0) == 0) return false;
  return true;
}

}  // namespace nolvara::platform
