// Serves an in-memory tree of files and folders through FUSE and lets one LyingStickMount alter
// what comes back. Each callback finds its LyingStickMount through the FUSE context, takes that
// object's mutex and looks nodes up by full path in one map. Writes go through Store and reads
// through Lies and CountRead, so the chosen Lie decides which bytes come back. The constructor
// mounts on a fresh temporary folder and runs the request loop on its own thread; the destructor
// stops that loop before unmounting and removing the folder.
#define FUSE_USE_VERSION 31
#include "tests/support/lying_fuse.h"

#include <fuse3/fuse.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tests/support/private_mounts.h"

namespace testsupport {
namespace {

// The object was passed to fuse_new as private data, so callbacks on every FUSE thread reach the
// same instance.
LyingStickMount* Self() {
  return static_cast<LyingStickMount*>(fuse_get_context()->private_data);
}

// "/PSP" gives "/" because its slash is at 0, and "/PSP/a.bin" gives "/PSP".
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::lock_guard lock(Self()->mutex());
  std::memset(st, 0, sizeof *st);
  const auto it = Self()->nodes().find(path);
  if (it == Self()->nodes().end()) return -ENOENT;
  // The size comes from the node's size, which can exceed its held data, so a file whose writes
  // were dropped still reports its full length.
  st->st_mode = it->second.folder ? S_IFDIR | 0755 : S_IFREG | 0644;
  st->st_nlink = it->second.folder ? 2 : 1;
  st->st_size = static_cast<off_t>(it->second.size);
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
  std::lock_guard lock(Self()->mutex());
  fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
  fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
  // Every node is scanned and listed when its parent equals path. The root is skipped because
  // FolderOf("/") is "/", so it would list itself.
  for (const auto& [name, node] : Self()->nodes()) {
    if (name != "/" && FolderOf(name) == path) {
      fill(buffer, NameOf(name).c_str(), nullptr, 0, fuse_fill_dir_flags{});
    }
  }
  return 0;
}

int Make(const char* path, bool folder) {
  std::lock_guard lock(Self()->mutex());
  auto& nodes = Self()->nodes();
  if (nodes.count(path) != 0) return -EEXIST;
  if (nodes.count(FolderOf(path)) == 0) return -ENOENT;
  nodes[path].folder = folder;
  return 0;
}

int MakeFolder(const char* path, mode_t) {
  return Make(path, true);
}

int Create(const char* path, mode_t, fuse_file_info* info) {
  info->keep_cache = 1;
  return Make(path, false);
}

int Open(const char* path, fuse_file_info* info) {
  std::lock_guard lock(Self()->mutex());
  if (Self()->nodes().count(path) == 0) return -ENOENT;
  info->keep_cache = 1;  // written pages stay in the kernel's cache
  return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*) {
  std::lock_guard lock(Self()->mutex());
  const auto it = Self()->nodes().find(path);
  if (it == Self()->nodes().end()) return -ENOENT;
  const auto at = static_cast<std::uint64_t>(offset);
  if (at >= it->second.size) return 0;
  // The reply is at most the bytes left before the node's size and starts as zeros, so bytes past
  // the held data (dropped writes, a grown truncate) read as zeros.
  std::string data(static_cast<std::size_t>(std::min<std::uint64_t>(size, it->second.size - at)),
                   '\0');
  if (at < it->second.data.size()) {
    const std::size_t held = std::min(data.size(), it->second.data.size() - at);
    std::memcpy(data.data(), it->second.data.data() + at, held);
  }
  // The alteration runs after the held bytes are copied, so kOtherBytes changes only what leaves,
  // never what is stored.
  Self()->Lies(data, at);
  std::memcpy(buffer, data.data(), data.size());
  Self()->CountRead(path, data.size());
  return static_cast<int>(data.size());
}

int Write(const char* path, const char* data, size_t size, off_t offset, fuse_file_info*) {
  std::lock_guard lock(Self()->mutex());
  const auto it = Self()->nodes().find(path);
  if (it == Self()->nodes().end()) return -ENOENT;
  Self()->Store(it->second, data, size, static_cast<std::uint64_t>(offset));
  // The full size is reported as written even when Store keeps less, so the caller cannot tell
  // from the write.
  return static_cast<int>(size);
}

int Truncate(const char* path, off_t size, fuse_file_info*) {
  std::lock_guard lock(Self()->mutex());
  const auto it = Self()->nodes().find(path);
  if (it == Self()->nodes().end()) return -ENOENT;
  // Growing only raises the size and leaves data short, and the gap reads as zeros; shrinking cuts
  // the held data too.
  it->second.size = static_cast<std::uint64_t>(size);
  if (it->second.data.size() > it->second.size) it->second.data.resize(it->second.size);
  return 0;
}

int Rename(const char* from, const char* to, unsigned int) {
  std::lock_guard lock(Self()->mutex());
  auto& nodes = Self()->nodes();
  const auto it = nodes.find(from);
  if (it == nodes.end()) return -ENOENT;
  if (it->second.folder) return -EXDEV;  // only files move here
  nodes[to] = std::move(it->second);
  nodes.erase(from);
  return 0;
}

int Remove(const char* path) {
  std::lock_guard lock(Self()->mutex());
  // Shared by unlink and rmdir: it erases the exact path.
  return Self()->nodes().erase(path) != 0 ? 0 : -ENOENT;
}

// Everything is held in memory, so fsync and fsyncdir have nothing to do.
int Flush(const char*, int, fuse_file_info*) {
  return 0;
}

int StatFs(const char*, struct statvfs* st) {
  std::memset(st, 0, sizeof *st);
  st->f_bsize = st->f_frsize = 4096;
  st->f_blocks = st->f_bfree = st->f_bavail = 262144;  // 1 GiB, all free
  st->f_namemax = 255;
  return 0;
}

}  // namespace

