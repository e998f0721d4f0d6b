// Starts a program on the X display and measures it from outside: the time
// until its first window is mapped (the first frame: the window layer paints
// before it maps), its resident memory once settled, and the CPU time and
// wake-ups it spends while idle. For scripts/startup-cost.
//   swaymo-startup-probe IDLE_SECONDS PROGRAM [ARG...]
// Prints: first_frame_ms rss_kib idle_cpu_ms idle_wakeups
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A field of /proc/PID/status in its own units (kB, or a count).
long StatusField(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  }
  return -1;
}

// User plus system CPU time of the process, in milliseconds.
long CpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  long user = 0;
  long system = 0;
  fields >> user >> system;
  return (user + system) * 1000 / sysconf(_SC_CLK_TCK);
}

long Wakeups(pid_t pid) {
  // Every thread's voluntary switches: each is a sleep that ended.
  long total = 0;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atol(line.c_str() + 24);
    }
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: swaymo-startup-probe IDLE_SECONDS PROGRAM [ARG...]\n");
    return 2;
  }
  const int idleSeconds = std::atoi(argv[1]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "startup-probe: no X display\n");
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  double firstFrameMs = -1;
  const auto deadline = start + std::chrono::seconds(20);
  while (firstFrameMs < 0 && Clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && firstFrameMs < 0)
        firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    if (firstFrameMs < 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // settle
  const long rss = StatusField(child, "VmRSS");
  const long cpu0 = CpuMs(child);
  const long wake0 = Wakeups(child);
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  const long cpu1 = CpuMs(child);
  const long wake1 = Wakeups(child);
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  std::printf("%.1f %ld %ld %ld\n", firstFrameMs, rss, cpu1 - cpu0, wake1 - wake0);
  return firstFrameMs < 0 ? 1 : 0;
}
