#pragma once
// The Asio side of a link queue, for the pipes' own sources only: Asio's headers are heavy,
// so nothing that other modules include pulls them in.

#include "RemoteCore/LinkQueue.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <optional>
#include <thread>

namespace Remote {

struct LinkQueue::Io {
    boost::asio::io_context context{1};
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keep;
    std::thread thread;
};

}  // namespace Remote
