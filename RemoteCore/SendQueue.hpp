#pragma once
// Messages waiting to go out on a pipe, each with its completion, written one at a time.

#include "RemoteCore/MessagePipe.hpp"

#include <deque>
#include <functional>
#include <string>

namespace Remote {

struct SendQueue {
    struct Item {
        std::string bytes;
        std::function<void()> completion;
    };
    std::deque<Item> items;
    std::size_t queuedBytes = 0;
    bool writing = false;

    // False when more than MessagePipe::largestQueued bytes wait after this one.
    bool push(std::string bytes, std::function<void()> completion) {
        queuedBytes += bytes.size();
        items.push_back({std::move(bytes), std::move(completion)});
        return queuedBytes <= MessagePipe::largestQueued;
    }
    // The write of the front item has ended: it leaves the queue and its completion runs.
    void finishFront() {
        writing = false;
        if (items.empty()) return;
        Item done = std::move(items.front());
        items.pop_front();
        queuedBytes -= done.bytes.size();
        if (done.completion) done.completion();
    }
    // Empties the queue, running every completion.
    void drop() {
        std::deque<Item> dropped = std::move(items);
        items.clear();
        queuedBytes = 0;
        for (Item& item : dropped)
            if (item.completion) item.completion();
    }
    // True when the front item may be written now; marks it as being written.
    bool startWrite() {
        if (writing || items.empty()) return false;
        writing = true;
        return true;
    }
};

}  // namespace Remote
