#include "run_program.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include "interpreter.h"

namespace kl {
namespace {

// 10000 nested calls of a procedure need several hundred bytes of native stack each. Only
// reserved: its pages cost nothing until a deep run touches them, and MAP_NORESERVE keeps the
// reserve out of the system's commit count.
constexpr size_t kStackBytes = size_t(1) << 30;

// The thread's stack, with a guard page at its low end (a stack given to pthread gets none).
void* ReserveStack() {
  void* stack = mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return nullptr;
  if (mprotect(stack, static_cast<size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE) != 0) {
    munmap(stack, kStackBytes);
    return nullptr;
  }
  return stack;
}

struct Job {
  const Program* program;
  const std::vector<std::string>* args;
  LineCounts* counts;
  size_t bodyBudget;
  int code = 0;
};

// The process ends right after the run: its objects are left to the system instead of being
// freed one by one (a million-element list takes a while). Held here, they stay reachable, so
// that a leak checker tells them apart from objects the run lost.
Interpreter* finishedRun = nullptr;

void* RunJob(void* p) {
  Job* job = static_cast<Job*>(p);
  finishedRun = new Interpreter(*job->program, *job->args, job->bodyBudget);
  finishedRun->lineCounts = job->counts;
  job->code = finishedRun->Run();
  return nullptr;
}

}  // namespace

int RunProgram(const Program& program, const std::vector<std::string>& args, LineCounts* counts,
               size_t bodyBudget) {
  // One malloc arena: the run's thread allocates from the heap its program was loaded into
  // (warm pages) instead of a fresh arena of its own.
  mallopt(M_ARENA_MAX, 1);
  Job job{&program, &args, counts, bodyBudget};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  void* stack = ReserveStack();
  if (stack)
    pthread_attr_setstack(&attr, stack, kStackBytes);
  else
    pthread_attr_setstacksize(&attr, kStackBytes);
  pthread_t thread;
  if (pthread_create(&thread, &attr, RunJob, &job) != 0) {
    RunJob(&job);
  } else {
    pthread_join(thread, nullptr);
  }
  pthread_attr_destroy(&attr);
  if (stack) munmap(stack, kStackBytes);
  return job.code;
}

}  // namespace kl
