// Edit files: path composition, the loader with damaged files, and the
// writer's layout read back byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include <fstream>
#include <random>
#include <vector>

#include "editor/activate/edit_file.h"
#include "editor/base/edit_field.h"
#include "editor/base/state.h"
#include "modules/sdk/edit_file_writer.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/shadow_pool.h"
#include "support/headless_editor.h"
#include "support/shadow_pool_check.h"

namespace {

TEST(EditFilePaths, CompositionAndDefaultExtension) {
    dmtest::HeadlessEditor ed;
    dm::copy_text(dm::shm->esysd, "C:\\SYS\\");
    // Only a dot in the last name of the path is an extension: directories
    // with dots are common on Unix, and "..\\" is a step, not a name.
    struct Case { const char* edisk; const char* name; const char* path; } cases[] = {
        {"C:\\DATA\\", "REPORT", "C:\\DATA\\REPORT.EDT"},
        {"C:\\DATA\\", "REPORT.TXT", "C:\\DATA\\REPORT.TXT"},
        {"C:\\DATA\\", "D:X", "D:X.EDT"},
        {"C:\\DATA\\", ".\\X.EDT", "C:\\SYS\\X.EDT"},
        {"C:\\DATA\\", "C:.\\A", "C:.\\A.EDT"},
        {"C:\\MY.DIR\\", "X", "C:\\MY.DIR\\X.EDT"},
        {"C:\\HOME\\ANN\\.LOCAL\\D\\", "NOTES", "C:\\HOME\\ANN\\.LOCAL\\D\\NOTES.EDT"},
        {"C:\\TMP\\X.Y\\", "PLAN.V2", "C:\\TMP\\X.Y\\PLAN.V2"},
        {"C:\\DATA\\", "D:\\A\\..\\PLAN", "D:\\A\\..\\PLAN.EDT"},
        {"C:\\DATA\\", "D:..\\PLAN", "D:..\\PLAN.EDT"},
        {"C:\\DATA\\", "D:X.Y/PLAN", "D:X.Y/PLAN.EDT"},
        {"C:\\DATA\\", "D:\\.PROFILE", "D:\\.PROFILE"},  // a name with its own dot
    };
    for (auto& c : cases) {
        // The composition depends on edisk, so each case sets it first. The extension comes last
        // because it judges the finished path: C:\MY.DIR\X has a dot in its directory and still
        // gets .EDT.
        dm::copy_text(dm::shm->edisk, c.edisk);
        char p[128];
        dm::compose_data_path(p, sizeof p, c.name);
        dm::default_extension(p, sizeof p, ".EDT");
        EXPECT_STREQ(p, c.path) << c.edisk << " + " << c.name;
    }
}

class EditFileLoad : public testing::Test {
protected:
    // A line takes 41 bytes, the marker in column 0 and 40 text columns. The 30 lines are followed
    // by 6 shadow slots; the window has 23 rows of 72 columns.
    dmtest::HeadlessEditor ed{{41, 30, 6, 23, 72}};

