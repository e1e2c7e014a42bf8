// File access relative to the application's folders; package files through the Java bridge.
#include "kit/core/files/FileUtility.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "android/AndroidJava.h"
#include "engine/runtime/Runtime.h"
#include "kit/core/Exceptions.h"
#include "kit/core/logger/Log.h"
#include "kit/core/services/ComponentHostService.h"

namespace Tamrel::Utility {
namespace fs = std::filesystem;
namespace {

// Resolves a relative path against one of the application's folders and then reads or changes the
// file there. Public operations do this inside Guarded, which turns misuse into a logged failure
// value. Ordinary files go through C streams and std::filesystem, while StreamingAssets is read
// through a Java stream and refused for changes before any path is built. Expected I/O errors come
// back as false or an empty optional, and others are thrown as IOException. No state is kept
// between calls.
constexpr const char* kWriteRefused = "You can't write to Streaming assets in runtime!";
constexpr const char* kModifyRefused = "You can't modify Streaming Assets in runtime!";

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The application package: the run's package path, else the data folder.
std::string PackagePath() {
  const auto& options = ::Engine::Runtime::Current().options();
  return options.applicationPackagePath.empty() ? Engine::Application::DataPath() : options.applicationPackagePath;
}

// Access denied, not found, general failure, sharing violation and a full disk are reported
// as a failed operation; any other I/O error is raised again.
bool ReportedAsFailure(int error) {
  switch (error) {
    case EACCES: case EPERM: case EROFS: case ENOENT: case ENOTDIR: case EISDIR:
    case EIO: case EBUSY: case ETXTBSY: case ENOSPC: case EDQUOT:
      return true;
    default:
      return false;
  }
}

// Returns normally for the expected errors, so callers must still return their own failure value
// afterwards. ENOSPC returns; EMFILE, which is not listed, throws.
void FailOrRaise(int error, const std::string& path) {
  if (!ReportedAsFailure(error)) throw IOException(std::string(std::strerror(error)) + ": " + path);
}

// Runs a file operation; a path that leaves its folder and other misuse count as failure.
template <class R, class F>
R Guarded(R failure, F&& operation) {
  // Handlers are tried in order, so the two rethrowing ones must stay above the general one, which
  // would otherwise swallow them. The ArgumentException of a path that leaves its folder becomes a
  // log entry and the failure value.
  try {
    return operation();
  } catch (const IOException&) {
    throw;
  } catch (const ArgumentOutOfRangeException&) {
    throw;
  } catch (const std::exception& error) {
    Log::Error(std::string(error.what()));
    return failure;
  }
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
  std::error_code ec;
  // A missing file or a folder gives no value and no log entry.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  // Cleared so that a value found after a failure comes from the calls below and not from earlier
  // work.
  errno = 0;
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    FailOrRaise(errno, path);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[16384];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, n);
  // fread returns 0 both at the end and on an error; ferror tells them apart, so a partly read
  // file is never returned as whole. EIO stands in when errno was left at 0.
  if (std::ferror(file.get())) {
    FailOrRaise(errno != 0 ? errno : EIO, path);
    return std::nullopt;
  }
  return bytes;
}

bool EnsureParent(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  // A bare name such as "a.txt" under Global has no parent and is refused, so writes and moves
  // need a path with a folder.
  if (parent.empty()) {
    Log::Error("Can't get parent directory of target path " + path);
    return false;
  }
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) {
    FailOrRaise(ec.value(), path);
    return false;
  }
  return true;
}

bool WriteFileBytes(const std::string& path, const void* data, std::size_t size) {
  if (!EnsureParent(path)) return false;
  errno = 0;
  // Opening with "wb" creates the file or empties an existing one before anything is written.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    FailOrRaise(errno, path);
    return false;
  }
  // An empty input skips fwrite, as its data pointer may be null, and leaves an empty file. The
  // flush brings errors of buffered data to light while errno can still be read.
  const bool written = (size == 0 || std::fwrite(data, 1, size, file.get()) == size) && std::fflush(file.get()) == 0;
  // Saved now, because fclose may overwrite errno.
  const int error = errno;
  // release hands the file over so that the deleter doesn't close it a second time. Closing can
  // fail too, and then the errno of fclose is the one passed on.
  if (std::fclose(file.release()) != 0 || !written) {
    FailOrRaise(written ? errno : error, path);
    return false;
  }
  return true;
}

// Package files: a java.net.URL stream, tried again under the "base" package name.
template <class R, class Read>
std::optional<R> ReadFromPackage(const std::string& path, Read&& read) {
  // The path as given comes first; the "base" form is tried only when opening or reading that one
  // throws.
  for (const std::string& candidate : {path, FileUtility::WithBasePackageName(path)}) {
    try {
      const Android::AndroidJavaObject url("java.net.URL", candidate);
      return read(url.Call<Android::AndroidJavaObject>("openStream"));
    } catch (const std::exception&) {
      // Any Java error counts as a missing file.
    }
    // A path whose package is already "base.apk" maps to itself, and a second try would repeat the
    // first.
    if (candidate == FileUtility::WithBasePackageName(path)) break;
  }
  return std::nullopt;
}

}  // namespace

