/*
 * Checks how DOS paths, drive letters and wildcards map onto host directories, and how host paths
 * map back. For each fixture test a fresh directory tree is built on disk, then the one shared
 * DosFs instance is configured with a drive table and a working directory. That instance outlives
 * a test, so the configure() call in SetUp is what gives each test its known starting drive and
 * directories. Tests that change directory or drive build on their own earlier steps, so the order
 * of their lines matters. The wildcard cases at the end need neither the tree nor the instance.
 */
#include "platform/dosfs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/env_guard.h"

namespace fs = std::filesystem;
using platform::DosFs;

namespace {

// A tree for drive C:, a second tree for D:, and the working directory in
// C:\Work\Sub:
//   C: Start.Edt  a.txt  A.TXT  Work/Sub/note.txt  Work/Readme  Dir.X/
//   D: data/VALUES.DAT
class DosFsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/dosfs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base = tmpl;
        c = base + "/c";
        d = base + "/d";
        fs::create_directories(c + "/Work/Sub");
        fs::create_directories(c + "/Dir.X");
        fs::create_directories(d + "/data");
        // /a.txt and /A.TXT differ only in case, so the tree needs a temporary directory on a
        // case-sensitive file system; elsewhere the two collapse into one file.
        for (const char* f : {"/Start.Edt", "/a.txt", "/A.TXT", "/Work/Sub/note.txt", "/Work/Readme"})
            touch(c + f);
        touch(d + "/data/VALUES.DAT");
        // Two good entries, one with a lower-case letter, are mixed with three that must be passed
        // over without harming the others: one without an equals sign, one whose drive is a digit,
        // one with a relative root.
        drives = "c=" + c + ";D=" + d + ";bad;7=/x;E=relative";
        dfs().configure(drives.c_str(), c + "/Work/Sub");
    }
    void TearDown() override { fs::remove_all(base); }

    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // when this returns.
    static void touch(const std::string& p) { std::ofstream(p) << "x"; }
    static DosFs& dfs() { return DosFs::instance(); }

    std::string base, c, d, drives;
};

TEST_F(DosFsTest, DrivesAndCurrentDirectories) {
    EXPECT_EQ(dfs().current_drive(), 'C');
    EXPECT_EQ(dfs().current_dir('C'), "\\Work\\Sub");
    // The working directory lies outside D:, so that drive starts at its root. The letter is
    // accepted in either case.
    EXPECT_EQ(dfs().current_dir('d'), "\\");
    EXPECT_TRUE(dfs().drive_mapped('d'));
    EXPECT_FALSE(dfs().drive_mapped('E'));  // a relative root is no drive
    EXPECT_FALSE(dfs().drive_mapped('7'));
    EXPECT_FALSE(dfs().set_current_drive('Q'));
    EXPECT_EQ(dfs().current_drive(), 'C');
}

TEST_F(DosFsTest, HostPathResolution) {
    // Made after configure() has run, so the lookup must find files that appeared later.
    touch(c + "/Ends.");  // a host name that ends with a dot
    struct Case {
        const char* dos;
        std::optional<std::string> host;  // relative to base, nullopt: no path
    };
    // Names are followed one step at a time from the drive's current directory or root. For
    // C:\WORK\.\SUB\..\..\start.edt that gives Work, Work, Work/Sub, Work, the root, then
    // Start.Edt. Only the last name may be missing; it then keeps the spelling given, while
    // existing names take the host's spelling.
    const Case cases[] = {
        {"note.txt", "/c/Work/Sub/note.txt"},
        {"NOTE.TXT", "/c/Work/Sub/note.txt"},
        {"c:note.txt", "/c/Work/Sub/note.txt"},
        {"..\\README", "/c/Work/Readme"},
        {"../readme", "/c/Work/Readme"},
        {"\\START.EDT", "/c/Start.Edt"},
        {"C:\\WORK\\.\\SUB\\..\\..\\start.edt", "/c/Start.Edt"},
        {"C:\\..\\..\\Start.Edt", "/c/Start.Edt"},      // never above the root
        {"C:\\a.txt", "/c/a.txt"},                       // exact match wins
        {"C:\\A.TXT", "/c/A.TXT"},
        {"C:\\New File.Txt", "/c/New File.Txt"},         // created as written
        {"C:\\work\\sub\\NewOne", "/c/Work/Sub/NewOne"},
        {"C:\\dir.x\\", "/c/Dir.X"},
        {"C:\\", "/c"},
        {"C:", "/c/Work/Sub"},
        {"D:data\\values.dat", "/d/data/VALUES.DAT"},
        {"d:\\DATA\\x\\y", std::nullopt},                // missing directory on the way
        {"C:\\Start.Edt\\x", std::nullopt},              // a file is no directory
        {"E:\\x", std::nullopt},                         // unmapped
        {"Z:x", std::nullopt},
        // A final dot is no part of the name, as on DOS: NAME. is NAME
        // without an extension, on the way as at the end.
        {"..\\readme.", "/c/Work/Readme"},
        {"\\work.\\sub..\\note.txt", "/c/Work/Sub/note.txt"},
        {"C:\\NewName.", "/c/NewName"},                // created without it
        {"C:\\Ends.", "/c/Ends."},                     // a host name with it wins
        {"C:\\ends.", "/c/Ends."},
        {"C:\\dir.x.\\", "/c/Dir.X"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.dos);
        auto h = dfs().host_path(k.dos);
        if (!k.host) {
            // The streamed *h is evaluated only when the expectation fails, which is just when h
            // holds a value.
            EXPECT_FALSE(h.has_value()) << *h;
        } else {
            ASSERT_TRUE(h.has_value());
            EXPECT_EQ(*h, base + *k.host);
        }
    }
}

