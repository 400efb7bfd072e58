#pragma once
// The streams raw bytes of a sent job travel under (files in, output and artefacts back),
// the limits of their flow, and the check on job identifiers.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace RunnerStream {

enum class Kind { input, out, err, art };

// "in", "out", "err", "art".
std::string_view rawValue(Kind kind);
std::optional<Kind> kindFrom(std::string_view raw);

// Largest number of content bytes in one data frame.
inline constexpr std::size_t chunkBytes = 262144;
// Largest number of data frames of one job a sender keeps in flight.
inline constexpr int window = 4;

// "job:" + job + ":" + the kind's word.
std::string id(std::string_view job, Kind kind);

// Begins with "job:" and holds at most 100 characters (grapheme clusters).
bool isStreamID(std::string_view text);

// The job and kind of a stream identifier: the last colon separates the kind; the job
// part must not be empty. Nothing for anything else.
std::optional<std::pair<std::string, Kind>> parse(std::string_view text);

}  // namespace RunnerStream

// 1 to 64 characters, each an ASCII letter, an ASCII digit or "-".
bool isRunnerJobID(std::string_view text);
