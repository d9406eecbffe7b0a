// GP, the module of GPLOT, HISTOG and GHISTO: the plots of P as SVG files
// for a browser, written into the results directory eout.
//
//   GHISTO cols [from [to [bins]]] [ZERO] [TO name] [/ title]   (HISTOG too)
//   GPLOT xcols ycols [from [to]] [ZERO] [TO name] [/ title]
//
// The file is the name after TO (".SVG" added when it has no extension;
// a plain name, no directory), else the next free PLOTnnnn.SVG of eout
// (one past the highest there). It is written under a temporary name and
// renamed, so a failed write leaves no half file and an older file of the
// name stays whole. The host path of the file goes into the field as a line
// of its own, where P would put its plot, and the notice names the file.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "modules/gp/svg_plot.h"
#include "modules/plot/plot_input.h"
#include "modules/plot/plot_scale.h"
#include "modules/sdk/activated_line.h"
#include "modules/sdk/module.h"
#include "modules/sdk/run_module.h"
#include "platform/codepage.h"
#include "platform/dosfs.h"

namespace {

using module_line::refuse;

constexpr int kMostNumbered = 9999;

std::string utf8(const std::string& cp437) { return platform::cp437_to_utf8(cp437); }

// The DOS path of a file in the results directory.
std::string in_directory(const std::string& dir, const std::string& name) {
    const char last = dir.empty() ? '\\' : dir.back();
    return last == '\\' || last == ':' ? dir + name : dir + "\\" + name;
}

// The next PLOTnnnn.SVG of the directory, or "" when all are taken.
std::string numbered_name(const std::string& dir) {
    int highest = 0;
    for (const std::string& n : platform::DosFs::instance().list(dir, "PLOT????.SVG")) {
        const std::string digits = n.substr(4, 4);
        if (digits.find_first_not_of("0123456789") == std::string::npos) highest = std::max(highest, std::stoi(digits));
    }
    if (highest >= kMostNumbered) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "PLOT%04d.SVG", highest + 1);
    return buf;
}

// Writes the text to a temporary file beside the target and renames it;
// the reason in `error` when it fails.
bool write_file(const std::string& host, const std::string& text, std::string& error) {
    const std::string tmp = host + ".tmp" + std::to_string(getpid());
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        error = "cannot be written";
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    const int saved = errno;
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(tmp.c_str(), host.c_str()) == 0) return true;
    error = std::string("cannot be written (") + std::strerror(ok ? errno : saved) + ")";
    std::remove(tmp.c_str());
    return false;
}

// The lines that hold a path in the field: the path itself, cut into
// pieces of the line's width when it is longer.
std::vector<std::string> path_lines(const std::string& path, int width) {
    std::vector<std::string> lines;
    const std::size_t w = static_cast<std::size_t>(std::max(1, width));
    for (std::size_t i = 0; i < path.size(); i += w) lines.push_back(path.substr(i, w));
    return lines;
}

// Where the file goes: its DOS path, host path and the lines for the field;
// new_dir, the host path of a results directory to make first.
struct Target {
    std::string dos, host, name, new_dir;
};

bool find_target(dalmo_sdk::Module& m, const plot::Request& r, Target& t) {
    const char* eout = m.text(dalmo::SLOT_EOUT);
    const std::string dir = eout ? std::string(eout, strnlen(eout, 64)) : std::string();
    auto& fs = platform::DosFs::instance();
    if (dir.empty()) {
        refuse(m, "No results directory! (Set eout in DALMO.APU.)");
        return false;
    }
    if (!fs.is_directory(dir)) {
        // A results directory is made when it is first written, in a
        // directory that is there (an installed DM's eout lies in the user's
        // data directory). Where it was looked for: a relative eout
        // (C:RESULTS) lies in the current directory of its drive.
        const std::optional<std::string> host = fs.host_path(dir);
        if (!host || fs.exists(dir)) {
            refuse(m, "Results directory not found: " + dir + (host ? " (" + *host + ")" : "") + "!");
            return false;
        }
        t.new_dir = *host;
    }
    if (r.file.empty()) {
        t.name = t.new_dir.empty() ? numbered_name(dir) : "PLOT0001.SVG";
        if (t.name.empty()) {
            refuse(m, "PLOT0001.SVG to PLOT9999.SVG are all taken in " + dir + "!");
            return false;
        }
    } else {
        if (r.file.find_first_of("\\/:*?") != std::string::npos || r.file.size() > 64) {
            refuse(m, "After TO a plain file name, not '" + r.file.substr(0, 24) + "'!");
            return false;
        }
        t.name = r.file.find('.') == std::string::npos ? r.file + ".SVG" : r.file;
    }
    t.dos = in_directory(dir, t.name);
    if (!t.new_dir.empty()) {
        t.host = t.new_dir + (t.new_dir.back() == '/' ? "" : "/") + t.name;
        return true;
    }
    const std::optional<std::string> host = fs.host_path(t.dos);
    if (!host) {
        refuse(m, "Results directory not found: " + dir + "!");
        return false;
    }
    t.host = *host;
    return true;
}

