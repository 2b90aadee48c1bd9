// The platform layer: system texts, folder identity, canonical paths, the local rule.

#include "test_util.hpp"

#include "vault/platform.hpp"

#include <cerrno>
#include <cstdlib>

namespace nolvara::vault::testing {
namespace {

// The expected form is the system's message followed by the code in decimal. On Windows the
// message is fetched at run time; elsewhere it is compared with fixed English texts.
TEST(OsErrors, RustLikeForm) {
#ifdef _WIN32
  // The system's own message (FormatMessage) without its line break, then the code.
  for (int code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DIRECTORY}) {
    wchar_t buffer[512];
    // Language 0 lets the system choose the language, so the expected text follows the machine the
    // test runs on. The returned length leaves out the closing null, and 0 means that the call
    // failed.
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                    static_cast<DWORD>(code), 0, buffer, 512, nullptr);
    ASSERT_GT(length, 0u) << code;
    std::wstring wide(buffer, length);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n')) wide.pop_back();
    EXPECT_EQ(platform::osErrorText(code), utf8(fs::path(wide)) + " (os error " + std::to_string(code) + ")");
  }
  // A code without a system message gets the fallback text. The number is printed in decimal:
  // 0x12345 is 74565.
  EXPECT_EQ(platform::osErrorText(0x12345), "Unknown error (os error 74565)");
#else
  EXPECT_EQ(platform::osErrorText(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(platform::osErrorText(EACCES), "Permission denied (os error 13)");
#endif
}

class Platform : public TempJournal {};

TEST_F(Platform, FolderIdentityFollowsTheFolderNotThePath) {
  fs::create_directory(at("j"));
  auto handle = platform::FolderHandle::open(at("j"));
  ASSERT_TRUE(handle.ok()) << handle.failure();
  EXPECT_TRUE(handle->isOpen());
  EXPECT_TRUE(handle->identity().complete);
  EXPECT_EQ(*platform::folderIdentity(at("j")), handle->identity());
  // Renamed: the old path is gone.
  fs::rename(at("j"), at("moved"));
  EXPECT_EQ(platform::folderIdentity(at("j")).failure(), osText(os::kNotFound));
  // The handle was opened under the name j and stays open across the rename, yet its identity
  // equals that of the folder now called moved.
  EXPECT_EQ(*platform::folderIdentity(at("moved")), handle->identity());
  // Another folder under the old path is another folder.
  fs::create_directory(at("j"));
  // The first folder still exists as moved, so the file system cannot have given its number to the
  // new j. That makes the inequality below dependable.
  auto other = platform::folderIdentity(at("j"));
  ASSERT_TRUE(other.ok());
  EXPECT_NE(*other, handle->identity());
  put("file", "x");
  EXPECT_EQ(platform::folderIdentity(at("file")).failure(), osText(os::kNotAFolder));
}

TEST_F(Platform, HandleMovesAndCloses) {
  fs::create_directory(at("j"));
  auto handle = platform::FolderHandle::open(at("j"));
  ASSERT_TRUE(handle.ok());
  // Ownership goes to the new object and the source must then report itself closed; otherwise two
  // objects would both hold the same handle.
  platform::FolderHandle moved = std::move(*handle);
  EXPECT_TRUE(moved.isOpen());
  EXPECT_FALSE(handle->isOpen());
}

TEST_F(Platform, CanonicalPath) {
  fs::create_directories(at("real/inner"));
  // The usual absolute form (on Windows C:\..., never \\?\C:\...), which the standard
  // library calls absolute and people recognise.
  auto plain = platform::canonicalPath(at("real/inner/../inner"));
  ASSERT_TRUE(plain.ok()) << plain.failure();
  // The result is compared with a path built from root(), so this holds only while root() itself
  // contains no link and no dot segments.
  EXPECT_EQ(*plain, at("real/inner"));
  EXPECT_TRUE(plain->is_absolute());
  EXPECT_EQ(utf8(*plain).find("\\\\?\\"), std::string::npos);
  // The path is looked up on disk, not just tidied as text: a missing folder is an error.
  EXPECT_EQ(platform::canonicalPath(at("gone")).failure(), osText(os::kNotFound));
  EXPECT_TRUE(platform::isExistingFolder(at("real")));
  put("f", "x");
  EXPECT_FALSE(platform::isExistingFolder(at("f")));
  EXPECT_FALSE(platform::isExistingFolder("relative"));
  // The checks that need no link stand above this line, because the test may end here where a link
  // cannot be made.
  NOLVARA_LINK_OR_SKIP(at("real"), at("link"), true);
  // The link is resolved first, then the dots: link/inner/../inner becomes real/inner, with no
  // trace of the link's name.
  auto canonical = platform::canonicalPath(at("link/inner/../inner"));
  ASSERT_TRUE(canonical.ok());
  EXPECT_EQ(*canonical, at("real/inner"));
}

// The test's own folder has to pass the rule, so a temporary folder on a network share would fail
// here.
TEST_F(Platform, LocalRuleOnThisMachine) {
  EXPECT_TRUE(platform::checkLocal(root()).ok());
#ifdef _WIN32
  for (const wchar_t* path : {L"C:\\", L"\\\\?\\C:\\Users", L"d:/journal"})
    EXPECT_TRUE(platform::checkLocal(path).ok()) << utf8(path);
  // A share is refused in both spellings, plain and with the long-path prefix, and so are a device
  // path and a relative path.
  for (const wchar_t* path : {L"\\\\server\\share\\j", L"\\\\?\\UNC\\server\\share", L"\\\\.\\PhysicalDrive0", L"relative"})
    EXPECT_EQ(platform::checkLocal(path).failure(), "local") << utf8(path);
#else
  for (const char* device : {"/dev", "/dev/shm", "/proc/self", "/sys/kernel"})
    EXPECT_EQ(platform::checkLocal(device).failure(), "local") << device;
#endif
}

// The text is in the form of Linux's mountinfo. The fifth field is the mount point; the type and
// the source follow the lone hyphen. The shared:N field is missing from the last lines, so a
// reader has to look for the hyphen and cannot count columns.
const std::string kMounts =
    "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "23 22 0:5 / /dev rw,nosuid shared:2 - devtmpfs udev rw\n"
    "40 22 0:40 / /mnt/nfs rw,relatime shared:20 - nfs4 server:/export rw,vers=4.2\n"
    "41 22 0:41 / /mnt/smb rw,relatime shared:21 - cifs //server/share rw\n"
    "42 22 0:42 / /mnt/ssh rw,relatime shared:22 - fuse.sshfs me@host:/home rw\n"
    "43 22 0:43 / /mnt/9p rw shared:23 - 9p hostshare rw\n"
    "44 40 254:1 / /mnt/nfs/local rw shared:24 - ext4 /dev/vdb rw\n"
    "45 22 254:2 / /mnt/with\\040space rw - xfs /dev/vdc rw\n"
    "46 22 0:46 / /mnt/glu rw - fuse.glusterfs srv:/vol rw\n"
    "47 22 0:47 / /mnt/odd rw - fuse.unknownfs //srv/share rw\n"
    "48 22 0:48 / /mnt/usb rw - fuseblk /dev/sdb1 rw\n"
    "49 22 0:49 / /mnt/ceph rw - ceph 10.0.0.1:/ rw\n";

TEST(LocalRule, FromTheMountTable) {
  using platform::isLocalByMountInfo;
  // No line covers /home, so the line for / decides, and ext4 is local.
  EXPECT_TRUE(isLocalByMountInfo("/home/me/Журнал", kMounts));
  EXPECT_TRUE(isLocalByMountInfo("/", kMounts));
  EXPECT_FALSE(isLocalByMountInfo("/mnt/nfs", kMounts));
  EXPECT_FALSE(isLocalByMountInfo("/mnt/nfs/journal", kMounts));
  // Both /mnt/nfs and /mnt/nfs/local cover this path. The deeper mount decides, so a local disk
  // mounted inside a network folder counts as local.
  EXPECT_TRUE(isLocalByMountInfo("/mnt/nfs/local/journal", kMounts));
  // Mount points match by whole segments: /mnt/nfsx merely begins with the same letters as
  // /mnt/nfs and falls back to /.
  EXPECT_TRUE(isLocalByMountInfo("/mnt/nfsx/journal", kMounts));
  EXPECT_FALSE(isLocalByMountInfo("/mnt/smb/j", kMounts));
  EXPECT_FALSE(isLocalByMountInfo("/mnt/ssh/j", kMounts));
  EXPECT_FALSE(isLocalByMountInfo("/mnt/9p/j", kMounts));
  EXPECT_FALSE(isLocalByMountInfo("/mnt/glu/j", kMounts));
  // An unfamiliar fuse type with a share as its source is refused, while fuseblk on a block device
  // is accepted below. Being a fuse mount does not settle the answer alone.
  EXPECT_FALSE(isLocalByMountInfo("/mnt/odd/j", kMounts));
  EXPECT_FALSE(isLocalByMountInfo("/mnt/ceph", kMounts));
  EXPECT_TRUE(isLocalByMountInfo("/mnt/usb/j", kMounts));
  // The table writes the space as \040 and the caller passes a real one, so the mount point must
  // be unescaped before comparing.
  EXPECT_TRUE(isLocalByMountInfo("/mnt/with space/j", kMounts));
  EXPECT_FALSE(isLocalByMountInfo("/dev/shm", kMounts));
  EXPECT_FALSE(isLocalByMountInfo("/proc/1", ""));
  // A later mount over the same point hides the earlier one.
  EXPECT_FALSE(isLocalByMountInfo("/data/j", "1 0 1:1 / /data rw - ext4 /dev/a rw\n2 0 0:2 / /data rw - nfs s:/e rw\n"));
  // These are the same two lines swapped. The answer turns round with them, so the position in the
  // table counts and not the mount number in the first field.
  EXPECT_TRUE(isLocalByMountInfo("/data/j", "2 0 0:2 / /data rw - nfs s:/e rw\n1 0 1:1 / /data rw - ext4 /dev/a rw\n"));
}

TEST(LocalData, FromTheEnvironment) {
  NOLVARA_SKIP_ON_WINDOWS("Windows names the folder from the shell, not from the environment");
  const char* savedXdg = std::getenv("XDG_DATA_HOME");
  // The value is copied before the variable is changed, since the pointer from getenv may not
  // outlive the change. Afterwards savedXdg serves only to tell whether the variable was set.
  std::string xdg = savedXdg ? savedXdg : "";
  nolvara::testing::setEnv("XDG_DATA_HOME", "/tmp/xdg-here");
  EXPECT_EQ(*platform::localDataFolder(), fs::path("/tmp/xdg-here"));
  // A relative value is ignored, and the folder is then taken from HOME.
  nolvara::testing::setEnv("XDG_DATA_HOME", "relative");
  nolvara::testing::setEnv("HOME", ::getenv("HOME") ? ::getenv("HOME") : "/root");
  EXPECT_EQ(*platform::localDataFolder(), fs::path(::getenv("HOME")) / ".local" / "share");
  // A variable that was not set is removed again, not left empty, because later tests share this
  // process's environment.
  if (savedXdg)
    nolvara::testing::setEnv("XDG_DATA_HOME", xdg);
  else
    nolvara::testing::unsetEnv("XDG_DATA_HOME");
}

TEST_F(Platform, RenameNoReplaceNeverReplaces) {
  put("a", "A");
  put("b", "B");
  EXPECT_EQ(platform::renameNoReplace(at("a"), at("b")).failure(), osText(os::kAlreadyExists));
  EXPECT_EQ(get("b"), "B");
  // This also shows that the refused rename left its source in place: a is still there to be
  // moved.
  EXPECT_TRUE(platform::renameNoReplace(at("a"), at("c")).ok());
  EXPECT_EQ(get("c"), "A");
  EXPECT_FALSE(exists("a"));
  EXPECT_TRUE(platform::renameReplace(at("c"), at("b")).ok());
  EXPECT_EQ(get("b"), "A");
}

TEST_F(Platform, TemporaryFileNames) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto file = platform::WriteFile::createTemp(root());
    ASSERT_TRUE(file.ok()) << file.failure();
    std::string name = utf8(file->path().filename());
    // Four characters of prefix and six letters or digits make ten. The clean-up goes by this
    // pattern, and limits_test.cpp expects names with five or seven to be kept, so both must
    // change together.
    ASSERT_EQ(name.size(), 10u);
    EXPECT_EQ(name.substr(0, 4), ".tmp");
    for (char c : name.substr(4)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
    seen.insert(name);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST_F(Platform, CreateNewNeverOverwrites) {
  put("v.md", "kept");
  // The expected error is kFileExists, while the refused rename above and createFolders below
  // answer kAlreadyExists.
  EXPECT_EQ(platform::WriteFile::createNew(at("v.md"), platform::WriteFile::Role::Version).failure(),
            osText(os::kFileExists));
  EXPECT_EQ(get("v.md"), "kept");
}

TEST_F(Platform, FolderReaderDoesNotFollowLinks) {
  put("f/a.md", "A");
  NOLVARA_LINK_OR_SKIP(at("f/a.md"), at("f/link.md"), false);
  auto reader = platform::FolderReader::open(at("f"));
  ASSERT_TRUE(reader.ok());
  std::string text;
  ASSERT_TRUE(reader->read("a.md", text).ok());
  EXPECT_EQ(text, "A");
  // The link points to a readable file in the same folder, so the refusal is due to the link
  // itself and not to its target.
  EXPECT_EQ(reader->read("link.md", text).failure(), "link");
  EXPECT_EQ(reader->read("none.md", text).failure(), osText(os::kNotFound));
  put("f/empty.md", "");
  // The same string is used for each read, so an empty file must clear what an earlier read put
  // there.
  ASSERT_TRUE(reader->read("empty.md", text).ok());
  EXPECT_EQ(text, "");
  std::string big(1 << 20, 'x');
  put("f/big.md", big);
  ASSERT_TRUE(reader->read("big.md", text).ok());
  EXPECT_EQ(text, big);
}

TEST_F(Platform, CreateFolders) {
  EXPECT_TRUE(platform::createFolders(at("a/b/c")).ok());
  EXPECT_TRUE(platform::createFolders(at("a/b/c")).ok());
  put("file", "x");
  // A file in the last place answers that the name already exists; a file in the middle of the
  // path, as on the next line, answers that it is not a folder.
  EXPECT_EQ(platform::createFolders(at("file")).failure(), osText(os::kAlreadyExists));
  EXPECT_EQ(platform::createFolders(at("file/sub")).failure(), osText(os::kNotAFolder));
}

}  // namespace
}  // namespace nolvara::vault::testing
