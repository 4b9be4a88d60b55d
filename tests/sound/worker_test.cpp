// The loop the sound workers share: commands served one by one in order, a
// newer command in place of those waiting, and a worker asleep until a
// deadline of its own that still serves a command, and ends, at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/testutil.h"
#include "sound/worker.h"

namespace {

using namespace std::chrono_literals;
using Worker = SoundWorker<std::string>;

// Commands served, in order; "hold" keeps the worker busy until let go.
struct Served {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> got;
    bool holding = false, letGo = false;
    void serve(std::string& c) {
        std::unique_lock<std::mutex> l(m);
        got.push_back(c);
        if (c == "hold") {
            holding = true;
            cv.notify_all();
            cv.wait(l, [&] { return letGo; });
        }
    }
    void waitHolding() {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return holding; });
    }
    void release() {
        std::lock_guard<std::mutex> l(m);
        letGo = true;
        cv.notify_all();
    }
    std::vector<std::string> now() {
        std::lock_guard<std::mutex> l(m);
        return got;
    }
};

TEST(SoundWorker, ServesInOrderAndANewerCommandReplacesTheWaitingOnes) {
    Served served;
    Worker w({[&](std::string& c) { served.serve(c); }, {}, {}});
    w.post("hold");
    served.waitHolding();
    w.post("a");
    w.post("b");
    EXPECT_EQ(w.pending(), 3u);  // two waiting, one being served
    w.replace("c");              // a and b give way; the one being served goes on
    w.post("d");
    served.release();
    ASSERT_TRUE(waitUntil([&] { return w.pending() == 0; }));
    EXPECT_EQ(served.now(), (std::vector<std::string>{"hold", "c", "d"}));
}

TEST(SoundWorker, DropLeavesTheWaitingCommandsUnservedAndTheEndRunsOnce) {
    Served served;
    std::atomic<int> ended{0};
    auto w = std::make_unique<Worker>(Worker::Body{[&](std::string& c) { served.serve(c); }, {}, [&] { ++ended; }});
    w->post("hold");
    served.waitHolding();
    w->post("dropped");
    w->drop();
    served.release();
    ASSERT_TRUE(waitUntil([&] { return w->pending() == 0; }));
    EXPECT_EQ(served.now(), (std::vector<std::string>{"hold"}));
    w->end();
    EXPECT_EQ(ended.load(), 1);
    w.reset();  // ending twice is harmless
    EXPECT_EQ(ended.load(), 1);
}

// The clock: looked at after the commands and at each deadline it gives;
// a far deadline holds up neither a command nor the end (were the worker
// asleep until it, this test would never finish).
TEST(SoundWorker, LooksAtItsClockAfterCommandsAndAtItsDeadlinesOnly) {
    std::atomic<int> looks{0}, served{0};
    std::atomic<bool> soon{true};
    Worker w({[&](std::string&) { ++served; },
              [&]() -> std::optional<Worker::Clock::time_point> {
                  ++looks;
                  return Worker::Clock::now() + (soon ? 5ms : std::chrono::milliseconds(3600s));
              },
              {}});
    // Deadlines 5 ms apart: the clock is looked at again and again.
    ASSERT_TRUE(waitUntil([&] { return looks >= 3; }));
    soon = false;
    ASSERT_TRUE(waitUntil([&] { return w.pending() == 0; }));
    const int before = looks;
    w.post("x");
    ASSERT_TRUE(waitUntil([&] { return served == 1 && w.pending() == 0; }));
    // One look after the command; whether one more came from a 5 ms deadline
    // still pending depends on the timing.
    EXPECT_GE(looks, before + 1);
    EXPECT_LE(looks, before + 2);
    w.end();
}

}  // namespace