// "/data/app/com.a.b.apk!/assets/x.txt" becomes "/data/app/base.apk!/assets/x.txt". A name holding
// a character outside the set, such as the hyphen in "/com.a-1.apk", ends the run before ".apk"
// and stays as it is.
std::string FileUtility::WithBasePackageName(const std::string& path) {
  // "(?<=/)([A-Za-z0-9_.]*)(?=\.apk)" replaced by "base", for every match.
  const auto inName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; };
  std::string result;
  std::size_t copied = 0;
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::size_t start = slash + 1;
    if (start < copied) continue;
    std::size_t end = start;
    while (end < path.size() && inName(path[end])) ++end;
    // The name runs up to the last ".apk" inside the run (the pattern is greedy).
    std::size_t apk = std::string::npos;
    for (std::size_t k = start; k + 4 <= path.size() && k <= end; ++k)
      if (path.compare(k, 4, ".apk") == 0) apk = k;
    if (apk == std::string::npos) continue;
    result.append(path, copied, start - copied);
    result += "base";
    // Copying resumes at ".apk", so the extension and all that follows are kept by the next append
    // or the last one.
    copied = apk;
    slash = apk;
  }
  result.append(path, copied, std::string::npos);
  return result;
}

std::string FileUtility::GetGlobalPathToFile(const std::string& relativeFilePath, TargetDirectory targetDirectory) {
  const auto inside = [&](const std::string& folder) {
    const fs::path relative(relativeFilePath);
    const fs::path normal = relative.lexically_normal();
    // Judged on the normalized form: "a/../b" is "b" and passes, "a/../../b" is "../b" and is
    // refused. Absolute paths are refused because joining one to a folder would replace the
    // folder. The check is on the text alone and doesn't follow symbolic links.
    if (relative.is_absolute() || relative.has_root_name() || (!normal.empty() && *normal.begin() == "..")) {
      throw ArgumentException("The path " + relativeFilePath + " leaves its target folder", "relativeFilePath");
    }
    return (fs::path(folder) / relative).string();
  };
  switch (targetDirectory) {
    case TargetDirectory::Global: return relativeFilePath;
    // The folders captured before the first scene, readable from any thread.
    case TargetDirectory::DataPath: return inside(Engine::Application::DataPath());
    case TargetDirectory::PersistentDataPath: return inside(Engine::Application::PersistentDataPath());
    case TargetDirectory::Cache: return inside(Engine::Application::TemporaryCachePath());
    case TargetDirectory::StreamingAssets: return inside("jar:file://" + PackagePath() + "!/assets");
  }
  // Reached only by a number cast to the enum that matches none of its values. Guarded passes this
  // exception on to the caller.
  throw ArgumentOutOfRangeException("targetDirectory", "Unsupported target directory");
}

bool FileUtility::FileExists(const std::string& relativePath, TargetDirectory targetDirectory) {
  return Guarded(false, [&] {
    const std::string path = GetGlobalPathToFile(relativePath, targetDirectory);
    if (targetDirectory == TargetDirectory::StreamingAssets) {
      // Opening the stream and reading one character is the test. An empty file makes read return
      // -1 without throwing, so it still counts as existing.
      return ReadFromPackage<bool>(path, [](const Android::AndroidJavaObject& stream) {
               const Android::AndroidJavaObject reader("java.io.InputStreamReader", stream);
               reader.Call<int>("read");
               reader.Call("close");
               return true;
             }).has_value();
    }
    std::error_code ec;
    return fs::is_regular_file(path, ec);
  });
}

std::optional<std::vector<std::uint8_t>> FileUtility::ReadBinaryFile(const std::string& relativePath, TargetDirectory targetDirectory) {
  using Bytes = std::vector<std::uint8_t>;
  return Guarded(std::optional<Bytes>(), [&]() -> std::optional<Bytes> {
    const std::string path = GetGlobalPathToFile(relativePath, targetDirectory);
    if (targetDirectory == TargetDirectory::StreamingAssets) {
      return ReadFromPackage<Bytes>(path, [](const Android::AndroidJavaObject& stream) {
        Bytes bytes;
        for (;;) {
          // available may report 0 before the end of the stream; the minimum of 4096 avoids an
          // empty buffer, for which read would return 0 and end the loop too soon.
          const int available = std::max(stream.Call<int>("available"), 4096);
          auto buffer = std::make_shared<std::vector<std::int8_t>>(static_cast<std::size_t>(available));
          const int n = stream.Call<int>("read", buffer);
          if (n <= 0) break;
          // Only the first n entries were filled by this read. Java bytes are signed, so the cast
          // turns -1 back into 255.
          for (int i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>((*buffer)[static_cast<std::size_t>(i)]));
        }
        stream.Call("close");
        return bytes;
      });
    }
    const auto text = ReadFileBytes(path);
    if (!text) return std::nullopt;
    return Bytes(text->begin(), text->end());
  });
}

