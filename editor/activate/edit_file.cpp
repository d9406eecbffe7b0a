#include "editor/activate/edit_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/activate/module_start.h"
#include "editor/activate/setup.h"
#include "editor/base/edit_field.h"
#include "editor/base/field_changes.h"
#include "editor/base/key_input.h"
#include "editor/base/recovery_file.h"
#include "editor/base/screen.h"
#include "editor/base/window_size.h"
#include "editor/edit/shadow_pool.h"
#include "platform/bounded_int.h"
#include "platform/clock.h"
#include "modules/sdk/words.h"
#include "platform/dosfs.h"

namespace dm {

namespace {

constexpr std::size_t kPathCap = 64;
// Far more than the largest edit file: a 65,535-byte field with every
// shadow line stored, plus header and markers.
constexpr std::size_t kMaxEditFile = 16u << 20;

bool read_whole(std::FILE* f, std::vector<std::uint8_t>& out) {
    std::uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        out.insert(out.end(), buf, buf + n);
        if (out.size() > kMaxEditFile) return false;
    }
    return !std::ferror(f);
}

// Composes the path of a load or save; false (reported) when it does not
// fit the 64-byte path buffers.
bool edit_path(char* path, const char* name) {
    char full[256];
    if (!compose_file_name(full, sizeof full, name)) return false;
    default_extension(full, sizeof full, ".EDT");
    if (std::strlen(full) >= kPathCap) {
        reportf_and_wait(Kind::Error, "\nPath %.60s... is too long!", full);
        return false;
    }
    copy_text(path, kPathCap, full);
    return true;
}

}  // namespace

void compose_data_path(char* dest, std::size_t cap, const char* name) {
    if (std::strchr(name, ':')) {
        copy_text(dest, cap, name);
    } else if (name[0] == '.') {
        copy_text(dest, cap, shm->esysd);
        std::size_t n = std::strlen(dest);
        if (n > 0 && dest[n - 1] == '\\') dest[n - 1] = 0;
        append_text(dest, cap, name + 1);
    } else {
        copy_text(dest, cap, shm->edisk);
        append_text(dest, cap, name);
    }
}

bool compose_file_name(char* dest, std::size_t cap, const char* name) {
    if (!platform::is_host_word(name)) {
        compose_data_path(dest, cap, name);
        return true;
    }
    const platform::HostWord w = platform::DosFs::instance().host_word(name);
    if (w.kind != platform::HostWord::Dos) {
        report_and_wait("\n" + platform::host_word_refusal(w), Kind::Error);
        return false;
    }
    copy_text(dest, cap, w.dos.c_str());
    return true;
}

void default_extension(char* path, std::size_t cap, const char* ext) {
    // Only the last name counts: on Unix a directory with a dot (~/.local,
    // /tmp/x.y/) is common, and a "..\" step is no extension either.
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    if (std::strchr(name, '.')) return;
    append_text(path, cap, ext);
}

