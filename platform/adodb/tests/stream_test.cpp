// The binary stream that carries BLOB contents to and from files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <filesystem>

#include "adodb/adodb.h"
#include "adodb/sync_batch.h"
#include "fixture.h"
#include "testing/fixtures.h"

using namespace adodb;
using adodb_test::CodeOf;
namespace fs = std::filesystem;

namespace {

StreamPtr OpenStream() {
    auto s = Stream::Create();
    s->SetType(adTypeBinary);
    s->Open();
    return s;
}

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(Stream, FileRoundTripThroughReadAndWrite) {
    zt::TempDir dir("adodb-stream");
    Bytes content = adodb_test::Pattern(100000, 3);
    zt::WriteFile(dir.file("in.dwg"), std::string(content.begin(), content.end()));

    auto in = OpenStream();
    in->LoadFromFile(dir.file("in.dwg"));
    EXPECT_EQ(in->Size(), 100000);
    Variant head = in->Read(10);
    EXPECT_EQ(head.vt(), VT_ARRAY_UI1);
    EXPECT_EQ(head.AsBytes(), Bytes(content.begin(), content.begin() + 10));
    Variant rest = in->Read(adReadAll);  // from the position on
    EXPECT_EQ(rest.AsBytes().size(), 100000u - 10);
    EXPECT_TRUE(in->Read(adReadAll).AsBytes().empty());

    auto out = OpenStream();
    out->Write(head);
    out->Write(rest);
    EXPECT_EQ(out->Size(), 100000);
    out->SaveToFile(dir.file("out.dwg"), adSaveCreateOverWrite);
    EXPECT_EQ(zt::ReadFile(dir.file("out.dwg")), std::string(content.begin(), content.end()));

    // An empty stream saves an empty file.
    auto empty = OpenStream();
    empty->SaveToFile(dir.file("empty.dwg"), adSaveCreateOverWrite);
    EXPECT_EQ(fs::file_size(dir.file("empty.dwg")), 0u);
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"empty.dwg", "in.dwg", "out.dwg"}));
}

TEST(Stream, SaveReplacesOrRefusesAnExistingFile) {
    zt::TempDir dir("adodb-stream");
    std::string target = dir.file("x.dwg");
    zt::WriteFile(target, "old content that is longer");
    chmod(target.c_str(), 0640);
    auto s = OpenStream();
    s->Write(Variant::Blob({'n', 'e', 'w'}));

    EXPECT_EQ(CodeOf([&] { s->SaveToFile(target, adSaveCreateNotExist); }), hr::FileIO);
    EXPECT_EQ(zt::ReadFile(target), "old content that is longer");

    s->SaveToFile(target, adSaveCreateOverWrite);
    EXPECT_EQ(zt::ReadFile(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"x.dwg"});

    // A file marked read-only is not replaced.
    chmod(target.c_str(), 0444);
    EXPECT_EQ(CodeOf([&] { s->SaveToFile(target, adSaveCreateOverWrite); }), hr::FileIO);
    EXPECT_EQ(zt::ReadFile(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"x.dwg"});

    s->SaveToFile(dir.file("fresh.dwg"), adSaveCreateNotExist);
    EXPECT_EQ(zt::ReadFile(dir.file("fresh.dwg")), "new");
    // A new file has the mode any new file of the process gets.
    const mode_t mask = ::umask(027);
    s->SaveToFile(dir.file("masked.dwg"), adSaveCreateNotExist);
    ::umask(mask);
    struct stat fresh {}, masked {};
    ASSERT_EQ(::stat(dir.file("fresh.dwg").c_str(), &fresh), 0);
    ASSERT_EQ(::stat(dir.file("masked.dwg").c_str(), &masked), 0);
    EXPECT_EQ(fresh.st_mode & 07777, 0666 & ~mask);
    EXPECT_EQ(masked.st_mode & 07777, 0640u);
}

TEST(Stream, FailedSaveLeavesNoFileBehind) {
    zt::TempDir dir("adodb-stream");
    auto s = OpenStream();
    s->Write(Variant::Blob(adodb_test::Pattern(64 * 1024)));
    zt::WriteFile(dir.file("old.dwg"), "old");

    EXPECT_EQ(CodeOf([&] { s->SaveToFile(dir.file("missing/sub/x.dwg"), adSaveCreateOverWrite); }),
              hr::FileIO);
    // A folder in the way of the target is not replaced.
    fs::create_directory(dir.file("adir"));
    EXPECT_EQ(CodeOf([&] { s->SaveToFile(dir.file("adir"), adSaveCreateOverWrite); }), hr::FileIO);
    EXPECT_TRUE(fs::is_directory(dir.file("adir")));

    // The disk fills up half-way through the write: neither a partial new
    // file nor a damaged old one remains.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 1000;
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    HRESULT fresh = CodeOf([&] { s->SaveToFile(dir.file("x.dwg"), adSaveCreateOverWrite); });
    HRESULT over = CodeOf([&] { s->SaveToFile(dir.file("old.dwg"), adSaveCreateOverWrite); });
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(fresh, hr::FileIO);
    EXPECT_EQ(over, hr::FileIO);
    EXPECT_EQ(zt::ReadFile(dir.file("old.dwg")), "old");

    if (geteuid() != 0) {
        fs::create_directory(dir.file("locked"));
        chmod(dir.file("locked").c_str(), 0500);
        EXPECT_EQ(CodeOf([&] { s->SaveToFile(dir.file("locked/x.dwg"), adSaveCreateOverWrite); }),
                  hr::FileIO);
        chmod(dir.file("locked").c_str(), 0700);
        EXPECT_TRUE(fs::is_empty(dir.file("locked")));
        fs::remove(dir.file("locked"));
    }
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"adir", "old.dwg"}));
}

