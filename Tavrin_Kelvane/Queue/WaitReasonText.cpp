/*
 * Turns a stored wait reason into its sentence by searching a fixed table, so a new reason needs
 * only a new row there.
 */
#include "Tavrin_Kelvane/Queue/WaitReasonText.hpp"

#include "VantorCore/Queue/WaitReason.hpp"

#include <string_view>

namespace {

// One row of the table. A `counted` text must end with an open bracket, because `waitReasonText`
// adds just the number and the closing one.
struct Sentence {
    std::string_view reason;
    std::string_view text;
    bool counted;  // the count follows in brackets
};

constexpr Sentence sentences[] = {
    {WaitReason::running, "ждёт: уже идут задачи (", true},
    {WaitReason::outsideSimulators, "ждёт: симуляторы вне очереди (", true},
    {WaitReason::settling, "ждёт: начатая задача ещё набирает нагрузку", false},
    {WaitReason::cpu, "ждёт: процессор занят", false},
    {WaitReason::thermal, "ждёт: Mac перегрет", false},
    {WaitReason::memory, "ждёт: не хватает памяти", false},
    {WaitReason::disk, "ждёт: мало места на диске", false},
    {WaitReason::load, "ждёт: Mac занят", false},
    {WaitReason::simulatorCap, "ждёт: лимит задач с симулятором", false},
};

}  // namespace

std::optional<std::string> waitReasonText(const std::optional<std::string>& reason, std::optional<std::int64_t> count) {
    if (!reason) return std::nullopt;
    for (const Sentence& s : sentences) {
        if (s.reason != *reason) continue;
        std::string text(s.text);
        // The running reason with a count of 2 ends in "задачи (2)", and without a count in
        // "задачи (0)".
        if (s.counted) text += std::to_string(count.value_or(0)) + ")";
        return text;
    }
    // A reason outside the table yields no sentence instead of showing its raw word.
    return std::nullopt;
}