int load_edit_file(const char* name) {
    char path[kPathCap];
    if (!edit_path(path, name)) return -1;
    std::FILE* f = platform::DosFs::instance().open(path, "rb");
    if (!f) {
        reportf_and_wait(Kind::Info, "\nEdit file %s not found!", path);
        return -1;
    }
    keys.save_time = platform::now_seconds();
    // The whole file is read and checked before the field is touched, so a
    // damaged file never costs the field the user had.
    std::vector<std::uint8_t> data;
    bool ok = read_whole(f, data);
    std::fclose(f);
    if (!ok) {
        report_and_wait("\nEdit field cannot be loaded/saved!", Kind::Error);
        return -1;
    }
    char header[128] = {};
    if (!data.empty()) std::memcpy(header, data.data(), std::min<std::size_t>(data.size(), 128));
    header[127] = 0;
    char* w[5];
    int nw = dalmo_sdk::split_words(header, w, 5);
    // The sizes are held just past their limits, so a header of any digits
    // is refused by the limits below and (ed2 + ed3) x ed1 cannot wrap.
    auto size = [](const char* text) { return static_cast<long>(platform::bounded_int(text, -1, 65536)); };
    long ed1 = 0, ed2 = 0, ed3 = shm->ed3;
    if (nw >= 3 && std::strcmp(w[0], "DALMO62ED") == 0) {
        ed1 = size(w[1]);
        ed2 = size(w[2]);
        if (nw == 5 && w[4][0] == 'S') ed3 = size(w[4] + 1);
    }
    if (!dimensions_valid(ed1, ed2, ed3, least_field_lines())) {
        reportf_and_wait(Kind::Error, "\nFile %s is not an edit file of this editor!", path);
        return -1;
    }
    std::size_t body = static_cast<std::size_t>(ed1) * ed2;
    if (data.size() < static_cast<std::size_t>(ed1) + body) {
        report_and_wait("\nEdit field cannot be loaded/saved!", Kind::Error);
        return -1;
    }
    std::uint16_t old1 = shm->ed1, old2 = shm->ed2, old3 = shm->ed3;
    shm->ed1 = static_cast<std::uint16_t>(ed1);
    shm->ed2 = static_cast<std::uint16_t>(ed2);
    shm->ed3 = static_cast<std::uint16_t>(ed3);
    if (alloc_field(shm->ed1, shm->ed2, shm->ed3) < 0) {
        shm->ed1 = old1; shm->ed2 = old2; shm->ed3 = old3;
        report_no_field_space();
        return -1;
    }
    forget_shadow_edit();
    shm->last_col = shm->ed1 - 1;
    shm->last_line = shm->ed2;
    copy_text(shm->edit_file_name, path);
    std::memcpy(field, data.data() + ed1, body);
    if (shm->ed1 <= shm->ec3) clear_screen(' ');
    init_shadows();
    restore_invariants(shm->ed1, shm->ed2, shm->ed3);

    // A file the user keeps holds the field now; the recovery file does not
    // count: the next exit or autosave replaces it.
    const bool kept = !is_recovery_path(path);
    std::size_t pos = static_cast<std::size_t>(ed1) * (ed2 + 1);
    auto record = [&](std::size_t at) { return data.data() + at; };
    if (data.size() < pos + ed1 || std::memcmp(record(pos), "Sha", 3) != 0) {
        if (kept) mark_field_kept();
        return 1;
    }
    // A shadow section that ends with the file instead of "END" keeps the
    // shadows read so far.
    for (pos += ed1; data.size() >= pos + ed1; pos += ed1) {
        const std::uint8_t* r = record(pos);
        if (std::memcmp(r, "END", 3) == 0) break;
        std::uint16_t owner = static_cast<std::uint16_t>(r[0] | (r[1] << 8));
        if (owner < 1 || owner > shm->ed2) continue;
        if (!shadow_index[owner] && attach_shadow_line(owner) < 0) break;
        char text[260];
        std::size_t n = 0;
        for (std::size_t i = 2; i < static_cast<std::size_t>(ed1) && r[i]; ++i) text[n++] = static_cast<char>(r[i]);
        text[n++] = ' ';
        text[n++] = ' ';
        text[n] = 0;
        write_line(text, shadow_index[owner], 0);
    }
    if (kept) mark_field_kept();
    return 1;
}

int save_request(const char* name, int first, int second) {
    char path[kPathCap];
    if (!edit_path(path, name)) return -1;
    keys.save_time = platform::now_seconds();
    // The field an earlier run left in the recovery file is kept first.
    if (is_recovery_file(path)) keep_earlier_field();
    std::snprintf(shm->module_info, sizeof shm->module_info, "SAVE %s %d %d", path, first, second);
    set_module_name("CLEAR");
    const int started = start_module("!");
    // A writer that could not start, was killed or gave up before it could
    // say why has not saved the field: the user must hear of it.
    const ModuleEnd& end = last_module_end();
    if (!end.clean && !end.reported) reportf_and_wait(Kind::Error, "\nEdit field cannot be loaded/saved! (%s not written)", path);
    const bool saved = started >= 0 && end.clean;
    // The recovery file is no keeping: the next exit or autosave replaces it.
    if (saved && !is_recovery_path(path)) mark_field_kept();
    return saved ? 1 : -1;
}

int autosave(const char* name) {
    char path[256];
    if (!std::strchr(name, ':') && !std::strchr(name, '\\')) {
        copy_text(path, shm->tempdisk);
        append_text(path, name);
    } else {
        copy_text(path, name);
    }
    return save_request(path, 1, 0);
}

}  // namespace dm
