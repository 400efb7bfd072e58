#pragma once
// The AI page a paired device shows, its pending proposal and the owner's answer to it.

#include "RemoteCore/Wire/LiveProgress.hpp"
#include "RemoteCore/Wire/RemoteQueue.hpp"
#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/RecordEquality.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One app a proposal would quit.
struct RemoteProposalItem {
    std::string name;
    std::string bundlePath;  // identifies the item in an answer
    std::int64_t memoryMB = 0;
    std::int64_t cpu = 0;               // percent, rounded half away from zero
    std::optional<std::string> answer;  // "quit" or "kept"; absent while unanswered

    friend bool operator==(const RemoteProposalItem& a, const RemoteProposalItem& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("bundlePath", self.bundlePath)("memoryMB", self.memoryMB)("cpu", self.cpu)("answer",
                                                                                                         self.answer);
    }
};

// A pending suggestion to quit heavy apps.
struct RemoteProposal {
    std::string id;
    Date created{};
    std::string source;
    std::string reason;
    std::vector<RemoteProposalItem> items;
    using Item = RemoteProposalItem;

    friend bool operator==(const RemoteProposal& a, const RemoteProposal& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("created", self.created)("source", self.source)("reason", self.reason)("items", self.items);
    }
};

// The owner's answer to one app of a proposal.
struct RemoteProposalAnswer {
    std::string id;  // the proposal's id
    std::string bundlePath;
    bool quit = false;

    friend bool operator==(const RemoteProposalAnswer& a, const RemoteProposalAnswer& b) {
        return Json::sameRecord(a, b);
    }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("bundlePath", self.bundlePath)("quit", self.quit);
    }
};

// The AI page.
struct RemoteAI {
    std::vector<LiveProgressItem> sessions;
    std::optional<RemoteProposal> proposal;
    Date at{};  // when the page was built
    std::optional<RemoteQuota> quota;
    std::optional<std::int64_t> queue;  // jobs in the shared queue
    // The sessions in display order: waiting, then working, then done; newest first within one.
    std::vector<LiveProgressItem> orderedSessions() const;

    friend bool operator==(const RemoteAI& a, const RemoteAI& b) { return Json::sameRecord(a, b); }

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("sessions", self.sessions)("proposal", self.proposal)("at", self.at)("quota", self.quota)("queue",
                                                                                                     self.queue);
    }
};
