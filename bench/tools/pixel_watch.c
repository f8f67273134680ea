// pixel_watch: presses keys through the X server and watches what a region of
// the screen shows, from outside the program that draws it. One process does
// both, so the key and the pixels are timed on one clock.
//
// It reads commands on standard input, one a line, and answers each with one
// JSON line on standard output:
//
//   region X Y W H           the region compared from now on (screen pixels)
//   rule exact               a change is any pixel that differs
//   rule text BRIGHT DELTA N a change is N or more pixels that are at least
//                            BRIGHT (luma, 0-255) in one of the two pictures
//                            and differ by at least DELTA: bright text that
//                            appears, goes or moves counts, a dim moving
//                            background under it does not
//   press KEY SETTLE TIMEOUT presses and releases KEY (a keysym name such as
//                            Right); watches the region with XDamage and a
//                            shared-memory grab after each damage: the time
//                            of the first changed picture, then of each
//                            further distinct picture, until the region has
//                            stayed unchanged for SETTLE ms (all in ms, from
//                            the moment the key was sent; TIMEOUT bounds it)
//   poll KEY SETTLE TIMEOUT  the same with back-to-back grabs instead of
//                            waiting for damage, to check it: answers also
//                            the end of the last grab before the change
//                            ("first_low") and when the first damage to the
//                            region was read between the grabs
//   quiet MS TIMEOUT         waits until the region has not changed for MS
//   snap FILE                writes the region as it is now to FILE (PPM)
//   quit
//
// Build: cc -O2 -o pixel_watch pixel_watch.c $(pkg-config --cflags --libs x11 xext xdamage xfixes xtst)
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <errno.h>
#include <poll.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

enum { MAX_PICTURES = 512 };

static Display *dpy;
static Window root;
static Damage damage;
static int damage_event_base;
static XserverRegion parts;

static XImage *image;
static XShmSegmentInfo shm;
static int rx, ry, rw, rh;
static uint32_t *reference; // the picture before the key
static uint32_t *last;      // the last distinct picture
static uint32_t *current;   // the newest grab

static bool text_rule;
static int bright = 200, delta = 40, min_count = 1;

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void fail(const char *what) {
  printf("{\"error\":\"%s\"}\n", what);
  fflush(stdout);
}

static void free_region(void) {
  if (!image) return;
  XShmDetach(dpy, &shm);
  XDestroyImage(image);
  shmdt(shm.shmaddr);
  image = NULL;
  free(reference);
  free(last);
  free(current);
  reference = last = current = NULL;
}

static bool set_region(int x, int y, int w, int h) {
  free_region();
  int screen = DefaultScreen(dpy);
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > DisplayWidth(dpy, screen) || y + h > DisplayHeight(dpy, screen)) return false;
  image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap, NULL, &shm, w, h);
  if (!image || image->bits_per_pixel != 32) return false;
  shm.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * h, IPC_CREAT | 0600);
  if (shm.shmid < 0) return false;
  shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
  shm.readOnly = False;
  XShmAttach(dpy, &shm);
  XSync(dpy, False);
  // Removed now; the segment lives on while attached.
  shmctl(shm.shmid, IPC_RMID, NULL);
  rx = x, ry = y, rw = w, rh = h;
  reference = malloc((size_t)w * h * 4);
  last = malloc((size_t)w * h * 4);
  current = malloc((size_t)w * h * 4);
  return reference && last && current;
}

/** Grabs the region into `out` (packed rows, 0x00RRGGBB). */
static void grab(uint32_t *out) {
  XShmGetImage(dpy, root, image, rx, ry, AllPlanes);
  for (int row = 0; row < rh; row++) memcpy(out + (size_t)row * rw, image->data + (size_t)row * image->bytes_per_line, (size_t)rw * 4);
}

static inline int luma(uint32_t p) {
  return (int)((((p >> 16) & 255) * 77 + ((p >> 8) & 255) * 150 + (p & 255) * 29) >> 8);
}

/** How many pixels count as changed between two pictures under the current rule. */
static long changed_pixels(const uint32_t *a, const uint32_t *b) {
  long n = 0;
  size_t total = (size_t)rw * rh;
  if (!text_rule) {
    for (size_t i = 0; i < total; i++) n += (a[i] & 0xffffff) != (b[i] & 0xffffff);
    return n;
  }
  for (size_t i = 0; i < total; i++) {
    if ((a[i] & 0xffffff) == (b[i] & 0xffffff)) continue;
    int la = luma(a[i]), lb = luma(b[i]);
    int d = la > lb ? la - lb : lb - la;
    if ((la >= bright || lb >= bright) && d >= delta) n++;
  }
  return n;
}

