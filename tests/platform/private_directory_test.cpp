#include "platform/private_directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <vector>

#include "../support/temp_dir.h"

namespace vorantis {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

constexpr const char* kPrefix = "Vorantis_Run";

bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

// Leaves behind what a process that ended without cleaning up leaves: its directory, unlocked.
std::string LeftByAProcessThatHasGone(const std::string& parent) {
  int ends[2];
  if (::pipe(ends) != 0) return "";
  const pid_t child = ::fork();
  if (child == 0) {
    PrivateDirectory directory;
    const std::string path = directory.Create(parent, kPrefix) ? directory.Path() : "";
    std::ofstream(path + "leftover.kl") << "left";
    [[maybe_unused]] ssize_t written = ::write(ends[1], path.data(), path.size());
    ::_exit(0);  // no destructor runs
  }
  ::close(ends[1]);
  char buffer[4096];
  const ssize_t length = ::read(ends[0], buffer, sizeof buffer);
  ::close(ends[0]);
  ::waitpid(child, nullptr, 0);
  return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : "";
}

TEST(PrivateDirectory, IsMadeForThisProcessAloneAndGoesWithAllItHolds) {
  TempDir parent;
  const std::string outside = parent.Write("outside/keep.txt", "keep");
  std::string path;
  {
    PrivateDirectory directory;
    ASSERT_TRUE(directory.Create(parent.Path(), kPrefix));
    path = directory.Path();
    const std::string name = fs::path(path).parent_path().filename().string();
    EXPECT_TRUE(name.starts_with(kPrefix + std::to_string(::getpid()) + "_")) << name;
    EXPECT_EQ(name.size(), std::string(kPrefix).size() + std::to_string(::getpid()).size() + 7);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
    std::ofstream(path + "Vorantis_TempFile0.kl") << "source";
    fs::create_directories(path + "deeper/still");
    std::ofstream(path + "deeper/still/file") << "x";
    // Links inside go as links: what they point to stays.
    fs::create_symlink(parent.Path() + "outside", path + "deeper/link");
    fs::create_symlink(outside, path + "file-link");
  }
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(fs::file_size(outside), 4u);
  EXPECT_EQ(std::distance(fs::directory_iterator(parent.Path()), fs::directory_iterator()), 1)
      << "only the outside directory is left";
}

TEST(PrivateDirectory, CannotBeMadeWhereThereIsNoDirectory) {
  TempDir parent;
  PrivateDirectory directory;
  EXPECT_FALSE(directory.Create(parent.Path() + "missing/", kPrefix));
  EXPECT_EQ(directory.Path(), "");
}

// The id of a process that has ended.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// Only directories that are named like ours, belong to this user and whose lock is free go: a
// live one holds its lock, whatever its process id says. One still hidden (a kill came between
// its making and its locking) goes too once its process has gone; while that process lives, it
// may be about to take the lock.
TEST(PrivateDirectory, RemovesOnlyWhatProcessesThatHaveGoneLeftBehind) {
  TempDir parent;
  const std::string dead = LeftByAProcessThatHasGone(parent.Path());
  ASSERT_FALSE(dead.empty());
  const std::string hiddenDead =
      parent.MakeDirectory(std::string(".") + kPrefix + std::to_string(EndedProcess()) + "_Hx9k2P");
  const std::string hiddenHuge =
      parent.MakeDirectory(std::string(".") + kPrefix + "99999999999999999999_Hx9k2P");
  // Named with a process id that is alive (this one), yet nobody holds its lock.
  const std::string unlocked =
      parent.MakeDirectory(kPrefix + std::to_string(::getpid()) + "_a1B2c3");
  parent.Write(fs::path(unlocked).parent_path().filename().string() + "/x", "x");
  PrivateDirectory live;
  ASSERT_TRUE(live.Create(parent.Path(), kPrefix));
  std::vector<std::string> kept = {
      parent.MakeDirectory("Vorantis_Run12_short"),    // not six random characters
      parent.MakeDirectory("Vorantis_Runx12_abcdef"),  // no process id
      parent.MakeDirectory("Vorantis_Run_abcdef"),
      parent.MakeDirectory("Other_Run12_abcdef"),
      parent.Write("Vorantis_Run12_file00", "a file"),
      parent.MakeDirectory(std::string(".") + kPrefix + std::to_string(::getpid()) + "_Hx9k2P"),
      parent.MakeDirectory(".Vorantis_Run12_short"),
  };
  if (::geteuid() == 0) {  // only the superuser can give a directory away
    kept.push_back(parent.MakeDirectory("Vorantis_Run12_nobody"));
    ASSERT_EQ(::chown(kept.back().c_str(), 65534, 65534), 0);
  }
  const std::string target = parent.Write("target/keep.txt", "keep");
  const std::string link = parent.Path() + "Vorantis_Run12_linked";
  fs::create_symlink(parent.Path() + "target", link);

  PrivateDirectory next;
  ASSERT_TRUE(next.Create(parent.Path(), kPrefix));
  EXPECT_FALSE(Exists(dead));
  EXPECT_FALSE(Exists(unlocked));
  EXPECT_FALSE(Exists(hiddenDead));
  EXPECT_FALSE(Exists(hiddenHuge));
  EXPECT_TRUE(Exists(live.Path()));
  for (const std::string& path : kept) EXPECT_TRUE(Exists(path)) << path;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::file_size(target), 4u);
}

}  // namespace
}  // namespace vorantis
