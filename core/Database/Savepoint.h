#pragma once

#include <string>
#include <string_view>

namespace corvane {

class Connection;

// A savepoint inside the caller's transaction: a part of a write that can fail alone. The
// destructor rolls the part back (and releases the savepoint) unless release() kept it; it never
// throws. Its statements are the connection's reusable ones, so a loop may open one per item.
class Savepoint {
public:
    // The name is a fixed identifier of the code, never outside text: anything but letters,
    // digits and underscores throws std::invalid_argument.
    Savepoint(Connection& connection, std::string_view name);
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    ~Savepoint();

    void release();

private:
    Connection& connection_;
    std::string name_;
    bool open_ = true;
};

}  // namespace corvane