static bool differs(const uint32_t *a, const uint32_t *b, long *count) {
  long n = changed_pixels(a, b);
  if (count) *count = n;
  return n >= (text_rule ? min_count : 1);
}

/**
 * Waits for damage until `deadline` (ms); answers true when damage that
 * touches the region arrived, with `at` the time its event was read.
 */
static bool wait_damage(double deadline, double *at) {
  for (;;) {
    bool touched = false;
    double first = 0;
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == damage_event_base + XDamageNotify) {
        if (!first) first = now_ms();
        XDamageSubtract(dpy, damage, None, parts);
        int n = 0;
        XRectangle *r = XFixesFetchRegion(dpy, parts, &n);
        for (int i = 0; i < n; i++) {
          if (r[i].x < rx + rw && r[i].x + r[i].width > rx && r[i].y < ry + rh && r[i].y + r[i].height > ry) touched = true;
        }
        if (r) XFree(r);
      }
    }
    if (touched) {
      *at = first;
      return true;
    }
    double left = deadline - now_ms();
    if (left <= 0) return false;
    struct pollfd p = {.fd = ConnectionNumber(dpy), .events = POLLIN};
    int rc = poll(&p, 1, (int)(left + 1));
    if (rc < 0 && errno != EINTR) return false;
  }
}

static void drop_damage(void) {
  XDamageSubtract(dpy, damage, None, None);
  XSync(dpy, False);
  while (XPending(dpy)) {
    XEvent ev;
    XNextEvent(dpy, &ev);
  }
}

static bool send_key(const char *name) {
  KeySym sym = XStringToKeysym(name);
  KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
  if (!code) return false;
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  XFlush(dpy);
  return true;
}

static void print_times(const char *name, const double *t, int n) {
  printf(",\"%s\":[", name);
  for (int i = 0; i < n; i++) printf("%s%.2f", i ? "," : "", t[i]);
  printf("]");
}

/** One key press watched with XDamage (`polling` false) or back-to-back grabs. */
static void press(const char *key, double settle, double timeout, bool polling) {
  if (!image) return fail("no region");
  drop_damage();
  grab(reference);
  memcpy(last, reference, (size_t)rw * rh * 4);
  double pictures[MAX_PICTURES];
  int n = 0;
  long first_count = 0;
  int grabs = 0;
  double first_low = -1;    // polling: the end of the last grab that still showed the old picture
  double damage_first = -1; // polling: the first damage to the region, read between two grabs
  double t0 = now_ms();
  if (!send_key(key)) return fail("unknown key");
  double end = t0 + timeout;
  double last_change = t0;
  double grab_end = t0;
  for (;;) {
    double deadline = n ? (last_change + settle < end ? last_change + settle : end) : end;
    double at;
    if (polling) {
      if (now_ms() >= deadline) break;
      double before = grab_end;
      grab(current);
      grab_end = now_ms();
      grabs++;
      // Damage read between the grabs, to set beside what the grabs found.
      double damaged;
      if (damage_first < 0 && wait_damage(0, &damaged)) damage_first = damaged - t0;
      long count;
      if (!differs(current, last, &count)) continue;
      if (!n) first_low = before - t0, first_count = count;
      at = grab_end;
    } else {
      if (!wait_damage(deadline, &at)) break;
      grab(current);
      grabs++;
      long count;
      if (!differs(current, last, &count)) continue;
      if (!n) first_count = count;
    }
    if (n < MAX_PICTURES) pictures[n++] = at - t0;
    last_change = at;
    memcpy(last, current, (size_t)rw * rh * 4);
  }
  long final_count;
  bool changed = differs(last, reference, &final_count);
  printf("{\"key\":\"%s\",\"method\":\"%s\",\"first\":", key, polling ? "poll" : "damage");
  if (n) printf("%.2f", pictures[0]);
  else printf("null");
  if (polling && n) printf(",\"first_low\":%.2f", first_low);
  if (polling && damage_first >= 0) printf(",\"damage_first\":%.2f", damage_first);
  printf(",\"first_pixels\":%ld,\"final_pixels\":%ld,\"changed\":%s,\"settled\":%s,\"grabs\":%d", first_count, final_count,
         changed ? "true" : "false", n && last_change + settle <= end ? "true" : "false", grabs);
  print_times("pictures", pictures, n);
  printf("}\n");
  fflush(stdout);
}