TEST_F(DosFsTest, NullDevice) {
    // The device name counts in the last part of the path, whatever the case, extension or
    // directory. Even Z:\NUL resolves, although Z: is not mapped and Z:x has no host path.
    for (const char* n : {"NUL", "nul", "NUL.TXT", "C:\\X\\NUL", "nul:", "D:nul.dat", "Z:\\NUL"}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(DosFs::is_null_device(n));
        EXPECT_EQ(dfs().host_path(n), "/dev/null");
    }
    for (const char* n : {"NULL", "ANUL", "NUL\\X", ""}) EXPECT_FALSE(DosFs::is_null_device(n)) << n;
}

TEST_F(DosFsTest, ChangeDirectoryPerDrive) {
    EXPECT_TRUE(dfs().change_dir("D:DATA"));
    EXPECT_EQ(dfs().current_dir('D'), "\\data");  // host case
    EXPECT_EQ(dfs().current_drive(), 'C');        // CD D:X leaves the drive
    EXPECT_EQ(dfs().host_path("D:values.dat"), d + "/data/VALUES.DAT");

    // Without a drive letter the change applies to C:, still current. From \Work\Sub one step
    // gives \Work, and three more steps stop at the root.
    EXPECT_TRUE(dfs().change_dir(".."));
    EXPECT_EQ(dfs().current_dir('C'), "\\Work");
    EXPECT_TRUE(dfs().change_dir("..\\..\\.."));
    EXPECT_EQ(dfs().current_dir('C'), "\\");
    // Refused in turn for a missing directory, a plain file and an unmapped drive; the directory
    // checked afterwards must be the one from before.
    EXPECT_FALSE(dfs().change_dir("nowhere"));
    EXPECT_FALSE(dfs().change_dir("start.edt"));
    EXPECT_FALSE(dfs().change_dir("E:\\"));
    EXPECT_EQ(dfs().current_dir('C'), "\\");

    // With D: current, a bare name is looked up in \data, the directory set for D: at the start of
    // this test.
    ASSERT_TRUE(dfs().set_current_drive('d'));
    EXPECT_EQ(dfs().host_path("VALUES.DAT"), d + "/data/VALUES.DAT");
    EXPECT_EQ(dfs().host_path("\\"), d);
}

TEST_F(DosFsTest, DosPathOfHostPaths) {
    EXPECT_EQ(dfs().dos_path(c + "/Work/Sub/note.txt"), "C:\\Work\\Sub\\note.txt");
    EXPECT_EQ(dfs().dos_path(c + "/Work/"), "C:\\Work\\");
    EXPECT_EQ(dfs().dos_path(c), "C:\\");
    EXPECT_EQ(dfs().dos_path(d + "/data"), "D:\\data");
    EXPECT_EQ(dfs().dos_path(base), std::nullopt);
    EXPECT_EQ(dfs().dos_path(c + "x"), std::nullopt);  // a sibling with the root as prefix
    EXPECT_EQ(dfs().dos_path("relative"), std::nullopt);

    // Round trip: the DOS form of a resolved path resolves to it again.
    for (const char* p : {"note.txt", "D:\\data\\values.dat", "\\Dir.X"}) {
        // For example, note.txt becomes c/Work/Sub/note.txt below base, then C:\Work\Sub\note.txt,
        // and from there the same host path again.
        auto h = dfs().host_path(p);
        ASSERT_TRUE(h);
        auto back = dfs().dos_path(*h);
        ASSERT_TRUE(back);
        EXPECT_EQ(dfs().host_path(*back), h) << p;
    }
}

