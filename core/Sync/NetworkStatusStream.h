#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace corvane {

// A stream of network states, true meaning the network is usable. The producer yields from its
// own thread; values wait here without limit until the consumer takes them, so a slow consumer
// loses none. The consumer ends the stream by destroying it or by cancelling a wait in next();
// either way the termination handler runs once and releases the producer.
class NetworkStatusStream {
    struct Channel;

public:
    // The producer's end; cheap to copy and safe from any thread. Values yielded after the
    // stream has ended are dropped.
    class Continuation {
    public:
        void yield(bool online) const;
        // No more values: the consumer takes those still waiting, then next() gives nothing.
        void finish() const;

    private:
        friend class NetworkStatusStream;
        explicit Continuation(std::shared_ptr<Channel> channel);

        std::shared_ptr<Channel> channel_;
    };

    // A new stream and the producer's end of it.
    static std::pair<NetworkStatusStream, Continuation> make();

    NetworkStatusStream(NetworkStatusStream&& other) noexcept = default;
    NetworkStatusStream& operator=(NetworkStatusStream&& other) noexcept;
    NetworkStatusStream(const NetworkStatusStream&) = delete;
    NetworkStatusStream& operator=(const NetworkStatusStream&) = delete;
    ~NetworkStatusStream();

    // Runs once, on the consumer's thread, when the consumer ends the stream; it stops the
    // producer and may wait for the producer's thread, which never waits for the consumer.
    // Runs at once when the stream has already been ended.
    void onTermination(std::function<void()> handler);

    // For one consumer thread. Blocks until a value is there. Gives nothing when the producer has finished and every
    // value has been taken, or when `stop` is requested, which ends the stream.
    std::optional<bool> next(std::stop_token stop = {});

private:
    explicit NetworkStatusStream(std::shared_ptr<Channel> channel);
    void terminate();

    std::shared_ptr<Channel> channel_;
};

}  // namespace corvane