/** Waits until the region has not changed for `quiet` ms (grabs every 10 ms), at most `timeout`. */
static void wait_quiet(double quiet, double timeout) {
  if (!image) return fail("no region");
  double t0 = now_ms(), since = t0;
  grab(last);
  while (now_ms() - since < quiet && now_ms() - t0 < timeout) {
    struct timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, NULL);
    grab(current);
    if (differs(current, last, NULL)) {
      memcpy(last, current, (size_t)rw * rh * 4);
      since = now_ms();
    }
  }
  printf("{\"quiet\":%s,\"waited\":%.1f}\n", now_ms() - since >= quiet ? "true" : "false", now_ms() - t0);
  fflush(stdout);
}

static void snap(const char *file) {
  if (!image) return fail("no region");
  grab(current);
  FILE *f = fopen(file, "wb");
  if (!f) return fail("cannot write the file");
  fprintf(f, "P6\n%d %d\n255\n", rw, rh);
  for (size_t i = 0; i < (size_t)rw * rh; i++) {
    unsigned char rgb[3] = {(current[i] >> 16) & 255, (current[i] >> 8) & 255, current[i] & 255};
    fwrite(rgb, 1, 3, f);
  }
  fclose(f);
  printf("{\"snap\":\"%s\"}\n", file);
  fflush(stdout);
}

int main(void) {
  dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "pixel_watch: cannot open the display %s\n", getenv("DISPLAY") ? getenv("DISPLAY") : "(DISPLAY not set)");
    return 1;
  }
  int error_base, major, minor;
  Bool pixmaps;
  if (!XShmQueryVersion(dpy, &major, &minor, &pixmaps) || !XDamageQueryExtension(dpy, &damage_event_base, &error_base) ||
      !XFixesQueryExtension(dpy, &error_base, &error_base) || !XTestQueryExtension(dpy, &error_base, &error_base, &major, &minor)) {
    fprintf(stderr, "pixel_watch: the X server lacks MIT-SHM, DAMAGE, XFIXES or XTEST\n");
    return 1;
  }
  XDamageQueryVersion(dpy, &major, &minor);
  XFixesQueryVersion(dpy, &major, &minor);
  root = DefaultRootWindow(dpy);
  damage = XDamageCreate(dpy, root, XDamageReportNonEmpty);
  parts = XFixesCreateRegion(dpy, NULL, 0);
  printf("{\"ready\":true,\"width\":%d,\"height\":%d}\n", DisplayWidth(dpy, DefaultScreen(dpy)), DisplayHeight(dpy, DefaultScreen(dpy)));
  fflush(stdout);

  char line[4096];
  while (fgets(line, sizeof line, stdin)) {
    char cmd[32] = "", arg[4000] = "";
    double a = 0, b = 0;
    int x, y, w, h, n;
    if (sscanf(line, "%31s", cmd) != 1) continue;
    if (!strcmp(cmd, "quit")) break;
    if (!strcmp(cmd, "region") && sscanf(line, "%*s %d %d %d %d", &x, &y, &w, &h) == 4) {
      if (!set_region(x, y, w, h)) fail("region outside the screen");
      else printf("{\"region\":[%d,%d,%d,%d]}\n", x, y, w, h);
    } else if (!strcmp(cmd, "rule") && sscanf(line, "%*s %3999s", arg) == 1 && !strcmp(arg, "exact")) {
      text_rule = false;
      printf("{\"rule\":\"exact\"}\n");
    } else if (!strcmp(cmd, "rule") && sscanf(line, "%*s %3999s %d %d %d", arg, &x, &y, &n) == 4 && !strcmp(arg, "text")) {
      text_rule = true, bright = x, delta = y, min_count = n;
      printf("{\"rule\":\"text\",\"bright\":%d,\"delta\":%d,\"count\":%d}\n", bright, delta, min_count);
    } else if ((!strcmp(cmd, "press") || !strcmp(cmd, "poll")) && sscanf(line, "%*s %3999s %lf %lf", arg, &a, &b) == 3) {
      press(arg, a, b, !strcmp(cmd, "poll"));
      continue;
    } else if (!strcmp(cmd, "quiet") && sscanf(line, "%*s %lf %lf", &a, &b) == 2) {
      wait_quiet(a, b);
      continue;
    } else if (!strcmp(cmd, "snap") && sscanf(line, "%*s %3999s", arg) == 1) {
      snap(arg);
      continue;
    } else {
      fail("unknown command");
      continue;
    }
    fflush(stdout);
  }
  free_region();
  XCloseDisplay(dpy);
  return 0;
}
