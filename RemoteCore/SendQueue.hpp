#pragma once
// Messages waiting to go out on a pipe, each with its completion, written one write at a
// time (a write may carry several).

#include "RemoteCore/MessagePipe.hpp"

#include <deque>
#include <functional>
#include <string>
#include <vector>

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
    // The write of the first `count` items has ended: they leave the queue, then their
    // completions run in order (one may queue more, and start the next write).
    void finishFront(std::size_t count = 1) {
        writing = false;
        if (count == 1) {
            if (items.empty()) return;
            Item done = std::move(items.front());
            items.pop_front();
            queuedBytes -= done.bytes.size();
            if (done.completion) done.completion();
            return;
        }
        std::vector<std::function<void()>> completions;
        completions.reserve(count);
        for (; count > 0 && !items.empty(); --count) {
            queuedBytes -= items.front().bytes.size();
            completions.push_back(std::move(items.front().completion));
            items.pop_front();
        }
        for (auto& completion : completions)
            if (completion) completion();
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
