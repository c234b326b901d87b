/*
 * Checks that EventFanOut passes each call on to a list of RunListener pointers. Every Listener
 * writes its name and the call into one shared vector, so the log shows the order across listeners
 * as well as within each. The tests check three things. Events and polls reach the listeners in
 * list order. Opening stops at the first listener that refuses. The poll interval asked for is the
 * smallest one any listener gives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/run_listener.h"

namespace vorantis {

namespace {

using std::chrono::milliseconds;

// Writes what it was given into a log shared with the other listeners.
class Listener : public RunListener {
 public:
  // An empty interval means the listener asks for no polling; opens is what OpenOutput returns, so
  // a listener can refuse to open.
  Listener(std::string name, std::vector<std::string>& log,
           std::optional<milliseconds> interval = std::nullopt, bool opens = true)
      : name_(std::move(name)), log_(log), interval_(interval), opens_(opens) {}
  bool OpenOutput() override {
    log_.push_back(name_ + " open");
    return opens_;
  }
  void OnEvent(const RunEvent& event) override {
    // Logs the variant index rather than a name, so the tests build their expected text from the
    // same index.
    log_.push_back(name_ + " event " + std::to_string(event.index()));
  }
  std::optional<milliseconds> PollInterval() const override { return interval_; }
  void Poll() override { log_.push_back(name_ + " poll"); }

 private:
  std::string name_;
  // Held by reference: the vector must outlive the listener, which holds in these tests because
  // both are locals of the same test.
  std::vector<std::string>& log_;
  std::optional<milliseconds> interval_;
  bool opens_;
};

TEST(EventFanOut, PassesEveryEventToEveryListenerInOrder) {
  std::vector<std::string> log;
  Listener a("a", log), b("b", log);
  EventFanOut events({&a, &b});
  events.OnEvent(TestPassed{});
  events.Poll();
  events.OnEvent(Cancelled{});
  // The indices come from RunEvent itself, so the expected text stays right whatever order the
  // event alternatives are declared in.
  const std::string passed = std::to_string(RunEvent(TestPassed{}).index());
  const std::string cancelled = std::to_string(RunEvent(Cancelled{}).index());
  EXPECT_EQ(log,
            (std::vector<std::string>{"a event " + passed, "b event " + passed, "a poll", "b poll",
                                      "a event " + cancelled, "b event " + cancelled}));
}

TEST(EventFanOut, OpensInOrderUntilAnOutputCannotBeShown) {
  std::vector<std::string> log;
  Listener a("a", log), b("b", log, std::nullopt, false), c("c", log);
  // b refuses, so the fan-out returns false and c is never asked; the log ends at "b open".
  EXPECT_FALSE(EventFanOut({&a, &b, &c}).OpenOutput());
  EXPECT_EQ(log, (std::vector<std::string>{"a open", "b open"}));
  // Without the refusing listener every open succeeds.
  EXPECT_TRUE(EventFanOut({&a, &c}).OpenOutput());
}

TEST(EventFanOut, AsksForTheShortestPollIntervalOfItsListeners) {
  std::vector<std::string> log;
  Listener none("none", log), slow("slow", log, milliseconds(200)),
      fast("fast", log, milliseconds(50));
  // One listener with no interval gives no interval at all.
  EXPECT_EQ(EventFanOut({&none}).PollInterval(), std::nullopt);
  // Listeners without an interval are passed by: of 200 and 50 the smaller, 50, is asked for, and
  // "none" in the middle changes nothing.
  EXPECT_EQ(EventFanOut({&slow, &none, &fast}).PollInterval(), milliseconds(50));
  EXPECT_EQ(EventFanOut({&none, &slow}).PollInterval(), milliseconds(200));
}

}  // namespace

}  // namespace vorantis
