/*
 * Gives the tests scratch directories, raw file access and a champions table spelled out by hand.
 * inChild and failureOf both run a scenario and turn the way it ended into text, so a test can
 * compare a crash or a program end like any other string.
 */
#include "ChampsFixture.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace zendrak::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "champsXXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    // mkdtemp overwrites the X's in place, so pattern names the real directory only after the call
    // has succeeded.
    path_ = pattern;
    // Open to everyone, so a child that gave up root can still work in it.
    std::filesystem::permissions(path_, std::filesystem::perms::all);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Permissions are widened before the iterator steps into a directory, so one that a test
    // locked can still be listed and emptied.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

std::string readBytes(const std::string& path) {
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Written out from the file's layout, not by the game's own record: as many bytes of each text
// as fit from the left, the rest of its field filled with spaces.
std::string place(std::string_view name, std::string_view score) {
    // Every place comes out 15 bytes long: " 999945" has 7 characters and gains one space, "
    // 1006821" fills its 8 exactly.
    const auto field = [](std::string_view text, std::size_t width) {
        std::string out(text.substr(0, std::min(text.size(), width)));
        out.resize(width, ' ');
        return out;
    };
    return field(name, 7) + field(score, 8);
}

std::string seededTable() {
    return place("Vaxel", " 1006821") + place("Vaxel", " 1005102") + place("Vaxel", " 1003383") +
           place("Vaxel", " 1001664") + place("Vaxel", " 999945");
}

std::string inChild(const std::function<std::string()>& scenario, bool keepRoot) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return "pipe failed";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string report;
        // The group goes first, because a process that has given up root may no longer change it.
        if (!keepRoot && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            report = "could not drop root";
        } else {
            report = scenario();
        }
        const ssize_t ignored = ::write(fds[1], report.data(), report.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buf[256];
    ssize_t n;
    // Reading ends when the child's end of the pipe closes. It comes before waitpid, since a child
    // blocked on a full pipe would never exit.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
        report.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) {
        return "child crashed";
    }
    return report;
}

// Only ProgramEnd is turned into text; any other exception passes through to the caller. Status 1
// yields the message, status 3 would yield "ended with status 3".
std::string failureOf(const std::function<void()>& scenario) {
    try {
        scenario();
    } catch (const ProgramEnd& end) {
        return end.status == 1 ? end.message : "ended with status " + std::to_string(end.status);
    }
    return "no failure";
}

} // namespace zendrak::test