TEST_F(DosFsTest, NestedRootsAndTheDefaultTable) {
    // The longest root wins, for the working directory and for dos_path.
    const std::string t = "C=" + c + ";W=" + c + "/Work";
    // Replaces the table from SetUp. The working directory lies below both roots, so W: takes it
    // as \Sub and C: is left at its own root.
    dfs().configure(t.c_str(), c + "/Work/Sub");
    EXPECT_EQ(dfs().current_drive(), 'W');
    EXPECT_EQ(dfs().current_dir('W'), "\\Sub");
    EXPECT_EQ(dfs().current_dir('C'), "\\");
    EXPECT_EQ(dfs().dos_path(c + "/Work/Readme"), "W:\\Readme");

    // A working directory outside every drive: the first drive, at its root.
    dfs().configure(t.c_str(), base);
    EXPECT_EQ(dfs().current_drive(), 'C');
    EXPECT_EQ(dfs().current_dir('C'), "\\");

    // A null table gives a single drive C: rooted at the host's /, so D: from the earlier setup
    // must be gone.
    dfs().configure(nullptr, c + "/Work");
    EXPECT_EQ(dfs().current_drive(), 'C');
    EXPECT_EQ(dfs().dos_path("/"), "C:\\");
    EXPECT_EQ(dfs().dos_path("/home/x/"), "C:\\home\\x\\");
    EXPECT_EQ(dfs().host_path("readme"), c + "/Work/Readme");
    EXPECT_FALSE(dfs().drive_mapped('D'));
}

// A file name as a Unix user writes it: the words that are host paths,
// and the DOS path of each on the drive whose directory holds it.
TEST_F(DosFsTest, HostWordsReachTheirFilesThroughTheDriveTable) {
    // The expected value is computed in the loop: / alone is the one word here that is not a host
    // path, since it is also the DOS root.
    for (const char* w : {"/x", "/", "./", "../x", "~/", "~/a.txt", "//x"})
        EXPECT_EQ(platform::is_host_word(w), std::string(w) != "/") << w;
    for (const char* w : {"", ".", "..", "~", "~x", ".\\X", "..\\X", "X/y", "C:/x", "-/x", ".x/"})
        EXPECT_FALSE(platform::is_host_word(w)) << w;

    const dmtest::EnvGuard env{"HOME"};
    // HOME is placed inside the tree of C:, so ~/Sub/ has a DOS path to compare with.
    setenv("HOME", (c + "/Work").c_str(), 1);
    struct Case {
        std::string word;
        platform::HostWord::Kind kind;
        std::string host, dos;
    };
    // The row with five steps up starts in /tmp/dosfs-XXXXXX/c/Work/Sub, which is five directories
    // deep, so it lands on / and the doubled slash folds into /x.
    const Case cases[] = {
        {"./note.txt", platform::HostWord::Dos, c + "/Work/Sub/note.txt", "C:\\Work\\Sub\\note.txt"},
        {"../Readme", platform::HostWord::Dos, c + "/Work/Readme", "C:\\Work\\Readme"},
        {"../../../../..//x", platform::HostWord::Dos, "/x", ""},  // above every root: no drive
        {"~/Sub/", platform::HostWord::Dos, c + "/Work/Sub/", "C:\\Work\\Sub\\"},
        {"./", platform::HostWord::Dos, c + "/Work/Sub/", "C:\\Work\\Sub\\"},
        {d + "/data/./x/../VALUES.DAT", platform::HostWord::Dos, d + "/data/VALUES.DAT",
         "D:\\data\\VALUES.DAT"},
        {c + "/a.txt", platform::HostWord::Dos, c + "/a.txt", "C:\\a.txt"},
        {"/etc/services", platform::HostWord::NoDrive, "/etc/services", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.word);
        const platform::HostWord w = dfs().host_word(k.word);
        EXPECT_EQ(w.host, k.host);
        // An empty dos column means NoDrive is expected, whatever the kind column of that row
        // says.
        EXPECT_EQ(w.kind, k.dos.empty() ? platform::HostWord::NoDrive : k.kind);
        EXPECT_EQ(w.dos, k.dos);
        if (!k.dos.empty()) {
            // Trailing slashes are cut before comparing, because host_path returns a directory
            // without one: .../Work/Sub/ is compared as .../Work/Sub.
            const std::string dir = k.host.substr(0, k.host.find_last_not_of('/') + 1);
            EXPECT_EQ(dfs().host_path(w.dos), dir);
        }
    }
    EXPECT_EQ(platform::host_word_refusal(dfs().host_word("/etc/services")),
              "No drive holds /etc/services! (DALMO_DRIVES)");
    // The limit of 30 covers the dots too: three dots and the last 27 characters of the
    // 47-character path.
    EXPECT_EQ(platform::host_word_refusal(dfs().host_word("/a/long/way/to/a/file/that/lies/on/no/drive.txt"), 30),
              "No drive holds ...e/that/lies/on/no/drive.txt! (DALMO_DRIVES)");
    unsetenv("HOME");
    EXPECT_EQ(dfs().host_word("~/x").kind, platform::HostWord::NoHome);
    EXPECT_EQ(platform::host_word_refusal(dfs().host_word("~/x")), "~/ names no directory: HOME is not set!");
    EXPECT_EQ(dfs().host_word("./x").kind, platform::HostWord::Dos);  // HOME is for ~/ alone
}

