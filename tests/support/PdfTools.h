#pragma once
// Reading back the PDF files the program writes, with the poppler tools
// (pdftotext, pdftoppm from poppler-utils): the text of a page range, and a
// page rendered as a PNG picture. Tests skip when the tools are missing.
// The tools are started without a shell and waited for within a bound.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

extern char** environ;

namespace kvtest {

/// Runs the program (found on PATH) and waits for it, at most limitMs;
/// true when it ran and ended with status 0.
inline bool runTool(const std::vector<std::string>& args, int limitMs = 30000) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// pdftotext and pdftoppm can be started.
inline bool havePopplerTools() {
    return runTool({"pdftotext", "-v"}) && runTool({"pdftoppm", "-v"});
}

/// The text of the pages first..last (0: from the first / to the last);
/// empty when pdftotext fails.
inline std::string pdfText(const std::string& pdf, int first = 0, int last = 0) {
    const std::string out = pdf + ".txt";
    std::vector<std::string> args{"pdftotext", "-layout"};
    if (first > 0)
        args.insert(args.end(), {"-f", std::to_string(first)});
    if (last > 0)
        args.insert(args.end(), {"-l", std::to_string(last)});
    args.insert(args.end(), {pdf, out});
    return runTool(args) ? readAll(out) : std::string();
}

/// Renders one page as a PNG at the resolution; the picture's path, empty
/// when pdftoppm fails.
inline std::string renderPdfPage(const std::string& pdf, int page, int dpi) {
    const std::string prefix = pdf + "-page" + std::to_string(page);
    const std::string p = std::to_string(page);
    if (!runTool(
            {"pdftoppm", "-png", "-r", std::to_string(dpi), "-f", p, "-l", p, "-singlefile", pdf, prefix}))
        return {};
    return prefix + ".png";
}

} // namespace kvtest

/// In a test: skips it, saying why, when the poppler tools are missing.
#define KV_REQUIRE_POPPLER()                                                                                 \
    do {                                                                                                     \
        if (!kvtest::havePopplerTools())                                                                     \
            GTEST_SKIP() << "pdftotext/pdftoppm (poppler-utils) not installed: the PDF is not read back";    \
    } while (0)
