// Two monitors for the window tests on one Xvfb screen. The screen is cut
// in two with RandR monitors (xrandr --setmonitor); the second one has no
// output of its own, and GDK counts only monitors that have one. Loaded into
// the program under test (LD_PRELOAD), this gives each such monitor a
// stand-in output that reads as the screen's real one, so GDK lists every
// monitor with its own place and size. The window manager sees the monitors
// through the server's own Xinerama answer and needs nothing of this.
#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>

#include <array>

namespace {

constexpr RROutput kStandIn = 0x7fff0000;  // plus the monitor's index
constexpr int kMost = 16;
RROutput g_real_output = 0;
std::array<RROutput, kMost> g_stand_ins{};

template <class Fn>
Fn next_definition(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" XRRMonitorInfo* XRRGetMonitors(Display* dpy, Window window, Bool get_active, int* count) {
  using Fn = XRRMonitorInfo* (*)(Display*, Window, Bool, int*);
  static const Fn real = next_definition<Fn>("XRRGetMonitors");
  if (!real) {
    *count = 0;
    return nullptr;
  }
  XRRMonitorInfo* monitors = real(dpy, window, get_active, count);
  if (!monitors) return monitors;
  for (int i = 0; i < *count && !g_real_output; ++i) {
    if (monitors[i].noutput > 0) g_real_output = monitors[i].outputs[0];
  }
  // The outputs live in the same block as the list, freed with it; a stand-in
  // points into this library's own array instead.
  for (int i = 0; i < *count && i < kMost; ++i) {
    if (monitors[i].noutput == 0 && g_real_output) {
      g_stand_ins[static_cast<std::size_t>(i)] = kStandIn + static_cast<RROutput>(i);
      monitors[i].outputs = &g_stand_ins[static_cast<std::size_t>(i)];
      monitors[i].noutput = 1;
    }
  }
  return monitors;
}

extern "C" XRROutputInfo* XRRGetOutputInfo(Display* dpy, XRRScreenResources* resources, RROutput output) {
  using Fn = XRROutputInfo* (*)(Display*, XRRScreenResources*, RROutput);
  static const Fn real = next_definition<Fn>("XRRGetOutputInfo");
  if (!real) return nullptr;
  if (output >= kStandIn && output < kStandIn + kMost && g_real_output) output = g_real_output;
  return real(dpy, resources, output);
}
