#include "qe6/store/fold_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/scratch_dir.h"

namespace qe6 {
namespace {

namespace fs = std::filesystem;

class FoldCacheTest : public ::testing::Test {
 protected:
  FoldCacheTest() {
    cache_.data_dir = "/home/l/.local/share/qe6";
    cache_.files = {{"sessions.csv", {1, 2, 3, 4, 5, 0xfedcba9876543210ULL},
                     1'800'000'000'000'000'000},
                    {"results_time_trial.csv", {1, 9, 1 << 20, -7, 8, 0}, -1}};
    // Payloads are the model's: any bytes, line feeds and "sum" among them.
    cache_.payload = std::string("fold\n\nsum 0\n\0\xff", 15);
  }

  ScratchDir scratch_;
  const std::string path_ = scratch_.path() + "/cache/qe6/x.fold";
  FoldCache cache_;
};

TEST_F(FoldCacheTest, WrittenWholeAndReadBack) {
  ASSERT_FALSE(WriteFoldCache(path_, cache_));
  struct stat st;
  ASSERT_EQ(stat((scratch_.path() + "/cache").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::optional<FoldCache> read = ReadFoldCache(path_, cache_.data_dir);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->data_dir, cache_.data_dir);
  EXPECT_EQ(read->files, cache_.files);
  EXPECT_EQ(read->payload, cache_.payload);
  // Another data directory's cache is none of this one's.
  EXPECT_FALSE(ReadFoldCache(path_, "/home/other/.local/share/qe6"));
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path_).parent_path()),
                          fs::directory_iterator()),
            1);
}

// A cache is input too: whatever is wrong with it, it is no cache.
TEST_F(FoldCacheTest, ADamagedCacheIsNone) {
  const std::string text = FoldCacheText(cache_);
  ASSERT_TRUE(ParseFoldCache(text));
  // Every byte flipped in turn, and the file cut short at every length.
  for (size_t i = 0; i < text.size(); ++i) {
    std::string flipped = text;
    flipped[i] ^= 0x20;
    EXPECT_FALSE(ParseFoldCache(flipped)) << i;
    EXPECT_FALSE(ParseFoldCache(std::string_view(text).substr(0, i))) << i;
  }
  // Fields that lie, with a sum made to match them.
  auto resummed = [](std::string body) {
    body.erase(body.rfind("\nsum "));
    char sum[17];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(Fnv1a64(body)));
    return body + "\nsum " + sum + "\n";
  };
  const struct {
    const char* from;
    const char* to;
  } lies[] = {
      {"format 4\n", "format 3\n"},
      {"version ", "version 9"},
      {"payload 15\n", "payload 18446744073709551615\n"},
      {"payload 15\n", "payload 14\n"},
      {"files 2\n", "files 99999999999\n"},
      {" 1048576 ", " -1048576 "},
      {"24 /home", "99 /home"},
  };
  for (const auto& lie : lies) {
    std::string body = text;
    ASSERT_NE(body.find(lie.from), std::string::npos) << lie.from;
    body.replace(body.find(lie.from), std::string(lie.from).size(), lie.to);
    EXPECT_FALSE(ParseFoldCache(resummed(body))) << lie.to;
  }

  // On disk: empty, not a regular file, a link to a good cache.
  fs::create_directories(fs::path(path_).parent_path());
  scratch_.Write("cache/qe6/x.fold", "");
  EXPECT_FALSE(ReadFoldCache(path_, cache_.data_dir));
  fs::remove(path_);
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  EXPECT_FALSE(ReadFoldCache(path_, cache_.data_dir));  // and is not waited on
  fs::remove(path_);
  fs::create_directory(path_);
  EXPECT_FALSE(ReadFoldCache(path_, cache_.data_dir));
  EXPECT_TRUE(WriteFoldCache(path_, cache_));  // a directory in the way
  fs::remove(path_);
  const std::string good = scratch_.path() + "/good.fold";
  ASSERT_FALSE(WriteFoldCache(good, cache_));
  fs::create_symlink(good, path_);
  EXPECT_FALSE(ReadFoldCache(path_, cache_.data_dir));
}

