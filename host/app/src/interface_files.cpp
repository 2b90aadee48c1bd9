/*
 * Looks up a requested path in the compressed table, unpacks the entry and returns it with its
 * MIME type. The index holds pointers into the table, so the table must outlive this object.
 * Unpacked bodies are kept for later requests in a cache that serve changes without a lock.
 */
#include "interface_files.hpp"

#include <brotli/decode.h>

#include <stdexcept>

namespace nolvara {

namespace {
const QString kStartPage = QStringLiteral("/index.html");
}

InterfaceFiles::InterfaceFiles(std::span<const EmbeddedFile> files) {
  // If two entries share a path, the later one replaces the earlier.
  for (const auto& f : files) byPath_.insert(QString::fromUtf8(f.path), &f);
}

QByteArray InterfaceFiles::mimeTypeFor(const QString& urlPath) {
  static const QHash<QString, QByteArray> types = {
      {"html", "text/html; charset=utf-8"},  {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"}, {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},          {"svg", "image/svg+xml"},
      {"png", "image/png"},                  {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},                {"webp", "image/webp"},
      {"ico", "image/x-icon"},               {"woff2", "font/woff2"},
      {"woff", "font/woff"},                 {"txt", "text/plain; charset=utf-8"},
      {"md", "text/markdown; charset=utf-8"}, {"map", "application/json"}};
  const int dot = urlPath.lastIndexOf('.');
  const int slash = urlPath.lastIndexOf('/');
  // A dot counts only after the last slash: "/v1.2/notes" has no extension, "/assets/a.js" has
  // "js".
  if (dot <= slash) return "application/octet-stream";
  return types.value(urlPath.mid(dot + 1).toLower(), "application/octet-stream");
}

QByteArray InterfaceFiles::unpack(const EmbeddedFile& file) {
  // Keyed by the stored bytes: a file served under two paths is unpacked once.
  const auto* key = file.packed;
  if (auto it = unpacked_.constFind(key); it != unpacked_.cend()) return *it;
  QByteArray out(static_cast<qsizetype>(file.size), Qt::Uninitialized);
  // Goes in as the buffer's capacity and comes back as the bytes written, so a stream shorter than
  // the table states is refused too.
  size_t outSize = file.size;
  if (BrotliDecoderDecompress(file.packedSize, file.packed, &outSize, reinterpret_cast<uint8_t*>(out.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      outSize != file.size) {
    // The table is generated at build time; a broken entry is a build fault, not a user error.
    throw std::runtime_error(std::string("built-in interface file is damaged: ") + file.path);
  }
  // Reached only after a full unpack, so a failed entry is never cached.
  unpacked_.insert(key, out);
  return out;
}

ServedFile InterfaceFiles::serve(const QString& urlPath) {
  const EmbeddedFile* file = byPath_.value(urlPath.isEmpty() || urlPath == "/" ? kStartPage : urlPath);
  if (!file) file = byPath_.value(kStartPage);
  if (!file) return {};
  // The type comes from the entry found, not from the request: an unknown "/settings" is answered
  // with "/index.html" and must be sent as HTML, while its own path would give
  // "application/octet-stream".
  const QString path = QString::fromUtf8(file->path);
  return {unpack(*file), mimeTypeFor(path)};
}

}  // namespace nolvara