TEST(Stream, MisuseRaisesTheAdoErrors) {
    zt::TempDir dir("adodb-stream");
    auto s = Stream::Create();
    EXPECT_EQ(s->State(), adStateClosed);
    EXPECT_EQ(CodeOf([&] { s->Read(); }), hr::ObjectClosed);
    EXPECT_EQ(CodeOf([&] { s->Write(Variant::Blob({1})); }), hr::ObjectClosed);
    EXPECT_EQ(CodeOf([&] { s->LoadFromFile(dir.file("a")); }), hr::ObjectClosed);
    EXPECT_EQ(CodeOf([&] { s->SaveToFile(dir.file("a")); }), hr::ObjectClosed);
    EXPECT_EQ(CodeOf([&] { s->Size(); }), hr::ObjectClosed);
    EXPECT_EQ(CodeOf([&] { s->Close(); }), hr::ObjectClosed);

    s->SetType(adTypeBinary);
    s->Open();
    EXPECT_EQ(s->State(), adStateOpen);
    EXPECT_EQ(CodeOf([&] { s->Open(); }), hr::ObjectOpen);
    EXPECT_EQ(CodeOf([&] { s->LoadFromFile(dir.file("missing.dwg")); }), hr::FileIO);
    EXPECT_EQ(CodeOf([&] { s->LoadFromFile(dir.path()); }), hr::FileIO);
    // Nothing that is no regular file is read: a FIFO without a writer is
    // refused at once, not waited on.
    ASSERT_EQ(::mkfifo(dir.file("fifo.dwg").c_str(), 0600), 0);
    EXPECT_EQ(CodeOf([&] { s->LoadFromFile(dir.file("fifo.dwg")); }), hr::FileIO);
    EXPECT_EQ(CodeOf([&] { s->LoadFromFile("/dev/zero"); }), hr::FileIO);
    EXPECT_EQ(CodeOf([&] { s->Write(Variant::Str("text")); }), hr::InvalidArgument);
    EXPECT_EQ(CodeOf([&] { s->Write(Variant::Null()); }), hr::InvalidArgument);
    EXPECT_EQ(CodeOf([&] { s->Read(-2); }), hr::InvalidArgument);
    EXPECT_EQ(s->Size(), 0);
    s->Close();
    EXPECT_FALSE(fs::exists(dir.file("a")));
}

TEST(Stream, FiftyMegabytesRoundTripInMemory) {
    zt::TempDir dir("adodb-stream");
    const size_t n = 50u << 20;
    Bytes big = adodb_test::Pattern(n, 9);
    const uint8_t* buffer = big.data();
    auto s = OpenStream();
    s->Write(Variant::Blob(std::move(big)));  // taken over, not copied
    EXPECT_EQ(s->Size(), static_cast<long>(n));
    s->SaveToFile(dir.file("big.bin"), adSaveCreateOverWrite);
    EXPECT_EQ(fs::file_size(dir.file("big.bin")), n);

    auto back = OpenStream();
    back->LoadFromFile(dir.file("big.bin"));
    Variant all = back->Read(adReadAll);
    ASSERT_EQ(all.AsBytes().size(), n);
    Bytes expect = adodb_test::Pattern(n, 9);
    EXPECT_TRUE(all.AsBytes() == expect);
    (void)buffer;
}