LyingStickMount::LyingStickMount(Lie lie, std::uint64_t from) : lie_(lie), from_(from) {
  nodes_["/"].folder = true;
  nodes_["/PSP"].folder = true;
  if (!PrivateMountsFailure().empty()) {
    reason_ = PrivateMountsFailure();
    return;
  }
  // mkdtemp rewrites the XXXXXX part in place, so pattern then names the new folder.
  std::string pattern = (std::filesystem::temp_directory_path() / "swaymo-lying-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    reason_ = std::string("cannot make a mount point: ") + std::strerror(errno);
    return;
  }
  path_ = pattern;
  // Built once and shared by every mount; each mount's own object reaches the callbacks as the
  // private data given to fuse_new.
  static fuse_operations ops = [] {
    fuse_operations o{};
    o.getattr = GetAttr;
    o.readdir = ReadDir;
    o.mkdir = MakeFolder;
    o.create = Create;
    o.open = Open;
    o.read = Read;
    o.write = Write;
    o.truncate = Truncate;
    o.rename = Rename;
    o.unlink = Remove;
    o.rmdir = Remove;
    o.chmod = [](const char*, mode_t, fuse_file_info*) { return 0; };
    o.fsync = Flush;
    o.fsyncdir = Flush;
    o.statfs = StatFs;
    return o;
  }();
  char program[] = "swaymo-test";
  char* argv[] = {program, nullptr};
  fuse_args args = FUSE_ARGS_INIT(1, argv);
  fuse* f = fuse_new(&args, &ops, sizeof ops, this);
  fuse_opt_free_args(&args);
  if (f == nullptr) {
    reason_ = "fuse_new failed";
    return;
  }
  if (fuse_mount(f, path_.c_str()) != 0) {
    fuse_destroy(f);
    reason_ = "cannot mount a FUSE file system on " + path_.string() +
              " (these tests need root and /dev/fuse)";
    return;
  }
  // Set only after a successful mount, so Mounted() is true only from here on.
  fuse_ = f;
  loop_ = std::thread([f] { fuse_loop_mt(f, 0); });
}

LyingStickMount::~LyingStickMount() {
  if (fuse_ != nullptr) {
    // fuse_exit only asks the loop to end. The detached unmount ends the mount the loop serves, so
    // the thread is joined before the handle is unmounted and destroyed.
    fuse_exit(fuse_);
    umount2(path_.c_str(), MNT_DETACH);
    loop_.join();
    fuse_unmount(fuse_);
    fuse_destroy(fuse_);
  }
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
}

std::uint64_t LyingStickMount::BytesRead(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto it = bytesRead_.find(name);
  return it == bytesRead_.end() ? 0 : it->second;
}

void LyingStickMount::Store(Node& node, const char* data, std::size_t size, std::uint64_t offset) {
  // The size grows to cover every write, even when nothing is kept. With from_ 1000 and 500 bytes
  // at offset 800, kept is 200: data grows to 1000 bytes, size to 1300, and bytes 1000 to 1299
  // read as zeros. At offset 1200 kept is 0, so only the size grows.
  node.size = std::max<std::uint64_t>(node.size, offset + size);
  // A counterfeit stick takes the write and keeps only what fits its true size.
  const std::uint64_t kept =
      lie_ == Lie::kDropsWritesPast
          ? std::min<std::uint64_t>(size, offset < from_ ? from_ - offset : 0)
          : size;
  if (kept == 0) return;
  if (node.data.size() < offset + kept) node.data.resize(offset + kept);
  std::memcpy(node.data.data() + offset, data, kept);
}

void LyingStickMount::CountRead(const std::string& path, std::size_t size) {
  // Counted by file name, not path, so same-named files in different folders add up.
  bytesRead_[NameOf(path)] += size;
}

void LyingStickMount::Lies(std::string& data, std::uint64_t offset) const {
  if (lie_ != Lie::kOtherBytes) return;
  // Only bytes at or past from_ change, each XORed with a fixed mask. A 50-byte read at offset 80
  // with from_ 100 alters bytes 20 to 49 of data.
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (offset + i >= from_) data[i] = static_cast<char>(data[i] ^ 0x5A);
  }
}

}  // namespace testsupport
