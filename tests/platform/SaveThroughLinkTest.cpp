// A file kept elsewhere and linked into the working folder: a save writes the
// file the link names, and the link stays where the user put it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PathResolver.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::string Entries(const std::string& hostFolder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(hostFolder)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string listed;
    for (const std::string& name : names) listed += name + " ";
    return listed;
}

// A save's temporary file is its target's name followed by ".tmp".
bool HoldsTemporaryFile(const std::string& hostFolder, const std::string& target) {
    for (const auto& e : fs::directory_iterator(hostFolder)) {
        if (e.path().filename().string().starts_with(target + ".tmp")) return true;
    }
    return false;
}

std::string Read(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& hostPath, const std::string& bytes) {
    fs::create_directories(fs::path(hostPath).parent_path());
    std::ofstream(hostPath, std::ios::binary) << bytes;
}

struct Link {
    std::string at;  // in the working folder
    std::string to;  // as the link holds it
};

}  // namespace

TEST(SaveThroughLink, ASaveWritesTheFileTheLinkNamesAndKeepsTheLink) {
    TempFolder outside;  // the user's own folder, away from the working folder
    const std::string store = outside.HostPath("store");
    const struct {
        const char* what;
        const char* name;
        std::vector<Link> links;
        std::string receiver;  // host path of the file that must get the bytes
        bool existed;
    } cases[] = {
        {"an absolute link, named in another letter case",
         "DATA\\DATABASE.TDB",
         {{"data/Database.tdb", store + "/Database.tdb"}},
         store + "/Database.tdb",
         true},
        {"a relative link, relative to its own folder",
         "scn\\demo\\demo.glo",
         {{"scn/demo/demo.glo", "../../attributes/demo.glo"}},
         "attributes/demo.glo",
         true},
        {"a chain of links, each relative to its own folder",
         "config.cfg",
         {{"config.cfg", "settings/current.cfg"}, {"settings/current.cfg", "mine.cfg"}},
         "settings/mine.cfg",
         true},
        // As an editor does: the file the link names is made.
        {"a link to a file not yet made, in a folder that is there",
         "data\\log.llf",
         {{"data/log.llf", store + "/log.llf"}},
         store + "/log.llf",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        fs::create_directories(store);
        const std::string receiver =
            c.receiver.front() == '/' ? c.receiver : folder.HostPath(c.receiver);
        if (c.existed) Write(receiver, "old");
        for (const Link& link : c.links) {
            fs::create_directories(fs::path(folder.HostPath(link.at)).parent_path());
            fs::create_symlink(link.to, folder.HostPath(link.at));
        }

        std::string reason;
        EXPECT_TRUE(tnfs::WriteWholeFile(c.name, "new", reason)) << reason;
        EXPECT_EQ(Read(receiver), "new");
        for (const Link& link : c.links) {
            const fs::path at = folder.HostPath(link.at);
            if (!fs::is_symlink(at)) {
                ADD_FAILURE() << link.at << " is no longer a link";
                continue;
            }
            EXPECT_EQ(fs::read_symlink(at).string(), link.to);
            EXPECT_FALSE(HoldsTemporaryFile(at.parent_path(), at.filename()));
        }
        const fs::path received = receiver;
        EXPECT_FALSE(HoldsTemporaryFile(received.parent_path(), received.filename()));
        fs::remove_all(store);
    }
}

// Through a link a save keeps every rule of a save of the file itself (mode
// and owner kept, a read-only file spared) and refuses what it refuses, with
// the system's reason.
TEST(SaveThroughLink, ASaveThroughALinkKeepsTheRulesOfASave) {
    TempFolder outside;
    const std::string store = outside.HostPath("store");
    const struct {
        const char* what;
        std::string to;  // what data/Database.tdb links to
        mode_t mode;     // of the file linked to, when it is one
        const char* reason;
    } cases[] = {
        {"a file of mode 0640", store + "/Database.tdb", 0640, ""},
        {"a read-only file", store + "/Database.tdb", 0444, "Permission denied"},
        {"a link loop", "Database.tdb", 0, "Too many levels of symbolic links"},
        {"a folder", store, 0, "a folder of that name is in the way"},
        {"a named pipe", store + "/pipe", 0, "not a regular file (a named pipe)"},
        {"a device", "/dev/null", 0, "not a regular file (a character device)"},
        {"a file in a folder that is not there", store + "/none/Database.tdb", 0,
         "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        fs::create_directories(store);
        ASSERT_EQ(::mkfifo((store + "/pipe").c_str(), 0644), 0);
        const std::string file = store + "/Database.tdb";
        if (c.mode != 0) {
            Write(file, "old");
            ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
            if (::geteuid() == 0) {
                ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
            }
        }
        fs::create_directories(folder.HostPath("data"));
        fs::create_symlink(c.to, folder.HostPath("data/Database.tdb"));

        bool saved = false;
        std::string reason;
        {
            tnfs::AtomicWriter writer("data\\Database.tdb");
            // While the bytes are written, a temporary file lies beside the
            // file the link names when that is a file, and nowhere else.
            EXPECT_EQ(HoldsTemporaryFile(store, "Database.tdb"), c.mode != 0);
            EXPECT_FALSE(HoldsTemporaryFile(store, "pipe"));
            EXPECT_FALSE(HoldsTemporaryFile("/dev", "null"));
            EXPECT_EQ(Entries(folder.HostPath("data")), "Database.tdb ");
            saved = writer.Write("new") && writer.Commit();
            reason = writer.FailureReason();
        }
        EXPECT_EQ(saved, std::string(c.reason).empty());
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(fs::is_symlink(folder.HostPath("data/Database.tdb")));
        EXPECT_EQ(Entries(folder.HostPath("data")), "Database.tdb ");
        EXPECT_EQ(Entries(store), c.mode != 0 ? "Database.tdb pipe " : "pipe ");
        if (c.mode != 0) {
            struct stat info {};
            ASSERT_EQ(::stat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, c.mode);
            if (::geteuid() == 0) {
                EXPECT_EQ(info.st_uid, 65534u);
                EXPECT_EQ(info.st_gid, 65534u);
            }
            ::chmod(file.c_str(), 0644);
            EXPECT_EQ(Read(file), saved ? "new" : "old");
        }
        fs::remove_all(store);
    }
}