// Two windows writing at once leave one whole cache, and a reader meanwhile
// reads one of the two, whole.
TEST_F(FoldCacheTest, WritersAtOnceLeaveOneWholeCache) {
  FoldCache other = cache_;
  other.payload = std::string(100000, 'p');
  ASSERT_FALSE(WriteFoldCache(path_, cache_));
  auto write = [&](const FoldCache& cache) {
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(WriteFoldCache(path_, cache));
  };
  std::thread a(write, std::cref(cache_)), b(write, std::cref(other));
  for (int i = 0; i < 100; ++i) {
    std::optional<FoldCache> read = ReadFoldCache(path_, cache_.data_dir);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->payload == cache_.payload || read->payload == other.payload);
  }
  a.join();
  b.join();
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path_).parent_path()),
                          fs::directory_iterator()),
            1);
}

// Where the cache lives: XDG_CACHE_HOME when absolute, else ~/.cache; one
// file per data directory.
TEST_F(FoldCacheTest, Path) {
  const std::string a = *FoldCachePath("/h", std::nullopt, "/h/.local/share/qe6");
  EXPECT_EQ(a.rfind("/h/.cache/qe6/", 0), 0u) << a;
  EXPECT_EQ(*FoldCachePath("/h", "relative", "/h/.local/share/qe6"), a);
  EXPECT_EQ(*FoldCachePath("/h", "", "/h/.local/share/qe6"), a);
  EXPECT_EQ(FoldCachePath("/h", "/c", "/h/.local/share/qe6")->rfind("/c/qe6/", 0), 0u);
  EXPECT_NE(*FoldCachePath("/h", std::nullopt, "/other"), a);
  EXPECT_FALSE(FoldCachePath(std::nullopt, std::nullopt, "/d"));
  EXPECT_TRUE(FoldCachePath(std::nullopt, "/c", "/d"));
}

// A file is the same when its stat data and last block are; grown when
// only appended to; anything else, or a write within a tick of the cache,
// is another file.
TEST_F(FoldCacheTest, StampsTellSameGrownAndOther) {
  const std::string file = scratch_.path() + "/answers.csv";
  scratch_.Write("answers.csv", "h\n" + std::string(5000, 'a') + "\n");
  const FileStamp then = *StampOf(file);
  constexpr int64_t kTick = 1'000'000'000;
  const int64_t written = then.modified_ns + 2 * kTick;
  EXPECT_EQ(CompareStamp(file, then, *StampOf(file), written, kTick), FileChange::kSame);
  // Written within a tick of the cache: it may have changed unseen.
  EXPECT_EQ(CompareStamp(file, then, *StampOf(file), then.modified_ns + kTick / 2, kTick),
            FileChange::kOther);

  {
    std::ofstream(file, std::ios::app) << "more\n";
  }
  EXPECT_EQ(CompareStamp(file, then, *StampOf(file), written, kTick), FileChange::kGrown);

  // The old end edited, then grown: not an append.
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(then.size - 2);
    f << "b";
  }
  EXPECT_EQ(CompareStamp(file, then, *StampOf(file), written, kTick), FileChange::kOther);

  // Shrunk, and replaced by another file of the same size.
  scratch_.Write("answers.csv", "h\n");
  EXPECT_EQ(CompareStamp(file, then, *StampOf(file), written, kTick), FileChange::kOther);
  scratch_.Write("other.csv", "h\n" + std::string(5000, 'a') + "\n");
  fs::rename(scratch_.path() + "/other.csv", file);
  FileStamp now = *StampOf(file);
  EXPECT_NE(now.inode, then.inode);
  EXPECT_EQ(CompareStamp(file, then, now, written, kTick), FileChange::kOther);
  EXPECT_FALSE(StampOf(scratch_.path() + "/missing.csv"));
}

}  // namespace
}  // namespace qe6
