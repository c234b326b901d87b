#include "run_program.h"

#include <pthread.h>

#include "interpreter.h"

namespace kl {
namespace {

// 10000 nested calls of a procedure need several hundred bytes of native stack each.
constexpr size_t kStackBytes = size_t(1) << 30;

struct Job {
  const Program* program;
  const std::vector<std::string>* args;
  LineCounts* counts;
  int code = 0;
};

// The process ends right after the run: its objects are left to the system instead of being
// freed one by one (a million-element list takes a while). Held here, they stay reachable, so
// that a leak checker tells them apart from objects the run lost.
Interpreter* finishedRun = nullptr;

void* RunJob(void* p) {
  Job* job = static_cast<Job*>(p);
  finishedRun = new Interpreter(*job->program, *job->args);
  finishedRun->lineCounts = job->counts;
  job->code = finishedRun->Run();
  return nullptr;
}

}  // namespace

int RunProgram(const Program& program, const std::vector<std::string>& args, LineCounts* counts) {
  Job job{&program, &args, counts};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStackBytes);
  pthread_t thread;
  if (pthread_create(&thread, &attr, RunJob, &job) != 0) {
    RunJob(&job);
  } else {
    pthread_join(thread, nullptr);
  }
  pthread_attr_destroy(&attr);
  return job.code;
}

}  // namespace kl
