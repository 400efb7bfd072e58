#pragma once
// A program's arguments and environment made ready before fork(), so that the child only
// redirects descriptors and calls execve: a child of a process with other threads must not
// allocate, or it may wait forever on a lock another thread held when it was forked.

#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

class PreparedExec {
public:
    // `program` is a path (no PATH search); `arguments` follow it as argv[1…]. The
    // environment is this process's with `overrides` set on top.
    PreparedExec(std::string program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& overrides = {})
        : program_(std::move(program)) {
        args_.push_back(program_);
        args_.insert(args_.end(), arguments.begin(), arguments.end());
        for (char** e = environ; e && *e; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('='));
            if (!overrides.count(name)) env_.push_back(entry);
        }
        for (const auto& [name, value] : overrides) env_.push_back(name + "=" + value);
        for (std::string& a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        for (std::string& e : env_) envp_.push_back(e.data());
        envp_.push_back(nullptr);
    }
    PreparedExec(const PreparedExec&) = delete;
    PreparedExec& operator=(const PreparedExec&) = delete;

    // In the child: becomes the program, or ends with 127.
    [[noreturn]] void exec() const {
        ::execve(program_.c_str(), argv_.data(), envp_.data());
        ::_exit(127);
    }

private:
    std::string program_;
    std::vector<std::string> args_;
    std::vector<std::string> env_;
    std::vector<char*> argv_;
    std::vector<char*> envp_;
};
