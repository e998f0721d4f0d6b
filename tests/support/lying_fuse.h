#pragma once
// A tiny FUSE file system that takes every write and does not give all of
// it back, as a worn or counterfeit memory stick: files and folders held in
// memory, one folder PSP to start with. It keeps written pages in the
// kernel's cache (keep_cache), so only a read that bypasses the cache sees
// the lie. Mounted on a fresh folder in the test process's own mount
// namespace (needs root and /dev/fuse); tests skip with Reason() without.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

struct fuse;

namespace testsupport {

class LyingStickMount {
 public:
  enum class Lie {
    kOtherBytes,      // reads past `from` give other bytes than were written
    kDropsWritesPast  // writes past `from` are dropped; they read as zeros
  };
  LyingStickMount(Lie lie, std::uint64_t from);
  ~LyingStickMount();
  LyingStickMount(const LyingStickMount&) = delete;
  LyingStickMount& operator=(const LyingStickMount&) = delete;

  bool Mounted() const { return fuse_ != nullptr; }
  const std::string& Reason() const { return reason_; }
  const std::filesystem::path& path() const { return path_; }
  // Bytes the file system itself served for reads of files named name.
  std::uint64_t BytesRead(const std::string& name) const;

  // The file system's side (called on FUSE's threads).
  struct Node {
    bool folder = false;
    std::string data;  // what a read gives back
    std::uint64_t size = 0;
  };
  std::mutex& mutex() { return mutex_; }
  std::map<std::string, Node>& nodes() { return nodes_; }
  void Store(Node& node, const char* data, std::size_t size, std::uint64_t offset);
  void CountRead(const std::string& path, std::size_t size);
  void Lies(std::string& data, std::uint64_t offset) const;

 private:
  Lie lie_;
  std::uint64_t from_;
  std::filesystem::path path_;
  std::string reason_;
  fuse* fuse_ = nullptr;
  std::thread loop_;
  mutable std::mutex mutex_;
  std::map<std::string, Node> nodes_;
  std::map<std::string, std::uint64_t> bytesRead_;
};

}  // namespace testsupport
