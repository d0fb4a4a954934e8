#include "platform/shared_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "util/testing/scoped_temp_dir.h"

namespace orv::platform {
namespace {

using Mode = SharedFile::Mode;

class SharedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    path_ = dir_.path() + "/f.dat";
    ASSERT_TRUE(SharedFile::Open(path_, Mode::kCreateNew, &a_).ok());
    ASSERT_TRUE(SharedFile::Open(path_, Mode::kReadWrite, &b_).ok());
  }
  orv::testing::ScopedTempDir dir_{"orv-shared-file"};
  std::string path_;
  std::unique_ptr<SharedFile> a_, b_;
};

TEST_F(SharedFileTest, OpenFailures) {
  std::unique_ptr<SharedFile> f;
  EXPECT_EQ(SharedFile::Open(path_, Mode::kCreateNew, &f).code(), Status::kInvalidArgument);
  EXPECT_EQ(SharedFile::Open(dir_.path() + "/missing", Mode::kReadWrite, &f).code(), Status::kNotFound);
  EXPECT_EQ(SharedFile::Open(dir_.path() + "/missing", Mode::kReadOnly, &f).code(), Status::kNotFound);
  EXPECT_EQ(SharedFile::Open(dir_.path(), Mode::kReadOnly, &f).code(), Status::kNotFound);
}

// What one handle writes, another reads at once; reads stop at the end.
TEST_F(SharedFileTest, WritesOfOneHandleAreReadThroughAnother) {
  ASSERT_TRUE(a_->WriteAt(0, "hello").ok());
  ASSERT_TRUE(a_->WriteAt(8, "end").ok());  // past the end: the gap reads as zeros
  uint64_t size = 0;
  ASSERT_TRUE(b_->Size(&size).ok());
  EXPECT_EQ(size, 11u);
  std::string got;
  ASSERT_TRUE(b_->ReadAt(3, 100, &got).ok());
  EXPECT_EQ(got, std::string("lo\0\0\0end", 8));
  ASSERT_TRUE(b_->ReadAt(20, 4, &got).ok());
  EXPECT_TRUE(got.empty());
  ASSERT_TRUE(b_->Truncate(4).ok());
  ASSERT_TRUE(a_->ReadAt(0, 100, &got).ok());
  EXPECT_EQ(got, "hell");
  ASSERT_TRUE(a_->Sync().ok());
}

// The writer lock belongs to the handle: a second handle of the same process
// does not get it until the first lets it go or closes.
TEST_F(SharedFileTest, TheWriterLockExcludesOtherHandles) {
  bool locked = false;
  ASSERT_TRUE(a_->TryLock(&locked).ok());
  EXPECT_TRUE(locked);
  ASSERT_TRUE(b_->TryLock(&locked).ok());
  EXPECT_FALSE(locked);
  std::string got;
  ASSERT_TRUE(b_->WriteAt(0, "x").ok());  // the lock never stands in the way of reads and writes
  ASSERT_TRUE(b_->ReadAt(0, 1, &got).ok());
  EXPECT_EQ(got, "x");
  ASSERT_TRUE(a_->Unlock().ok());
  ASSERT_TRUE(b_->TryLock(&locked).ok());
  EXPECT_TRUE(locked);
  b_.reset();
  ASSERT_TRUE(a_->TryLock(&locked).ok());
  EXPECT_TRUE(locked);
}

}  // namespace
}  // namespace orv::platform
