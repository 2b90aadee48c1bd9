#pragma once
// The interface's files built into the program, Brotli-compressed, served by their URL path.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstddef>
#include <span>

namespace nolvara {

struct EmbeddedFile {
  const char* path;             // URL path, e.g. "/index.html", "/assets/index-1a2b.js"
  const unsigned char* packed;  // Brotli stream
  std::size_t packedSize;
  std::size_t size;             // size after decompression
};

// The table generated at build time from the built interface.
std::span<const EmbeddedFile> builtInInterfaceFiles();

struct ServedFile {
  QByteArray body;
  QByteArray mimeType;
};

class InterfaceFiles {
 public:
  explicit InterfaceFiles(std::span<const EmbeddedFile> files);

  // The file under this URL path; any path that is not among the files gets the start page,
  // so the interface can keep its own routes in the address.
  ServedFile serve(const QString& urlPath);

  static QByteArray mimeTypeFor(const QString& urlPath);

 private:
  QByteArray unpack(const EmbeddedFile& file);

  QHash<QString, const EmbeddedFile*> byPath_;
  QHash<const unsigned char*, QByteArray> unpacked_;  // decompressed once, on first request
};

}  // namespace nolvara
