// Names that climb out of the working folder are refused for every kind of
// access, proven on a file that does exist next to the working folder: a
// refusal must not look like "not found" by accident.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PathResolver.h"
#include "TempFolder.h"

namespace {

class PathEscapeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // <outer>/secret.txt lies beside the working folder <outer>/work.
        outer_.WriteHostFile("secret.txt", "keep");
        outer_.WriteHostFile("work/data/inside.txt", "inside");
        tnfs::SetWorkingFolder(outer_.HostPath("work"));
        before_ = Stamp();
    }

    struct FileStamp {
        std::string bytes;
        timespec modified{};
        std::vector<std::string> outerEntries;
    };
    FileStamp Stamp() const {
        FileStamp s;
        s.bytes = outer_.ReadHostFile("secret.txt");
        struct stat st {};
        ::stat(outer_.HostPath("secret.txt").c_str(), &st);
        s.modified = st.st_mtim;
        for (const auto& e : std::filesystem::directory_iterator(outer_.Path())) {
            s.outerEntries.push_back(e.path().filename().string());
        }
        std::sort(s.outerEntries.begin(), s.outerEntries.end());
        return s;
    }
    void ExpectOutsideUntouched(const std::string& name) const {
        const FileStamp now = Stamp();
        EXPECT_EQ(now.bytes, "keep") << name;
        EXPECT_EQ(now.modified.tv_sec, before_.modified.tv_sec) << name;
        EXPECT_EQ(now.modified.tv_nsec, before_.modified.tv_nsec) << name;
        EXPECT_EQ(now.outerEntries, (std::vector<std::string>{"secret.txt", "work"})) << name;
        EXPECT_EQ(outer_.ReadHostFile("work/data/inside.txt"), "inside") << name;
    }
    // A resolved path, if any, must lie below the working folder.
    void ExpectInside(const std::optional<std::string>& path, const std::string& name) const {
        if (!path) return;
        const std::string root = outer_.HostPath("work") + "/";
        EXPECT_EQ(path->compare(0, root.size(), root), 0) << name << " -> " << *path;
    }

    TempFolder outer_;
    FileStamp before_;
};

// Every way of naming <outer>/secret.txt from inside the working folder.
const std::vector<std::string>& ClimbingNames() {
    static const std::vector<std::string> names = {
        "..\\secret.txt",        "../secret.txt",     "\\..\\secret.txt",
        "..\\SECRET.TXT",        ".\\..\\secret.txt", "data\\..\\..\\secret.txt",
        "data/../../secret.txt", "..\\\\secret.txt",  "data\\.\\..\\..\\secret.txt",
        "..\\secret.txt. ",
    };
    return names;
}

TEST_F(PathEscapeTest, ClimbingNamesResolveToNothing) {
    for (const std::string& name : ClimbingNames()) {
        EXPECT_FALSE(tnfs::Resolve(name, tnfs::Access::Read)) << name;
        EXPECT_FALSE(tnfs::Resolve(name, tnfs::Access::Write)) << name;
        EXPECT_FALSE(tnfs::Exists(name)) << name;
    }
    // The folder above is not a folder of the system either.
    EXPECT_FALSE(tnfs::IsFolder(".."));
    EXPECT_FALSE(tnfs::IsFolder("data\\..\\.."));
    EXPECT_TRUE(tnfs::ListFolder("..").empty());
    EXPECT_TRUE(tnfs::ListFolder("\\..\\").empty());
}

TEST_F(PathEscapeTest, TheFileOutsideIsNeitherReadNorWritten) {
    for (const std::string& name : ClimbingNames()) {
        SCOPED_TRACE(name);
        for (const char* mode : {"rb", "r", "rb+", "r+b"}) {
            FILE* f = tnfs::Open(name, mode);
            EXPECT_EQ(f, nullptr) << mode;
            if (f) std::fclose(f);
        }
        EXPECT_FALSE(tnfs::OpenIn(name).is_open());
        EXPECT_FALSE(tnfs::ReadWholeFile(name, 1 << 20));

        for (const char* mode : {"wb", "ab", "w+b", "a+b", "w"}) {
            FILE* f = tnfs::Open(name, mode);
            EXPECT_EQ(f, nullptr) << mode;
            if (f) std::fclose(f);
        }
        {
            std::ofstream out = tnfs::OpenOut(name);
            EXPECT_FALSE(out.is_open());
        }
        {
            std::ofstream out = tnfs::OpenOut(name, std::ios::binary | std::ios::app);
            EXPECT_FALSE(out.is_open());
        }
        EXPECT_FALSE(tnfs::WriteWholeFile(name, "changed"));
        {
            tnfs::AtomicWriter writer(name);
            EXPECT_EQ(writer.File(), nullptr);
            writer.Write("changed");
            EXPECT_FALSE(writer.Commit());
        }
        EXPECT_EQ(tnfs::Remove(name), 0);
        EXPECT_FALSE(tnfs::Rename(name, "data\\taken.txt"));
        EXPECT_FALSE(tnfs::Rename("data\\inside.txt", name));
        ExpectOutsideUntouched(name);
    }
    EXPECT_FALSE(outer_.HostExists("work/data/taken.txt"));
}

TEST_F(PathEscapeTest, NoFolderIsMadeOutside) {
    EXPECT_FALSE(tnfs::MakeFolder("..\\made"));
    EXPECT_FALSE(tnfs::MakeFolder("data\\..\\..\\made"));
    ExpectOutsideUntouched("made");
}

// A host path given as a system name means a place below the working folder:
// the leading separator is the working folder, not the file system's root.
TEST_F(PathEscapeTest, HostPathsStayBelowTheWorkingFolder) {
    const std::string host = outer_.HostPath("secret.txt");
    for (const std::string& name : {host, "\\" + host.substr(1)}) {
        SCOPED_TRACE(name);
        ExpectInside(tnfs::Resolve(name, tnfs::Access::Read), name);
        ExpectInside(tnfs::Resolve(name, tnfs::Access::Write), name);
        EXPECT_FALSE(tnfs::ReadWholeFile(name, 1 << 20));
        FILE* f = tnfs::Open(name, "wb");
        EXPECT_EQ(f, nullptr);
        if (f) std::fclose(f);
        EXPECT_FALSE(tnfs::WriteWholeFile(name, "changed"));
        EXPECT_EQ(tnfs::Remove(name), 0);
        ExpectOutsideUntouched(name);
    }
}

// Inside names still work in the same set-up, so the refusals above are not
// a working folder that refuses everything.
TEST_F(PathEscapeTest, NamesThatStayInsideStillWork) {
    EXPECT_EQ(tnfs::ReadWholeFile("data\\..\\data\\inside.txt", 100), "inside");
    EXPECT_TRUE(tnfs::WriteWholeFile("data\\..\\written.txt", "w"));
    EXPECT_EQ(outer_.ReadHostFile("work/written.txt"), "w");
    ExpectOutsideUntouched("inside");
}

}  // namespace