// Files written while a batch is open reach the disk at the batch's Sync:
// a batch opened inside another joins it, and a file the batch can no longer
// sync makes Sync say so, so that a caller never reports a write as lasting
// that is not (files outside a root's file system are synced one by one;
// those on it by one syncfs, which fails only on a write error of the disk).
// A batch that names at Sync: until then a file waits whole under its hidden
// name, so nothing under its name can be a file whose content is not on the
// disk; an old file keeps its old content meanwhile.
TEST(SyncBatch, NamingAtSyncShowsTheFilesOnlyOnceTheyAreOnTheDisk) {
    zt::TempDir dir("adodb-batch-naming");
    fs::create_directories(dir.file("a/b"));
    auto s = OpenStream();
    s->Write(Variant::Blob(Bytes{1, 2, 3}));
    auto old = OpenStream();
    old->Write(Variant::Blob(Bytes{9}));
    old->SaveToFile(dir.file("a/old.dwg"), adSaveCreateOverWrite);
    {
        SyncBatch batch(dir.path(), SyncBatch::Naming::AtSync);
        s->SaveToFile(dir.file("a/b/new.dwg"), adSaveCreateOverWrite);
        s->SaveToFile(dir.file("a/old.dwg"), adSaveCreateOverWrite);
        s->SaveToFile(dir.file("a/keep.dwg"), adSaveCreateNotExist);
        EXPECT_FALSE(fs::exists(dir.file("a/b/new.dwg")));
        EXPECT_FALSE(fs::exists(dir.file("a/keep.dwg")));
        EXPECT_EQ(fs::file_size(dir.file("a/old.dwg")), 1u);
        // Waiting without a name, or under a hidden one where the file
        // system has no files without names.
        for (const std::string& name : FilesIn(dir.file("a/b"))) EXPECT_EQ(name.front(), '.') << name;
        // Made meanwhile by someone else: a file saved only where none is
        // does not replace it, and the batch says so.
        std::FILE* other = std::fopen(dir.file("a/keep.dwg").c_str(), "w");
        ASSERT_NE(other, nullptr);
        std::fputc('x', other);
        std::fclose(other);
        EXPECT_FALSE(batch.Sync());
        EXPECT_EQ(fs::file_size(dir.file("a/b/new.dwg")), 3u);
        EXPECT_EQ(fs::file_size(dir.file("a/old.dwg")), 3u);
        EXPECT_EQ(fs::file_size(dir.file("a/keep.dwg")), 1u);
        s->SaveToFile(dir.file("a/later.dwg"), adSaveCreateNotExist);
        EXPECT_TRUE(batch.Sync());  // what failed is no longer pending
    }
    // Nothing hidden is left behind.
    EXPECT_EQ(FilesIn(dir.file("a")), (std::vector<std::string>{"b", "keep.dwg", "later.dwg", "old.dwg"}));
    EXPECT_EQ(FilesIn(dir.file("a/b")), (std::vector<std::string>{"new.dwg"}));
}

// Files waiting for their names may hold descriptors: a batch of more files
// than the process may open still writes and names every one, each with its
// own content, and leaves nothing hidden.
TEST(SyncBatch, NamingAtSyncWritesMoreFilesThanTheProcessMayOpen) {
    zt::TempDir dir("adodb-batch-many");
    rlimit was {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
    rlimit low = was;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    constexpr int kFiles = 200;
    bool synced = false;
    {
        SyncBatch batch(dir.path(), SyncBatch::Naming::AtSync);
        for (int i = 0; i < kFiles; ++i) {
            auto s = OpenStream();
            s->Write(Variant::Blob(Bytes(static_cast<size_t>(i + 1), static_cast<uint8_t>(i))));
            s->SaveToFile(dir.file("f" + std::to_string(i) + ".dwg"), adSaveCreateOverWrite);
        }
        synced = batch.Sync();
    }
    ::setrlimit(RLIMIT_NOFILE, &was);
    EXPECT_TRUE(synced);
    const std::vector<std::string> names = FilesIn(dir.path());
    ASSERT_EQ(names.size(), size_t(kFiles));
    for (int i = 0; i < kFiles; ++i) {
        const std::string f = dir.file("f" + std::to_string(i) + ".dwg");
        EXPECT_EQ(fs::file_size(f), size_t(i + 1)) << f;
    }
}

TEST(SyncBatch, FilesOfNestedBatchesAreSyncedByTheOuterOne) {
    zt::TempDir dir("adodb-batch");
    fs::create_directories(dir.file("a/b"));
    auto s = OpenStream();
    s->Write(Variant::Blob(Bytes{1, 2, 3}));
    {
        SyncBatch outer(dir.path());
        s->SaveToFile(dir.file("a/b/one.dwg"), adSaveCreateOverWrite);
        {
            SyncBatch inner(dir.file("a"));
            s->SaveToFile(dir.file("a/two.dwg"), adSaveCreateOverWrite);
            EXPECT_EQ(SyncBatch::Current(), &outer);
            EXPECT_TRUE(inner.Sync());  // the outer one syncs all
        }
        EXPECT_EQ(FilesIn(dir.file("a/b")), (std::vector<std::string>{"one.dwg"}));
        EXPECT_TRUE(outer.Sync());
    }
    {
        SyncBatch loose;  // no root: each file on its own
        s->SaveToFile(dir.file("a/two.dwg"), adSaveCreateOverWrite);
        fs::remove(dir.file("a/two.dwg"));
        EXPECT_FALSE(loose.Sync());
        s->SaveToFile(dir.file("a/three.dwg"), adSaveCreateOverWrite);
        EXPECT_TRUE(loose.Sync());  // what failed is no longer pending
    }
    EXPECT_EQ(SyncBatch::Current(), nullptr);
    // Without a batch every file is synced on its own, as before.
    s->SaveToFile(dir.file("a/four.dwg"), adSaveCreateOverWrite);
    EXPECT_EQ(fs::file_size(dir.file("a/four.dwg")), 3u);
}
