#include "VantorCore/Assistant/AssistantFiles.hpp"

#include "VantorCore/Json/BoundedParse.hpp"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <istream>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

namespace Integration {

namespace {

// Reads a descriptor in blocks for a stream; owns the descriptor.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd) {}
    ~DescriptorBuffer() override { ::close(fd_); }
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

protected:
    int_type underflow() override {
        ssize_t got;
        do {
            got = ::read(fd_, block_.data(), block_.size());
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return traits_type::eof();
        setg(block_.data(), block_.data(), block_.data() + got);
        return traits_type::to_int_type(block_[0]);
    }

private:
    int fd_;
    std::array<char, 1 << 16> block_{};
};

// Follows the document without building it: notes whether the top level is an object and
// whether its last "mcpServers" member is an object holding the server's name.
class ServerFinder {
public:
    using json = nlohmann::json;
    explicit ServerFinder(std::string_view name) : name_(name) {}

    bool found() const { return topIsObject_ && found_; }

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(json::number_integer_t) { return value(); }
    bool number_unsigned(json::number_unsigned_t) { return value(); }
    bool number_float(json::number_float_t, const json::string_t&) { return value(); }
    bool string(json::string_t&) { return value(); }
    bool binary(json::binary_t&) { return value(); }
    bool start_object(std::size_t) {
        if (depth_ == 0) topIsObject_ = true;
        if (depth_ == 1 && serversNext_) inServers_ = true;
        ++depth_;
        return true;
    }
    bool end_object() { return end(); }
    bool start_array(std::size_t) {
        ++depth_;
        return true;
    }
    bool end_array() { return end(); }
    bool key(json::string_t& key) {
        if (depth_ == 1) {
            serversNext_ = key == "mcpServers";
            if (serversNext_) found_ = false;  // a later member of that name wins, as in a parsed document
        } else if (depth_ == 2 && inServers_ && key == name_) {
            found_ = true;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    bool value() { return true; }
    bool end() {
        if (--depth_ == 1) inServers_ = false;
        return true;
    }

    std::string_view name_;
    int depth_ = 0;
    bool topIsObject_ = false;
    bool serversNext_ = false;
    bool inServers_ = false;
    bool found_ = false;
};

}  // namespace

bool hasServer(const std::filesystem::path& file, std::string_view name) {
    // Opening never blocks on a pipe someone left there; only a regular file is read.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    DescriptorBuffer buffer(fd);
    std::istream stream(&buffer);
    ServerFinder finder(name);
    Json::BoundedEvents events(finder, Json::Bounds{});
    return nlohmann::json::sax_parse(stream, &events) && finder.found();
}

}  // namespace Integration
