#pragma once
// A test's own descriptor limit for this process, given back when it ends.

#include <algorithm>
#include <sys/resource.h>

namespace hostHarness {

// This process's descriptor limit while it lives: at least `descriptors` more than a test
// holds besides (the connections of a test and the host's ends of them), when the hard
// limit allows it, or at most `descriptors`.
class DescriptorLimit {
public:
    static DescriptorLimit atLeast(rlim_t descriptors) { return DescriptorLimit(descriptors + 256, true); }
    static DescriptorLimit atMost(rlim_t descriptors) { return DescriptorLimit(descriptors, false); }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &kept_); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;
    bool set() const { return set_; }

private:
    DescriptorLimit(rlim_t descriptors, bool raise) {
        ::getrlimit(RLIMIT_NOFILE, &kept_);
        rlimit wanted = kept_;
        wanted.rlim_cur = raise ? std::max(kept_.rlim_cur, descriptors) : std::min(kept_.rlim_cur, descriptors);
        set_ = wanted.rlim_cur <= kept_.rlim_max && ::setrlimit(RLIMIT_NOFILE, &wanted) == 0;
    }
    rlimit kept_{};
    bool set_ = false;
};

}  // namespace hostHarness
