/*
 * Turns a parameter text and the installation's directory, drive and options into a new text, and
 * puts that text in the place of the old file. update_params reads the whole file into memory,
 * hands it to rewrite_params, which asks printer_device once for the printer entry, and then
 * writes the result out. The two text functions touch no files, so their rules can be tried on
 * plain strings. Nothing is shared between calls except the DosFs instance that maps the DOS path.
 */
#include "install/lst_params.h"

#include "platform/dosfs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace install {

namespace {

constexpr std::size_t kPiece = 254;

// substr cuts at the end of s, so a line shorter than the key compares unequal and is never read
// past its end.
bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

// The number is an index into kDevices, so the order of the table is part of the option's meaning:
// "p3" gives canon.dev, a bare "p" ps.dev, "p8" and "p-1" nothing.
std::optional<std::string> printer_device(std::string_view options) {
    static const char* const kDevices[] = {"ps.dev",    "canon2.dev", "canong.dev", "canon.dev",
                                           "epson.dev", "propr.dev",  "deskjet.dev", "laserjet.dev"};
    const std::size_t p = options.find('p');
    if (p == std::string_view::npos) return std::nullopt;
    // As atoi reads: blanks, a sign, digits.
    std::size_t i = p + 1;
    while (i < options.size() && (options[i] == ' ' || options[i] == '\t')) ++i;
    bool negative = false;
    if (i < options.size() && (options[i] == '+' || options[i] == '-')) negative = options[i++] == '-';
    // The bound on n stops the reading after four significant digits, long before a long could
    // overflow; "p12345" ends at 1234, which the range check refuses.
    long n = 0;
    while (i < options.size() && options[i] >= '0' && options[i] <= '9' && n < 1000) n = n * 10 + (options[i++] - '0');
    if (negative) n = -n;
    if (n < 0 || n > 7) return std::nullopt;
    return std::string(kDevices[n]);
}

std::string rewrite_params(std::string_view text, const std::string& inst_dir,
                           const std::string& inst_drive, std::string_view options) {
    std::string out;
    const std::optional<std::string> device = printer_device(options);
    char letter = inst_drive.empty() ? 'C' : inst_drive[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    // last_disk= never names a drive below C: an installation on "a:" gives "C:" there, while
    // esysd= and eout= take inst_drive unchanged.
    if (letter < 'C') letter = 'C';
    const std::size_t eof = text.find('\x1a');
    // Taken before text is cut at the Ctrl-Z, since afterwards the tail could not be reached.
    const std::string_view after = eof == std::string_view::npos ? std::string_view{} : text.substr(eof);
    text = text.substr(0, eof);
    while (!text.empty()) {
        // One whole line and its end; the pieces matter only for where a
        // line starts, and a line starts only after a line end.
        std::size_t nl = text.find('\n');
        const std::size_t len = nl == std::string_view::npos ? text.size() : nl + 1;
        std::string_view line = text.substr(0, len);
        text.remove_prefix(len);
        std::string_view body = line, end;
        if (!body.empty() && body.back() == '\n') {
            body.remove_suffix(1);
            end = "\n";
            if (!body.empty() && body.back() == '\r') {
                body.remove_suffix(1);
                end = "\r\n";
            }
        }
        const std::string_view head = body.substr(0, kPiece);
        const std::string eol = end.empty() ? std::string("\n") : std::string(end);
        // Keys match only at the start of a line and in lower case. inst_dir must bring its final
        // backslash: "C:\E\" gives "edisk=C:\E\D\".
        if (starts(head, "edisk=")) out += "edisk=" + inst_dir + "D\\" + eol;
        else if (starts(head, "esysd=")) out += "esysd=" + inst_drive + "  / Don't change!" + eol;
        else if (starts(head, "last_disk=")) out += std::string("last_disk=") + letter + ":" + eol;
        else if (starts(head, "qpath=")) out += "qpath=" + inst_dir + "Q\\EDQ" + eol;
        else if (starts(head, "eout=")) out += "eout=" + inst_drive + "RESULTS" + eol;
        else if (starts(head, "print_dev=") && device) out += "print_dev=" + *device + eol;
        else out.append(line);
    }
    out.append(after);
    return out;
}

ParamsUpdate update_params(const std::string& inst_dir, const std::string& inst_drive,
                           std::string_view options) {
    auto& fs = platform::DosFs::instance();
    const auto host = fs.host_path(inst_dir + "DALMO.APU");
    if (!host) return ParamsUpdate::Missing;
    std::FILE* in = std::fopen(host->c_str(), "rb");
    if (!in) return errno == ENOENT ? ParamsUpdate::Missing : ParamsUpdate::Failed;
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, n);
    // fread returns 0 for an error as well as for the end, and a text cut short must not replace
    // the whole file.
    const bool read_ok = !std::ferror(in);
    struct stat st{};
    const bool have_mode = ::fstat(fileno(in), &st) == 0;
    std::fclose(in);
    if (!read_ok) return ParamsUpdate::Failed;

    const std::string fresh = rewrite_params(text, inst_dir, inst_drive, options);
    const std::string tmp = *host + ".new";
    // The rename puts a new file in place of the old one, so the old permission bits are asked for
    // here; the umask still applies.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          have_mode ? (st.st_mode & 07777) : 0666);
    if (fd < 0) return ParamsUpdate::Failed;
    bool ok = true;
    std::string_view rest = fresh;
    while (ok && !rest.empty()) {
        const ssize_t w = ::write(fd, rest.data(), rest.size());
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ok = false;
        else rest.remove_prefix(static_cast<std::size_t>(w));
    }
    // Synced before the rename, so that the name does not pass to data not yet on the disk. EINVAL
    // means the file cannot be synced at all and is no failure.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL) ok = false;
    // close can report a write error that came late, so it counts too, and it runs even after an
    // earlier failure.
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmp.c_str(), host->c_str()) != 0) ok = false;
    if (!ok) ::unlink(tmp.c_str());
    return ok ? ParamsUpdate::Rewritten : ParamsUpdate::Failed;
}

}  // namespace install
