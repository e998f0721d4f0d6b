// Reading a package back from the stick past the cache, with its SHA-256,
// beside a plain buffered read() of the same file in the same run: on a
// folder of the temporary file system and on a FAT image mounted as a
// desktop mounts a stick (fusefat; needs root, else only the folder).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/wide_text.h"
#include "platform/crypto/sha256.h"
#include "platform/fs/device_read.h"
#include "platform/fs/files.h"
#include "tests/support/fat_image.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::size_t kFileBytes = 8 << 20;
constexpr double kMiB = 1 << 20;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool PlainRead(const std::string& path, std::vector<char>& buffer) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) benchmark::DoNotOptimize(buffer.data());
  close(fd);
  return n == 0;
}

void RunReadBack(benchmark::State& state, const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "EBOOT.PBP";
  std::string data(kFileBytes, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + 7);
  const std::wstring path = plat::DecodeUtf8(file.string());
  if (!plat::WriteFileSafely(path, data.data(), data.size())) {
    state.SkipWithError("cannot write the file");
    return;
  }
  std::vector<char> buffer(256 * 1024);
  double readBackSeconds = 0;
  double plainSeconds = 0;
  bool direct = false;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    plat::Sha256 hash;
    const plat::DeviceReadResult result =
        plat::ReadFromDevice(path, [&](const std::byte* block, std::size_t size) {
          hash.Update(block, size);
          return true;
        });
    benchmark::DoNotOptimize(hash.Finish());
    readBackSeconds += Seconds(start);
    direct = result.direct;
    if (result.status != plat::DeviceReadStatus::kDone) {
      state.SkipWithError("the read-back failed");
      break;
    }
    // The reference: what any program's read of the file costs now.
    start = std::chrono::steady_clock::now();
    if (!PlainRead(file.string(), buffer)) {
      state.SkipWithError("the plain read failed");
      break;
    }
    plainSeconds += Seconds(start);
  }
  const double mib = static_cast<double>(state.iterations()) * kFileBytes / kMiB;
  state.counters["read_back_ms_per_MiB"] = readBackSeconds / mib * 1000;
  state.counters["plain_read_ms_per_MiB"] = plainSeconds / mib * 1000;
  state.counters["ratio"] = plainSeconds > 0 ? readBackSeconds / plainSeconds : 0;
  state.counters["direct"] = direct ? 1 : 0;
}

void BM_ReadBackTempFolder(benchmark::State& state) {
  testsupport::TempDir dir;
  RunReadBack(state, dir.path());
}
BENCHMARK(BM_ReadBackTempFolder)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ReadBackFatImage(benchmark::State& state) {
  testsupport::TempDir parent;
  testsupport::FatImage fat(32768, {}, parent.path());
  if (!fat.Mounted()) {
    state.SkipWithError(fat.Reason().c_str());
    return;
  }
  RunReadBack(state, fat.path());
}
BENCHMARK(BM_ReadBackFatImage)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
