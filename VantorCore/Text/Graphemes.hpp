#pragma once
// Cutting text by user-perceived characters (grapheme clusters), so a cut never splits
// a letter from its accents, an emoji sequence or a CR LF pair.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Text {

// `text` whole when it holds at most `limit` grapheme clusters; else its first `limit`
// clusters followed by `mark`. The kept bytes are the text's own; ill-formed UTF-8
// counts one cluster per bad byte.
std::string shortened(std::string_view text, std::size_t limit, std::string_view mark);

// `text` whole when it holds at most `limit` clusters in at most 8 bytes per cluster of
// the limit. Otherwise, with an empty `mark`, its first `limit` clusters; with a mark, its
// first `limit` - 1 clusters and the mark; either way within 8 bytes per cluster kept, so
// one cluster of thousands of combining marks cannot swell the text (such a cluster is cut
// between its code points).
std::string clipped(std::string_view text, std::size_t limit, std::string_view mark);

// `text` cut or padded with spaces to exactly `width` grapheme clusters, for columns.
std::string fitted(std::string_view text, std::size_t width);

// The grapheme clusters of `text`, in order; ill-formed UTF-8 gives one per bad byte.
std::vector<std::string_view> clusters(std::string_view text);

// `text` without its last grapheme cluster (empty for an empty text).
std::string_view withoutLastCluster(std::string_view text);

}  // namespace Text