    std::string path(const std::string& name) { return ed.sysdir() + "/" + name; }
    std::string dos(const std::string& name) { return std::string(dm::shm->esysd) + name; }
    // Opening truncates, so a shorter file leaves no tail of an earlier one with the same name.
    // The stream is a temporary and closes at the end of the statement, before the load.
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    // A field of 41 x 30 with two shadow lines, as the writer stores it.
    std::string sample() {
        std::vector<std::uint8_t> f((30 + 6) * 41, 0);
        std::vector<std::uint16_t> idx(31, 0);
        for (int n = 1; n <= 30; ++n) {
            std::string l = "*line " + std::to_string(n);
            l.resize(41, ' ');
            std::memcpy(&f[(n - 1) * 41], l.data(), 41);
        }
        // The shadow slots follow the lines, so slot 1 starts at byte 1230 and slot 2 at 1271. The
        // digit in column 5 tells them apart after loading.
        for (int s : {1, 2}) {
            std::string sh(41, ' ');
            sh[5] = static_cast<char>('0' + s);
            std::memcpy(&f[(30 + s - 1) * 41], sh.data(), 41);
        }
        // An entry holds the row in the field, not the slot number: slot 1 is row 30 + 1 = 31.
        // Zero means that the line has no shadow.
        idx[4] = 31;
        idx[9] = 32;
        std::string err;
        return dalmo_sdk::edit_file_bytes({f.data(), idx.data(), 41, 30, 6}, err);
    }
    // Covers lines and shadow slots, 36 * 41 = 1476 bytes here, but not shadow_index. The size
    // follows the current ed values, so two snapshots compare only while these stay the same.
    std::string field_bytes() {
        return std::string(reinterpret_cast<char*>(dm::field), (dm::shm->ed2 + dm::shm->ed3) * dm::shm->ed1);
    }
};

TEST_F(EditFileLoad, RoundTripByteForByte) {
    write("A.EDT", sample());
    ASSERT_EQ(dm::load_edit_file(dos("A").c_str()), 1);
    EXPECT_EQ(ed.line(4).substr(0, 7), "*line 4");
    ASSERT_NE(dm::shadow_index[4], 0);
    ASSERT_NE(dm::shadow_index[9], 0);
    EXPECT_EQ(dm::line_ptr(dm::shadow_index[9])[5], '2');
    std::string err;
    dalmo_sdk::FieldImage img{dm::field, dm::shadow_index, dm::shm->ed1, dm::shm->ed2, dm::shm->ed3};
    EXPECT_EQ(dalmo_sdk::edit_file_bytes(img, err), sample());
    EXPECT_STREQ(dm::shm->edit_file_name, dos("A.EDT").c_str());
}

TEST_F(EditFileLoad, DamagedFilesNeverCostTheField) {
    const std::string good = sample();
    // Only the first 41-byte record changes, so a refusal comes from the header alone. The header
    // has to fit in that record; the longest one below has 39 characters.
    auto with_header = [&](const std::string& h) {
        std::string s = good;
        std::memset(s.data(), 0, 41);
        std::memcpy(s.data(), h.data(), h.size());
        return s;
    };
    // Header numbers far past any limit: (ed2 + ed3) x ed1 wraps in 64 bits
    // to a small size and ed1 x ed2 to 327,749, so the body would be copied
    // far past the field.
    std::string crafted(327768, '*');
    // 3 * 6148914691236626455 is 2^64 + 327749. The text has 55 characters, more than one 41-byte
    // record, so a longer stretch is cleared for it.
    const std::string crafted_header = "DALMO62ED 3 6148914691236626455 V1 S4611686018427387904";
    std::memset(crafted.data(), 0, 128);
    std::memcpy(crafted.data(), crafted_header.data(), crafted_header.size());
    // 1271 bytes; the cuts below go from one byte to a whole line before this point. In the 16-bit
    // case, 65566 is 65536 + 30, the line count the field already has.
    const std::size_t lines_end = 41 * 31;  // header and 30 lines
    struct Case { const char* what; std::string bytes; int keys; } cases[] = {
        {"wrong first word", with_header("DALMO61ED 41 30 V1 S6"), 1},
        {"lower-case first word", with_header("dalmo62ed 41 30 V1 S6"), 1},
        {"two words", with_header("DALMO62ED 41"), 1},
        {"line too long", with_header("DALMO62ED 300 30 V1 S6"), 1},
        {"field too large", with_header("DALMO62ED 253 300 V1 S6"), 1},
        {"fewer lines than the window", with_header("DALMO62ED 41 10 V1 S6"), 1},
        {"truncated body", good.substr(0, 41 * 20), 1},
        {"last line short by 1 byte", good.substr(0, lines_end - 1), 1},
        {"last line short by 17 bytes", good.substr(0, lines_end - 17), 1},
        {"last line short by ed1 bytes", good.substr(0, lines_end - 41), 1},
        {"empty file", "", 1},
        {"sizes that wrap", crafted, 1},
        {"lines that wrap to 30 in 16 bits", with_header("DALMO62ED 41 65566 V1 S6"), 1},
        {"a line length of 20 digits", with_header("DALMO62ED 99999999999999999999 30 V1 S6"), 1},
        {"negative shadow count", with_header("DALMO62ED 41 30 V1 S-6"), 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ed.set_line(2, "*my own text");
        std::string before = field_bytes();
        write("BAD.EDT", c.bytes);
        for (int k = 0; k < c.keys; ++k) ed.key(' ');
        EXPECT_EQ(dm::load_edit_file(dos("BAD").c_str()), -1);
        EXPECT_EQ(field_bytes(), before);
        EXPECT_EQ(dm::shm->ed1, 41);
    }
}

TEST_F(EditFileLoad, ShadowSectionVariants) {
    const std::string good = sample();
    const std::size_t shadow_start = 41 * 31;  // the "Sha" record
    // Builds one shadow record: the owning line in two bytes, low byte first, then at most 39
    // bytes of shadow text from column 0 on. The zeros left over mark where the text ends.
    auto record = [](int owner, const std::string& text) {
        std::string r(41, '\0');
        r[0] = static_cast<char>(owner & 0xFF);
        r[1] = static_cast<char>(owner >> 8);
        std::memcpy(r.data() + 2, text.data(), std::min<std::size_t>(text.size(), 39));
        return r;
    };
    std::string sha(41, '\0'), end(41, '\0');
    std::memcpy(sha.data(), "Sha", 3);
    std::memcpy(end.data(), "END", 3);
    std::string body = good.substr(0, shadow_start);

    // Ends right after the lines: no shadows, success.
    write("S.EDT", body);
    ASSERT_EQ(dm::load_edit_file(dos("S").c_str()), 1);
    EXPECT_EQ(dm::shadow_index[4], 0);

    // Owners out of range are skipped; a text ending early is filled with blanks.
    write("S.EDT", body + sha + record(0, " 1") + record(31, " 1") + record(7, " 1234") + end);
    ASSERT_EQ(dm::load_edit_file(dos("S").c_str()), 1);
    ASSERT_NE(dm::shadow_index[7], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dm::line_ptr(dm::shadow_index[7])), 41),
              " 1234" + std::string(36, ' '));
    EXPECT_EQ(dm::shm->shadow_max, 6);

