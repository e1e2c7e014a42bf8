// Package reading through libzip for archives and std::filesystem for folders.
#include "android/ApplicationPackage.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace Android {
namespace {

// Reads one whole file out of a package into memory, from a zip archive or a folder. Read first
// brings the entry name into normal form, then picks the reader by what the package path is on
// disk. Both readers answer none on failure, and an empty file gives an empty vector, which is not
// the same as none.
struct ArchiveCloser {
  // Discarding closes the archive without writing anything back, which fits one opened only for
  // reading.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::optional<std::vector<char>> ReadFromArchive(const std::string& packagePath, const std::string& entry) {
  int error = 0;
  const std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(packagePath.c_str(), ZIP_RDONLY, &error));
  if (!archive) return std::nullopt;
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The size must be marked as known, because the buffer is allocated from it before reading.
  if (zip_stat(archive.get(), entry.c_str(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return std::nullopt;
  // Declared after the archive, so it is destroyed first and the entry closes while its archive is
  // still open.
  const std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen(archive.get(), entry.c_str(), 0));
  if (!file) return std::nullopt;
  std::vector<char> bytes(static_cast<std::size_t>(stat.size));
  std::size_t done = 0;
  // One zip_fread may deliver less than asked: 10 bytes can come as 6 and then 4. An end or error
  // before the full size drops the partial data.
  while (done < bytes.size()) {
    const zip_int64_t n = zip_fread(file.get(), bytes.data() + done, bytes.size() - done);
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

std::optional<std::vector<char>> ReadFromFolder(const std::filesystem::path& folder, const std::string& entry) {
  const std::filesystem::path path = folder / entry;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  // Links inside the folder may not lead out of it.
  const auto root = std::filesystem::weakly_canonical(folder, error);
  const auto target = std::filesystem::weakly_canonical(path, error);
  if (error) return std::nullopt;
  // With root /pkg, a target /pkg/a/b gives a/b and passes, while /other/x gives ../other/x and is
  // refused.
  const auto relative = target.lexically_relative(root);
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::optional<std::string> ApplicationPackage::NormalEntry(std::string_view entry) {
  const std::filesystem::path path(entry);
  if (entry.empty() || path.is_absolute()) return std::nullopt;
  std::string normal;
  // Normalizing resolves inner steps first: "a/./b/../c" becomes "a/c", but "a/../../b" becomes
  // "../b" and is refused. The empty piece after a trailing slash is skipped, and "a/.." leaves
  // nothing, so it gives none.
  for (const auto& part : path.lexically_normal()) {
    const std::string piece = part.string();
    if (piece == ".." ) return std::nullopt;
    if (piece.empty() || piece == ".") continue;
    if (!normal.empty()) normal += '/';
    normal += piece;
  }
  if (normal.empty()) return std::nullopt;
  return normal;
}

std::optional<std::vector<char>> ApplicationPackage::Read(const std::string& packagePath, std::string_view entry) {
  const auto normal = NormalEntry(entry);
  if (!normal || packagePath.empty()) return std::nullopt;
  // The error code overloads make a missing package path a plain false instead of an exception.
  std::error_code error;
  if (std::filesystem::is_directory(packagePath, error)) return ReadFromFolder(packagePath, *normal);
  if (std::filesystem::is_regular_file(packagePath, error)) return ReadFromArchive(packagePath, *normal);
  return std::nullopt;
}

}  // namespace Android
