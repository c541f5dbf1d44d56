/*
 * Prepares a folder for a run of the executable, starts it as a child process and collects its
 * exit code and output. scratchFolder makes the folder and its seeded home, which must exist
 * before runSkylash opens its output files there. The parent waits for the child to end before it
 * reads those files.
 */
#include "support/skylash_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef SKY_BINARY_DIR
#define SKY_BINARY_DIR "."
#endif

namespace sky::test {

std::string skylashBin() {
  const char* env = std::getenv("SKY_SKYLASH_BIN");
  return env && *env ? env : std::string(SKY_BINARY_DIR) + "/skylash";
}

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

ProcessResult runSkylash(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                         const std::vector<std::pair<std::string, std::string>>& env) {
  const auto out = workDir / "stdout.txt", err = workDir / "stderr.txt";
  std::vector<std::string> all = {skylashBin()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv only points into the strings of all, so that vector must not change or go away before
  // execv.
  for (auto& a : all) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Both files are opened before chdir, so a relative workDir means the same folder to the child
    // as to the parent that reads them back.
    if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::chdir(workDir.c_str()) != 0) ::_exit(127);
    // Set after the fork, so these variables reach only the child and not the test process.
    for (auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ProcessResult r;
  int status = 0;
  // A failed fork or a child ended by a signal leaves the code at -1, while a failed set-up or
  // execv shows as 127.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
  r.out = readFile(out);
  r.err = readFile(err);
  return r;
}

void seedNavigationCache(const std::filesystem::path& home) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path cache = fs::path(SKY_BINARY_DIR) / "gameplay-navcache";
  // A copy error goes into ec and is ignored; the run then starts without the full cache.
  if (fs::exists(cache / "navmesh"))
    fs::copy(cache, home, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
}

void freshHome(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  fs::remove_all(dir / "home");
  fs::create_directories(dir / "home");
  seedNavigationCache(dir / "home");
}

std::filesystem::path scratchFolder(const std::string& name) {
  namespace fs = std::filesystem;
  // The process id keeps test executables running side by side apart; reusing a name within one
  // process wipes the earlier folder.
  fs::path dir = fs::temp_directory_path() / ("skylash-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  freshHome(dir);
  return dir;
}

std::vector<std::pair<std::string, std::string>> windowEnv(bool quietLog) {
  std::vector<std::pair<std::string, std::string>> env = {
      {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
  if (quietLog) env.emplace_back("SKY_LOG_QUIET", "1");
  return env;
}

}  // namespace sky::test