    // No "END": the shadows read so far stay.
    write("S.EDT", body + sha + record(3, " 5"));
    ASSERT_EQ(dm::load_edit_file(dos("S").c_str()), 1);
    EXPECT_NE(dm::shadow_index[3], 0);

    // More records than slots: the pool message, then success with 6 shadows.
    std::string many = body + sha;
    // Eight owners compete for six slots. The count below does not ask which lines got one.
    for (int n = 1; n <= 8; ++n) many += record(n, " 3");
    write("S.EDT", many + end);
    ed.key(' ');
    ASSERT_EQ(dm::load_edit_file(dos("S").c_str()), 1);
    int with = 0;
    for (int n = 1; n <= 30; ++n) with += dm::shadow_index[n] != 0;
    EXPECT_EQ(with, 6);
}

// Mutated files (bytes flipped, cut, grown): each load ends in 1 or -1 with
// a field that keeps its invariants; a failed load keeps the old field.
TEST_F(EditFileLoad, MutatedFilesNeverBreakTheField) {
    const std::string good = sample();
    // The fixed seed repeats the same files on every run of one build, so the round number in a
    // failure leads back to its file.
    std::mt19937 rng(20261222);
    for (int round = 0; round < 400; ++round) {
        std::string bytes = good;
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 5) {
                case 0: bytes[rng() % bytes.size()] = static_cast<char>(rng()); break;
                case 1: bytes.resize(rng() % (bytes.size() + 1)); break;
                case 2: bytes.append(rng() % 200, static_cast<char>(rng())); break;
                case 3: {  // a header word changed
                    const char* words[] = {"DALMO62ED 41 30 V1 S6", "DALMO62ED 41 30", "DALMO62ED 253 200 x S9",
                                           "DALMO62ED 2 30 V1 S0", "DALMO62ED 41 65535 V1 S6", "DALMO62ED 41 30 V1 S999"};
                    std::string h = words[rng() % 6];
                    if (bytes.size() < h.size() + 1) bytes.resize(h.size() + 1);
                    std::memcpy(bytes.data(), h.data(), h.size());
                    // The zero ends the new header, so remains of a longer old one are not read as
                    // part of it.
                    bytes[h.size()] = 0;
                    break;
                }
                case 4: {  // header numbers of any length and sign
                    auto number = [&] {
                        std::string n = rng() % 4 == 0 ? "-" : "";
                        for (int d = 1 + static_cast<int>(rng() % 22); d > 0; --d) n += static_cast<char>('0' + rng() % 10);
                        return n;
                    };
                    std::string h = "DALMO62ED " + number() + " " + number() + " V1 S" + number();
                    // The longest header has 85 characters, with three numbers of a sign and 22
                    // digits, so this pads and never cuts.
                    h.resize(128, '\0');
                    if (bytes.size() < h.size()) bytes.resize(h.size());
                    std::memcpy(bytes.data(), h.data(), h.size());
                    break;
                }
            }
            // A cut can leave nothing, and the next edit would then take a remainder by zero.
            if (bytes.empty()) bytes = "x";
        }
        write("M.EDT", bytes);
        // Queued before the load, which may ask more than once. Unused keys are drained at the end
        // of the round, so they do not pile up.
        for (int k = 0; k < 4; ++k) ed.key(' ');  // answers for any messages
        // Taken anew in each round, because a successful load replaces the field and perhaps its
        // sizes, and the next round starts from that result.
        std::string before = field_bytes();
        const std::uint16_t ed1 = dm::shm->ed1;
        const int r = dm::load_edit_file(dos("M").c_str());
        ASSERT_TRUE(r == 1 || r == -1);
        if (r == -1) {
            ASSERT_EQ(dm::shm->ed1, ed1);
            ASSERT_EQ(field_bytes(), before) << "round " << round;
        }
        ASSERT_FALSE(dm::restore_invariants(dm::shm->ed1, dm::shm->ed2, dm::shm->ed3)) << "round " << round;
        while (platform::Keyboard::instance().key_waiting()) platform::Keyboard::instance().read();
    }
}