TEST_F(DosFsTest, OpenExistsAndDirectories) {
    std::FILE* f = dfs().open("C:\\NEW.TXT", "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::exists(c + "/NEW.TXT"));
    EXPECT_TRUE(dfs().exists("\\new.txt"));
    EXPECT_TRUE(dfs().is_directory("\\work"));
    EXPECT_FALSE(dfs().is_directory("\\start.edt"));
    EXPECT_FALSE(dfs().exists("\\nothing"));
    // Cleared first so that ENOENT below can only come from this open() and not from an earlier
    // call.
    errno = 0;
    EXPECT_EQ(dfs().open("E:\\X", "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(DosFsTest, ListsSortedWithoutDirectoriesUnlessAsked) {
    using V = std::vector<std::string>;
    // The order ignores case, with A.TXT ahead of a.txt where only case differs. Plain byte order
    // would put a.txt after Start.Edt.
    EXPECT_EQ(dfs().list("C:\\", "*.*"), (V{"A.TXT", "a.txt", "Start.Edt"}));
    EXPECT_EQ(dfs().list("C:\\", "*.*", true), (V{"A.TXT", "a.txt", "Dir.X", "Start.Edt", "Work"}));
    EXPECT_EQ(dfs().list("C:\\", "*.edt"), (V{"Start.Edt"}));
    EXPECT_EQ(dfs().list("..", "*"), (V{"Readme"}));
    // An empty directory argument means the current directory, here \Work\Sub.
    EXPECT_EQ(dfs().list("", "N*"), (V{"note.txt"}));
    EXPECT_TRUE(dfs().list("E:\\", "*.*").empty());
    EXPECT_TRUE(dfs().list("C:\\nowhere", "*.*").empty());
}

TEST(WildcardMatch, DosRules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A ? may match nothing at the end of the name or just before its dot, so A?.* takes A and
    // FILE?.TXT takes FILE.TXT, but it never stands for the dot itself. A pattern ending in a dot
    // takes only names without an extension, while .* also accepts a name that has none.
    const Case cases[] = {
        {"*.*", "README", true},     {"*.*", "a.b.c", true},      {"*", "x.y", true},
        {"*.EDT", "start.edt", true}, {"*.EDT", "start.edt.bak", false},
        {"*.EDT", "START", false},   {"A?.*", "ab.txt", true},    {"A?.*", "A", true},
        {"A?.*", "abc.txt", false},  {"FILE?.TXT", "FILE.TXT", true},
        {"FILE?.TXT", "FILE1.TXT", true}, {"?", ".", false},      {"*.", "NOEXT", true},
        {"*.", "has.ext", false},    {"X.*", "X", true},          {"X.*", "XY", false},
        {"abc", "ABC", true},        {"abc", "abcd", false},      {"", "", true},
        {"*A*B*C*D*E*F*G*", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(DosFs::wildcard_match(k.pattern, k.name), k.match) << k.pattern << " " << k.name;
}

}  // namespace