// Writes the figure and puts its path into the field.
void deliver(dalmo_sdk::Module& m, const plot::Request& r, const std::string& svg, const std::string& what) {
    Target t;
    if (!find_target(m, r, t)) return;
    const std::vector<std::string> lines = path_lines(platform::utf8_to_cp437(t.host), m.ed1() - 1);
    if (!plot::room_for_output(m, r, lines.size())) return;
    // The results are the user's: the directory is his alone.
    if (!t.new_dir.empty() && ::mkdir(t.new_dir.c_str(), 0700) != 0 && errno != EEXIST) {
        refuse(m, "Results directory " + t.dos.substr(0, t.dos.size() - t.name.size()).substr(0, 40) +
                      " cannot be made (" + std::strerror(errno) + ")!");
        return;
    }
    std::string error;
    if (!write_file(t.host, svg, error)) {
        refuse(m, "File " + t.dos.substr(0, 40) + " " + error + "!");
        return;
    }
    if (!plot::insert_output(m, r, lines)) return;
    m.notice((t.new_dir.empty() ? "" : "Made the results directory, for you only; ") + t.name + " written: " + what);
    m.set_result(1);
}

std::string default_title(const plot::Request& r, bool scatter) {
    if (!r.title.empty()) return utf8(r.title);
    if (scatter) return r.word + ": x " + plot::describe(r.x) + ", y " + plot::describe(r.y);
    return r.word + ": " + plot::describe(r.x);
}

void histogram(dalmo_sdk::Module& m, const plot::Request& r) {
    plot::Reading rd;
    if (!plot::request_values(m, r, rd)) return;
    const plot::Bins b = plot::make_bins(rd.values, r.bins, r.zero);
    gp::Figure f;
    // The axis as the figure draws it: one bin stands between empty ones.
    const double pad = b.counts.size() == 1 ? b.width : 0;
    if (!plot::check_axis(m, r, "x axis", b.lo - pad, b.hi() + pad, b.decimals(), f.notes, f.x_break)) return;
    f.title = default_title(r, false);
    f.subtitle = plot::describe(r.range) + ": " + plot::value_summary(rd.values) + "; " +
                 std::to_string(b.counts.size()) + (b.counts.size() == 1 ? " bin" : " bins");
    f.x_label = "values in " + plot::describe(r.x);
    f.y_label = "count";
    const std::string skipped = plot::skipped_note(rd.without, rd.first_without);
    if (!skipped.empty()) f.notes.push_back(skipped);
    deliver(m, r, gp::histogram_svg(f, b, r.bins == 0), std::to_string(rd.values.size()) + " numbers");
}

void scatter(dalmo_sdk::Module& m, const plot::Request& r) {
    plot::PairReading rd;
    plot::Scale xs, ys;
    if (!plot::request_pairs(m, r, 8, 6, rd, xs, ys)) return;
    gp::Figure f;
    if (!plot::check_axis(m, r, "x axis", xs.lo, xs.hi, xs.decimals(), f.notes, f.x_break) ||
        !plot::check_axis(m, r, "y axis", ys.lo, ys.hi, ys.decimals(), f.notes, f.y_break))
        return;
    f.title = default_title(r, true);
    f.subtitle = plot::describe(r.range) + ": " + std::to_string(rd.x.size()) + (rd.x.size() == 1 ? " point" : " points");
    f.x_label = plot::describe(r.x);
    f.y_label = plot::describe(r.y);
    const std::string skipped = plot::skipped_note(rd.without, rd.first_without);
    if (!skipped.empty()) f.notes.push_back(skipped);
    deliver(m, r, gp::scatter_svg(f, xs, ys, rd.x, rd.y), std::to_string(rd.x.size()) + " points");
}

}  // namespace

static int module_main(dalmo_sdk::Module& m) {
    const std::string word = module_line::command_word(module_line::activated_words(m));
    const plot::Kind kind = word == "GPLOT" ? plot::Kind::Scatter : plot::Kind::Histogram;
    plot::Request r;
    if (!plot::read_request(m, kind, true, r)) return 0;
    if (kind == plot::Kind::Scatter) scatter(m, r);
    else histogram(m, r);
    return 0;
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, module_main);
}
