// The safe write under injected faults: whatever fails, the file that was
// there is whole and no temporary file is left beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/fs/files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_faults.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmpfs_mount.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScriptedFaults;

// Reads a whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lists names in directory order, which is unspecified, so it is compared only where at most one
// entry is expected.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

class SafeWrite : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;
  // Declared after dir_ because its initializer reads dir_.path().
  testsupport::ScopedEnv env_{"SWAYMO_DRIVES", ("E=" + dir_.path().string()).c_str()};
};

TEST_F(SafeWrite, EveryFaultLeavesTheOldFileWholeAndNoTemporaryFile) {
  const std::string next(5000, 'n');
  for (const auto& fault : testsupport::kWriteFaults) {
    SCOPED_TRACE(fault.name);
    for (const bool hadFile : {true, false}) {
      SCOPED_TRACE(hadFile ? "over an old file" : "a new file");
      // S is rebuilt each round so a leftover from the previous fault cannot hide a new one.
      fs::remove_all(dir_.path() / "S");
      fs::create_directories(dir_.path() / "S");
      if (hadFile) std::ofstream(dir_.path() / "S" / "Language.bin") << "old";
      {
        // The scripted faults last only for this scope, so the checks below run on the real file
        // system.
        ScriptedFaults faults;
        fault.ApplyTo(faults);
        EXPECT_FALSE(plat::WriteFileSafely(L"E:\\S\\Language.bin", next.data(), next.size()));
      }
      if (hadFile) {
        EXPECT_EQ(ReadAll(dir_.path() / "S" / "Language.bin"), "old");
        EXPECT_EQ(Names(dir_.path() / "S"), std::vector<std::string>{"Language.bin"});
      } else {
        EXPECT_TRUE(Names(dir_.path() / "S").empty());
      }
    }
  }
  // With the faults gone the same write goes through.
  EXPECT_TRUE(plat::WriteFileSafely(L"E:\\S\\Language.bin", next.data(), next.size()));
  EXPECT_EQ(ReadAll(dir_.path() / "S" / "Language.bin"), next);
}

// Each write is limited to 777 bytes, so 30000 bytes need ceil(30000 / 777) = 39 writes. The i * 7
// pattern would show a chunk written twice or out of place.
TEST_F(SafeWrite, ShortWritesAreContinued) {
  ScriptedFaults faults;
  faults.chunk = 777;
  std::string data(30000, 0);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  EXPECT_TRUE(plat::WriteFileSafely(L"E:\\a.bin", data.data(), data.size()));
  EXPECT_EQ(ReadAll(dir_.path() / "a.bin"), data);
  EXPECT_EQ(faults.writes, 39);
}

// A real full stick: the write fails on the device itself.
TEST(SafeWriteOnAStick, AFullStickKeepsTheOldFile) {
  // A 64 KiB tmpfs cannot hold 200 KiB, so the second write fails on the device. The 1000-byte old
  // file must remain, and it must be the only name.
  testsupport::TmpfsMount stick("size=64k");
  if (!stick.Mounted()) GTEST_SKIP() << stick.Reason();
  testsupport::ScopedEnv env("SWAYMO_DRIVES", ("F=" + stick.path().string()).c_str());
  const std::string old(1000, 'o');
  ASSERT_TRUE(plat::WriteFileSafely(L"F:\\EBOOT.PBP", old.data(), old.size()));
  const std::string big(200 * 1024, 'b');
  EXPECT_FALSE(plat::WriteFileSafely(L"F:\\EBOOT.PBP", big.data(), big.size()));
  EXPECT_EQ(ReadAll(stick.path() / "EBOOT.PBP"), old);
  EXPECT_EQ(Names(stick.path()), std::vector<std::string>{"EBOOT.PBP"});
}

}  // namespace