std::optional<std::string> FileUtility::ReadTextFile(const std::string& relativePath, TargetDirectory targetDirectory) {
  return Guarded(std::optional<std::string>(), [&]() -> std::optional<std::string> {
    const std::string path = GetGlobalPathToFile(relativePath, targetDirectory);
    if (targetDirectory == TargetDirectory::StreamingAssets) {
      return ReadFromPackage<std::string>(path, [](const Android::AndroidJavaObject& stream) {
        const Android::AndroidJavaObject reader("java.io.BufferedReader", Android::AndroidJavaObject("java.io.InputStreamReader", stream));
        std::string text;
        bool first = true;
        // readLine strips the line ends and returns null at the end, so package text comes back
        // with "\n" between lines and none after the last: "a\r\nb\n" reads as "a\nb". Ordinary
        // files keep their bytes unchanged.
        while (const auto line = reader.Call<std::optional<std::string>>("readLine")) {
          // A flag is used because testing for empty text would lose the line break after an empty
          // first line.
          if (!first) text += '\n';
          text += *line;
          first = false;
        }
        reader.Call("close");
        return text;
      });
    }
    return ReadFileBytes(path);
  });
}

bool FileUtility::WriteBinaryFile(const std::string& relativePath, std::span<const std::uint8_t> data, TargetDirectory targetDirectory) {
  if (targetDirectory == TargetDirectory::StreamingAssets) {
    Log::Error(kWriteRefused);
    return false;
  }
  return Guarded(false, [&] { return WriteFileBytes(GetGlobalPathToFile(relativePath, targetDirectory), data.data(), data.size()); });
}

bool FileUtility::WriteTextFile(const std::string& relativePath, std::string_view data, TargetDirectory targetDirectory) {
  if (targetDirectory == TargetDirectory::StreamingAssets) {
    Log::Error(kWriteRefused);
    return false;
  }
  // The size is passed along, so the view needs no terminating zero and may contain zeros.
  return Guarded(false, [&] { return WriteFileBytes(GetGlobalPathToFile(relativePath, targetDirectory), data.data(), data.size()); });
}

void FileUtility::DeleteFile(const std::string& relativePath, TargetDirectory targetDirectory) {
  if (targetDirectory == TargetDirectory::StreamingAssets) {
    Log::Error(kModifyRefused);
    return;
  }
  Guarded(false, [&] {
    const std::string path = GetGlobalPathToFile(relativePath, targetDirectory);
    std::error_code ec;
    // A missing file or a folder is left alone without a log entry. remove also returns false when
    // the file vanished in between, so ec decides whether it was an error.
    if (fs::is_regular_file(path, ec) && !fs::remove(path, ec) && ec) FailOrRaise(ec.value(), path);
    return true;
  });
}

void FileUtility::MoveFile(const std::string& oldRelativePath, const std::string& newRelativePath, TargetDirectory targetDirectory) {
  if (targetDirectory == TargetDirectory::StreamingAssets) {
    Log::Error(kModifyRefused);
    return;
  }
  Guarded(false, [&] {
    const std::string from = GetGlobalPathToFile(oldRelativePath, targetDirectory);
    const std::string to = GetGlobalPathToFile(newRelativePath, targetDirectory);
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) return false;
    // rename would silently replace an existing file, so an occupied target is refused first.
    if (fs::exists(to, ec)) {
      Log::Error("Cannot move file to the occupied path.");
      return false;
    }
    if (!EnsureParent(to)) return false;
    fs::rename(from, to, ec);
    if (ec == std::errc::cross_device_link) {
      // Another file system: copy, then remove the source.
      ec.clear();
      // The source is removed only after the copy has succeeded, so a failed copy leaves it in
      // place.
      if (fs::copy_file(from, to, ec)) fs::remove(from, ec);
    }
    // The outcome isn't returned to the caller of MoveFile: expected errors end quietly, and
    // others arrive as IOException.
    if (ec) FailOrRaise(ec.value(), to);
    return !ec;
  });
}

bool FileUtility::CreateDirectory(const std::string& relativePath, TargetDirectory targetDirectory) {
  if (targetDirectory == TargetDirectory::StreamingAssets) {
    Log::Error(kModifyRefused);
    return false;
  }
  return Guarded(false, [&] {
    const std::string path = GetGlobalPathToFile(relativePath, targetDirectory);
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
      FailOrRaise(ec.value(), path);
      return false;
    }
    // create_directories reports no error for a folder that already exists, so the final check
    // decides: an existing folder counts as success.
    return fs::is_directory(path, ec);
  });
}

}  // namespace Tamrel::Utility
