#pragma once
// One finished job of the queue history.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Queue/JobLoad.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct QueueTicket;

struct QueueRecord {
    enum class Result {
        done,           // "done"
        failed,         // "failed"
        removed,        // "removed"
        gaveUp,         // "gaveUp"
        timedOut,       // "timedOut"
        stoppedSilent,  // "stoppedSilent"; written as "failed" with this as the reason
        simulatorDown,  // "simulatorDown"; written as "failed" with this as the reason
    };
    static constexpr std::array<Result, 7> allResults{Result::done,     Result::failed,        Result::removed,
                                                      Result::gaveUp,   Result::timedOut,      Result::stoppedSilent,
                                                      Result::simulatorDown};

    std::string id;
    std::string label;
    std::string folder;
    Date created{};
    std::optional<Date> started;
    Date ended{};  // when the job left the queue
    Result result = Result::done;
    std::optional<std::int32_t> status;  // the command's exit status, when there was one
    std::optional<std::string> runnerName;
    std::optional<std::vector<std::string>> waitedFor;  // the ticket's wait reasons
    std::optional<JobLoad> startLoad;
    std::optional<JobLoad> peakLoad;
    std::optional<JobLoad> endLoad;

    QueueRecord() = default;
    // The record of a ticket that left the queue at `ended`.
    QueueRecord(const QueueTicket& ticket, Date ended, Result result, std::optional<std::int32_t> status = std::nullopt,
                std::optional<JobLoad> endLoad = std::nullopt);

    bool operator==(const QueueRecord&) const = default;

    // The last component of `folder` (a trailing slash ignored); empty for no folder.
    std::string project() const;

    // Exactly the seven raw values; anything else is absent.
    static std::optional<Result> resultFrom(std::string_view raw);
};

std::string_view rawValue(QueueRecord::Result result);

// A record's JSON carries one key beyond its fields, "reason": the results that older
// readers do not know are written as "failed" with the result in "reason". On reading,
// a known "reason" wins, then a known "result"; anything else reads as failed.
void jsonEncode(Json::Writer& w, const QueueRecord& record);
void jsonDecode(const Json::Value& v, QueueRecord& record);
