/*
 * Builds history records from tickets and carries them to and from JSON. One table links results
 * and their names in both directions. Two results are written as "failed" with their real name
 * under "reason", and decoding joins the pair again. Writing goes straight from the record while
 * reading fills a StoredRecord first, so the list of keys stands in two places that must agree.
 */
#include "VantorCore/Queue/QueueRecord.hpp"

#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Text/RawNames.hpp"

#include <utility>

namespace {

// rawValue searches this by result and resultFrom by name, so a new Result needs a row here to be
// written and read back.
constexpr std::pair<QueueRecord::Result, std::string_view> resultNames[] = {
    {QueueRecord::Result::done, "done"},
    {QueueRecord::Result::failed, "failed"},
    {QueueRecord::Result::removed, "removed"},
    {QueueRecord::Result::gaveUp, "gaveUp"},
    {QueueRecord::Result::timedOut, "timedOut"},
    {QueueRecord::Result::stoppedSilent, "stoppedSilent"},
    {QueueRecord::Result::simulatorDown, "simulatorDown"},
};

// The record as it stands in the history files.
struct StoredRecord {
    std::string id;
    std::string label;
    std::string folder;
    Date created{};
    std::optional<Date> started;
    Date ended{};
    // Kept as text, so that a name not in the table still gets as far as jsonDecode, which settles
    // what it means.
    std::string result;
    // Has no field of its own in QueueRecord; jsonDecode folds it into the result.
    std::optional<std::string> reason;
    std::optional<std::int32_t> status;
    std::optional<std::string> runnerName;
    std::optional<std::vector<std::string>> waitedFor;
    std::optional<JobLoad> startLoad;
    std::optional<JobLoad> peakLoad;
    std::optional<JobLoad> endLoad;

    // These keys must match the ones jsonEncode writes; a key renamed on one side only would not
    // be found on reading.
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("label", self.label)("folder", self.folder)("created", self.created)(
            "started", self.started)("ended", self.ended)("result", self.result)("reason", self.reason)(
            "status", self.status)("runnerName", self.runnerName)("waitedFor", self.waitedFor)(
            "startLoad", self.startLoad)("peakLoad", self.peakLoad)("endLoad", self.endLoad);
    }
};

// Decides both "result" and "reason" in jsonEncode. Decoding does not ask it: any known name under
// "reason" is accepted there.
bool travelsAsReason(QueueRecord::Result result) {
    return result == QueueRecord::Result::stoppedSilent || result == QueueRecord::Result::simulatorDown;
}

}  // namespace

std::string_view rawValue(QueueRecord::Result result) { return RawNames::nameOf(resultNames, result); }

std::optional<QueueRecord::Result> QueueRecord::resultFrom(std::string_view raw) { return RawNames::valueOf(resultNames, raw); }

// Takes copies of the ticket's fields, so the record stays valid after finish erases the ticket.
QueueRecord::QueueRecord(const QueueTicket& ticket, Date ended, Result result, std::optional<std::int32_t> status,
                         std::optional<JobLoad> endLoad)
    : id(ticket.id),
      label(ticket.label),
      folder(ticket.folder),
      created(ticket.created),
      started(ticket.started),
      ended(ended),
      result(result),
      status(status),
      runnerName(ticket.runnerName),
      waitedFor(ticket.waitReasons),
      startLoad(ticket.startLoad),
      peakLoad(ticket.peakLoad),
      endLoad(std::move(endLoad)) {}

std::string QueueRecord::project() const { return projectOfFolder(folder); }

void jsonEncode(Json::Writer& w, const QueueRecord& record) {
    // The stored record's members, written from the record itself (a history is written
    // whole at each append, so copying every record first would cost more than writing it).
    const bool asReason = travelsAsReason(record.result);
    // stoppedSilent gives result "failed" and reason "stoppedSilent"; timedOut gives result
    // "timedOut" and an absent reason.
    const std::string result(rawValue(asReason ? QueueRecord::Result::failed : record.result));
    const std::optional<std::string> reason =
        asReason ? std::optional<std::string>(std::string(rawValue(record.result))) : std::nullopt;
    w.beginObject();
    Json::detail::FieldWriter io{w};
    io("id", record.id)("label", record.label)("folder", record.folder)("created", record.created)(
        "started", record.started)("ended", record.ended)("result", result)("reason", reason)(
        "status", record.status)("runnerName", record.runnerName)("waitedFor", record.waitedFor)(
        "startLoad", record.startLoad)("peakLoad", record.peakLoad)("endLoad", record.endLoad);
    w.endObject();
}

void jsonDecode(const Json::Value& v, QueueRecord& record) {
    StoredRecord stored;
    Json::decode(v, stored);
    std::optional<QueueRecord::Result> result;
    // Tried first because "result" says only "failed" for the two split results. An unknown reason
    // leaves this empty, so the next line still reads a result such as "removed".
    if (stored.reason) result = QueueRecord::resultFrom(*stored.reason);
    if (!result) result = QueueRecord::resultFrom(stored.result);

    // Every field is assigned, so nothing from an earlier use of `record` remains. This starts
    // only once decoding has returned, so an exception from it would leave `record` untouched.
    record.id = std::move(stored.id);
    record.label = std::move(stored.label);
    record.folder = std::move(stored.folder);
    record.created = stored.created;
    record.started = stored.started;
    record.ended = stored.ended;
    // An unknown name costs only the exact result; the rest of the record is still kept.
    record.result = result.value_or(QueueRecord::Result::failed);
    record.status = stored.status;
    record.runnerName = std::move(stored.runnerName);
    record.waitedFor = std::move(stored.waitedFor);
    record.startLoad = std::move(stored.startLoad);
    record.peakLoad = std::move(stored.peakLoad);
    record.endLoad = std::move(stored.endLoad);
}
