#include "Platform/CancellationError.h"
#include "Providers/IMAP/ConnectionLock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

namespace corvane {
namespace {

using ::testing::ElementsAre;

// Spins (yielding, never sleeping) until `count` acquirers wait, so each thread queues in a known order.
void untilWaiting(const ConnectionLock& lock, std::size_t count)
{
    while (lock.waiting() != count) {
        std::this_thread::yield();
    }
}

class Admissions {
public:
    void record(int who)
    {
        std::lock_guard guard(mutex_);
        order_.push_back(who);
    }
    std::vector<int> order()
    {
        std::lock_guard guard(mutex_);
        return order_;
    }

private:
    std::mutex mutex_;
    std::vector<int> order_;
};

TEST(ConnectionLockTest, AdmitsWaitersInArrivalOrderAndQueuesANewcomerBehindThem)
{
    ConnectionLock lock;
    Admissions admissions;
    std::jthread latecomer;
    lock.acquire();
    std::vector<std::jthread> waiters;
    for (int who = 1; who <= 3; ++who) {
        waiters.emplace_back([&, who] {
            lock.acquire();
            admissions.record(who);
            if (who == 1) {
                // Arrives while the lock is being handed over: it must wait behind 2 and 3.
                latecomer = std::jthread([&] {
                    lock.acquire();
                    admissions.record(4);
                    lock.release();
                });
                untilWaiting(lock, 3);
            }
            lock.release();
        });
        untilWaiting(lock, static_cast<std::size_t>(who));
    }
    lock.release();
    waiters.clear();
    latecomer.join();
    EXPECT_THAT(admissions.order(), ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(lock.waiting(), 0u);
}

TEST(ConnectionLockTest, IsNotReentrant)
{
    ConnectionLock lock;
    lock.acquire();
    EXPECT_THROW(lock.acquire(), std::logic_error);

    // The refused attempt left no place in line behind: another thread still waits for the holder.
    bool admitted = false;
    std::jthread other([&] {
        lock.acquire();
        admitted = true;
        lock.release();
    });
    untilWaiting(lock, 1);
    lock.release();
    other.join();
    EXPECT_TRUE(admitted);
}

TEST(ConnectionLockTest, AStoppedWaiterGivesUpItsPlace)
{
    ConnectionLock lock;
    Admissions admissions;
    lock.acquire();
    std::stop_source cancel;
    std::jthread stopped([&] {
        try {
            lock.acquire(cancel.get_token());
            admissions.record(1);
            lock.release();
        } catch (const CancellationError&) {
            admissions.record(-1);
        }
    });
    untilWaiting(lock, 1);
    std::jthread next([&] {
        lock.acquire();
        admissions.record(2);
        lock.release();
    });
    untilWaiting(lock, 2);
    cancel.request_stop();
    stopped.join();
    EXPECT_EQ(lock.waiting(), 1u);
    lock.release();
    next.join();
    EXPECT_THAT(admissions.order(), ElementsAre(-1, 2));

    // Nothing is left holding the abandoned ticket: the lock is free.
    lock.acquire();
    EXPECT_EQ(lock.waiting(), 0u);
    lock.release();
}

}  // namespace
}  // namespace corvane
