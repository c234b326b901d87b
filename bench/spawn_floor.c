/* The floor under one file's work: start a small static program and exchange a line with it
 * through pipes, as Vorantis does with the compiler and with a test program. Built static, the
 * same file is both sides.
 *
 * Usage: spawn_floor COUNT      prints the mean microseconds of COUNT fork/exec/wait rounds
 *        spawn_floor --child    answers one line of its input on its output (started by itself)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int child(void) {
  char line[64];
  ssize_t got = read(0, line, sizeof line);
  if (got <= 0) return 1;
  return write(1, "READY\n", 6) == 6 ? 0 : 1;
}

/* One round: fork, exec of this program, one line there and back, then wait for its end. */
static int round_trip(const char *self) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]), close(in[1]), close(out[0]), close(out[1]);
    execl(self, self, "--child", (char *)NULL);
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  char answer[64];
  int ok = pid > 0 && write(in[1], "SOURCE\n", 7) == 7 && read(out[0], answer, sizeof answer) == 6;
  close(in[1]);
  while (ok && read(out[0], answer, sizeof answer) > 0) {}
  close(out[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "--child") == 0) return child();
  if (argc != 2) {
    fprintf(stderr, "usage: %s COUNT\n", argv[0]);
    return 2;
  }
  int count = atoi(argv[1]);
  double start = now_us();
  for (int i = 0; i < count; ++i) {
    if (round_trip("/proc/self/exe") != 0) {
      fprintf(stderr, "round %d failed\n", i);
      return 1;
    }
  }
  printf("%.1f\n", (now_us() - start) / (count > 0 ? count : 1));
  return 0;
}