// A load replaces the field that shadow-line editing was showing: the mode
// ends with it, and switching it again starts it afresh on the new field.
TEST_F(EditFileLoad, ALoadEndsShadowLineEditing) {
    write("A.EDT", sample());
    ed.set_line(4, "*old four");
    ed.place(1, 3, 1, 1);
    dm::shadow_edit();  // line 3's shadow shown in line 4
    ASSERT_EQ(dm::edit.shadow_edit_line, 4);
    ASSERT_EQ(dm::load_edit_file(dos("A").c_str()), 1);
    EXPECT_EQ(dm::edit.shadow_edit_line, 0);
    EXPECT_EQ(dmtest::shadow_pool_fault(), "");
    dm::shadow_edit();
    dm::shadow_edit();
    EXPECT_EQ(ed.line(4).substr(0, 8), "*line 4 ");
    EXPECT_EQ(dm::line_ptr(dm::shadow_index[4])[5], '1') << "line 4 keeps the shadow it was loaded with";
    EXPECT_EQ(dm::shadow_index[3], 0);
    EXPECT_EQ(dmtest::shadow_pool_fault(), "");
}

TEST_F(EditFileLoad, MissingFileIsReported) {
    ed.key(' ');
    EXPECT_EQ(dm::load_edit_file(dos("NOPE").c_str()), -1);
    EXPECT_EQ(dm::shm->ed1, 41);
}

}  // namespace
