/*
 * Packs a few small files with Brotli, hands them to InterfaceFiles and compares what serve()
 * returns with the raw content. Table owns the bytes and lends them out as EmbeddedFile entries,
 * so it has to outlive the InterfaceFiles built on it. The tests cover exact hits, the fallback to
 * the start page, a table without one, and an entry that cannot be unpacked.
 */
#include "interface_files.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using nolvara::EmbeddedFile;
using nolvara::InterfaceFiles;

namespace {

// A small table built the way the build-time tool builds it: every file Brotli-compressed.
struct Table {
  std::vector<std::string> paths, packed, raw;
  std::vector<EmbeddedFile> files;
  void add(std::string path, std::string content) {
    std::string out(BrotliEncoderMaxCompressedSize(content.size()) + 16, '\0');
    size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                          reinterpret_cast<const uint8_t*>(content.data()), &size,
                          reinterpret_cast<uint8_t*>(out.data()));
    // The encoder took size as the room available and left the packed length in it, so the unused
    // tail goes.
    out.resize(size);
    paths.push_back(std::move(path));
    packed.push_back(std::move(out));
    raw.push_back(std::move(content));
  }
  // The entries point into paths and packed, so call this after the last add(): a growing vector
  // may move its strings.
  std::span<const EmbeddedFile> span() {
    files.clear();
    for (size_t i = 0; i < paths.size(); ++i)
      files.push_back({paths[i].c_str(), reinterpret_cast<const unsigned char*>(packed[i].data()), packed[i].size(),
                       raw[i].size()});
    return files;
  }
};

Table sample() {
  Table t;
  t.add("/index.html", "<!doctype html><title>Nolvara</title>");
  t.add("/assets/index-1a2b.js", std::string(100000, 'x') + "console.log('Заметки')");
  // The explicit length of 10 keeps the two closing zero bytes, which a plain C string would lose.
  t.add("/Dawn.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
  return t;
}

}  // namespace

TEST(InterfaceFiles, ServesEachFileUnpackedAndAnythingElseAsTheStartPage) {
  Table t = sample();
  InterfaceFiles files(t.span());
  struct Case {
    const char* request;
    size_t expected;  // index into the table
    const char* mime;
  } cases[] = {
      {"/index.html", 0, "text/html; charset=utf-8"},
      {"/assets/index-1a2b.js", 1, "text/javascript; charset=utf-8"},
      {"/Dawn.png", 2, "image/png"},
      {"/", 0, "text/html; charset=utf-8"},
      {"", 0, "text/html; charset=utf-8"},
      {"/today/2026-12-18", 0, "text/html; charset=utf-8"},
      {"/assets/missing.js", 0, "text/html; charset=utf-8"},
      {"/dawn.png", 0, "text/html; charset=utf-8"},  // paths are case-sensitive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    for (int round = 0; round < 2; ++round) {  // the second answer comes from the unpacked cache
      const auto served = files.serve(QString::fromUtf8(c.request));
      EXPECT_EQ(served.body.toStdString(), t.raw[c.expected]);
      EXPECT_EQ(served.mimeType.toStdString(), c.mime);
    }
  }
}

TEST(InterfaceFiles, WithoutAStartPageUnknownPathsGetNothing) {
  Table t;
  t.add("/assets/a.css", "body{}");
  InterfaceFiles files(t.span());
  EXPECT_TRUE(files.serve("/nowhere").mimeType.isEmpty());
  EXPECT_EQ(files.serve("/assets/a.css").mimeType, "text/css; charset=utf-8");
}

TEST(InterfaceFiles, DamagedEntryIsReportedNotServed) {
  Table t = sample();
  // Done before span(), so the entry gets the new pointer and packed size but still states the raw
  // size of the real page.
  t.packed[0] = "not brotli";
  InterfaceFiles files(t.span());
  EXPECT_THROW(files.serve("/index.html"), std::runtime_error);
}
