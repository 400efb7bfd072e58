// The binary form of property lists ("bplist00"): a header, the objects, a table of
// their offsets and a 32-byte trailer naming the sizes, the object count, the root and
// where the table starts. Every number read from the file is checked against the file
// before it is used.

#include "Platform/PropertyListForms.hpp"

#include <cstring>
#include <unordered_set>

namespace PropertyList {

namespace {

// Turns the bytes of a binary property list into a Value tree, or into nullopt at the first thing
// that does not hold. parseBinary makes one reader and calls read, which takes the trailer and
// sets the table position, the sizes and two budgets; the other methods rely on these members, so
// nothing can be decoded before that. From there object and container call each other: object
// finds an object by its index and decodes it, and container turns the references of a collection
// back into indexes. The budgets and the set of containers in progress are shared by the whole
// descent.
constexpr std::size_t headerSize = 8;
constexpr std::size_t trailerSize = 32;

class BinaryReader {
public:
    explicit BinaryReader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<Value> read() {
        // Without the size test, the subtraction for the trailer would wrap round on a short
        // input. The smallest input let through has 40 bytes.
        if (bytes_.size() < headerSize + trailerSize || !bytes_.starts_with("bplist00")) return std::nullopt;
        const std::size_t trailer = bytes_.size() - trailerSize;
        offsetSize_ = byte(trailer + 6);
        referenceSize_ = byte(trailer + 7);
        const std::uint64_t count = sized(trailer + 8, 8);
        const std::uint64_t top = sized(trailer + 16, 8);
        tableStart_ = sized(trailer + 24, 8);
        // Tested before use: offsetSize_ is a divisor below, and sized can hold no more than eight
        // bytes in its result.
        if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8) return std::nullopt;
        // Every object takes at least one byte between the header and the table.
        if (count == 0 || count > bytes_.size() || top >= count) return std::nullopt;
        // Dividing the room, rather than multiplying the count, keeps a huge count from
        // overflowing. With 50 bytes between table start and trailer and 2-byte offsets, 25
        // entries fit and a count of 26 is refused.
        if (tableStart_ < headerSize || tableStart_ > trailer || (trailer - tableStart_) / offsetSize_ < count)
            return std::nullopt;
        count_ = count;
        // Shared objects are copied where they are used: what a copy may cost is bounded
        // by the file's size, so a small file cannot expand into a huge tree.
        valuesLeft_ = bytes_.size() + 1;
        // For a file of 1000 bytes the two budgets allow 1001 values and 20096 bytes of text and
        // data over the whole tree.
        bytesLeft_ = 16 * bytes_.size() + 4096;
        return object(top, 1);
    }

private:
    // Indexes without a check, so the range has to be established by the caller. The cast keeps
    // bytes from 0x80 up from turning negative where char is signed, which would spoil the number
    // built in sized.
    std::uint8_t byte(std::uint64_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }

    // A big-endian unsigned number of `size` bytes at `at`, which the caller checked.
    std::uint64_t sized(std::uint64_t at, std::size_t size) const {
        std::uint64_t n = 0;
        for (std::size_t i = 0; i < size; ++i) n = (n << 8) | byte(at + i);
        return n;
    }

    // Objects must end before the offset table, so the limit is tableStart_ and not the file's
    // size. Subtracting after the first test avoids the overflow that at + length could have.
    bool fits(std::uint64_t at, std::uint64_t length) const {
        return at <= tableStart_ && length <= tableStart_ - at;
    }

    std::optional<std::uint64_t> offsetOf(std::uint64_t index) const {
        // The index must be below count_ for this entry to lie inside the table; read ensures that
        // for the root and container for each reference.
        const std::uint64_t offset = sized(tableStart_ + index * offsetSize_, offsetSize_);
        if (offset < headerSize || offset >= tableStart_) return std::nullopt;
        return offset;
    }

    // The length that follows a marker whose low nibble is 0xF: an integer object.
    std::optional<std::uint64_t> lengthAt(std::uint64_t& at, std::uint8_t nibble) const {
        // A nibble from 0 to 14 is the length itself and leaves `at` alone. Otherwise an integer
        // object follows: after the marker 0x5F, the bytes 0x11 0x01 0x00 announce two bytes
        // holding 256, and `at` moves on by 3 to the first byte of content.
        if (nibble != 0x0F) return nibble;
        if (!fits(at, 1) || (byte(at) & 0xF0) != 0x10) return std::nullopt;
        const std::size_t size = std::size_t{1} << (byte(at) & 0x0F);
        if (size > 8 || !fits(at + 1, size)) return std::nullopt;
        const std::uint64_t n = sized(at + 1, size);
        at += 1 + size;
        return n;
    }

    std::optional<Value> object(std::uint64_t index, int depth) {
        // Counted per visit and not per object: an object referred to from ten places costs ten.
        if (valuesLeft_ == 0) return std::nullopt;
        --valuesLeft_;
        const std::optional<std::uint64_t> offset = offsetOf(index);
        if (!offset) return std::nullopt;
        std::uint64_t at = *offset;
        const std::uint8_t marker = byte(at++);
        const std::uint8_t nibble = marker & 0x0F;
        switch (marker >> 4) {
            case 0x0:
                if (marker == 0x08) return Value(false);
                if (marker == 0x09) return Value(true);
                return std::nullopt;
            case 0x1: {
                if (nibble > 4) return std::nullopt;
                const std::size_t size = std::size_t{1} << nibble;
                if (!fits(at, size)) return std::nullopt;
                if (size == 16) {
                    // A 128-bit integer: taken when it fits in 64 signed bits.
                    const std::uint64_t high = sized(at, 8), low = sized(at + 8, 8);
                    const bool negative = static_cast<std::int64_t>(low) < 0;
                    // The high half must be the sign extension of the low one: all ones when that
                    // is negative, else zero. A zero high half with 0x8000000000000000 below it is
                    // 2^63, one more than the type holds, and is refused.
                    if (high != (negative ? ~std::uint64_t{0} : 0)) return std::nullopt;
                    return Value(static_cast<std::int64_t>(low));
                }
                // 1, 2 and 4 bytes are unsigned, 8 bytes signed.
                return Value(static_cast<std::int64_t>(sized(at, size)));
            }
            case 0x2: {
                if (nibble == 2 && fits(at, 4)) {
                    // The number is put together from its big-endian bytes first and its bits are
                    // copied afterwards, so the machine's own byte order does not matter.
                    const auto bits = static_cast<std::uint32_t>(sized(at, 4));
                    float f;
                    std::memcpy(&f, &bits, 4);
                    return Value(static_cast<double>(f));
                }
                if (nibble == 3 && fits(at, 8)) return Value(realAt(at));
                return std::nullopt;
            }
            case 0x3:
                if (marker == 0x33 && fits(at, 8)) return Value(Date{realAt(at)});
                return std::nullopt;
            case 0x4: {
                const auto length = lengthAt(at, nibble);
                if (!length || !fits(at, *length) || !spend(*length)) return std::nullopt;
                return Value(Data{std::string(bytes_.substr(at, *length))});
            }
            case 0x5: {
                const auto length = lengthAt(at, nibble);
                if (!length || !fits(at, *length) || !spend(*length)) return std::nullopt;
                std::string text(bytes_.substr(at, *length));
                // This marker is for ASCII text; other characters come as UTF-16 under 0x6.
                for (char c : text)
                    if (static_cast<unsigned char>(c) > 0x7F) return std::nullopt;
                return Value(std::move(text));
            }
            case 0x6: {
                const auto length = lengthAt(at, nibble);
                // The length counts 16-bit units. The first test keeps the products from
                // overflowing. Three bytes a unit is the most that UTF-8 needs, as a surrogate
                // pair takes four bytes for two units.
                if (!length || *length > tableStart_ / 2 || !fits(at, *length * 2) || !spend(*length * 3))
                    return std::nullopt;
                return utf16Text(at, *length);
            }
            case 0xA:
            case 0xC:
            case 0xD: return container(marker >> 4, index, at, nibble, depth);
            default: return std::nullopt;
        }
    }

    double realAt(std::uint64_t at) const {
        const std::uint64_t bits = sized(at, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }

    bool spend(std::uint64_t n) {
        if (n > bytesLeft_) return false;
        bytesLeft_ -= n;
        return true;
    }

    std::optional<Value> utf16Text(std::uint64_t at, std::uint64_t units) const {
        std::string out;
        for (std::uint64_t i = 0; i < units; ++i) {
            char32_t c = static_cast<char32_t>(sized(at + 2 * i, 2));
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
                const auto low = static_cast<char32_t>(sized(at + 2 * (i + 1), 2));
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600. The second half is used up here, hence the extra step of i.
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
            if (c >= 0xD800 && c <= 0xDFFF) return std::nullopt;  // half of a pair
            appendUtf8(out, c);
        }
        return Value(std::move(out));
    }


    // An array (0xA), a set (0xC, read as an array) or a dictionary (0xD) whose
    // references start at `at`.
    std::optional<Value> container(int kind, std::uint64_t index, std::uint64_t at, std::uint8_t nibble, int depth) {
        // The set holds the containers on the path from the root to here, not all those seen so
        // far. An index met again below itself is a cycle, while two siblings may share one
        // container.
        if (depth > deepestNesting || !inProgress_.insert(index).second) return std::nullopt;  // too deep, or a cycle
        // Takes the index out again on every way out of the function; without it, the second use
        // of a shared container would look like a cycle.
        struct Leave {
            std::unordered_set<std::uint64_t>& set;
            std::uint64_t index;
            ~Leave() { set.erase(index); }
        } leave{inProgress_, index};
        const auto length = lengthAt(at, nibble);
        const std::uint64_t slots = kind == 0xD ? 2 : 1;
        // The division bounds the length first, so the product given to fits cannot overflow.
        if (!length || *length > tableStart_ / (referenceSize_ * slots) ||
            !fits(at, *length * slots * referenceSize_))
            return std::nullopt;
        const auto reference = [&](std::uint64_t i) -> std::optional<std::uint64_t> {
            const std::uint64_t r = sized(at + i * referenceSize_, referenceSize_);
            // offsetOf does not test the index, so one outside the table has to be stopped here.
            if (r >= count_) return std::nullopt;
            return r;
        };
        if (kind != 0xD) {
            Array items;
            for (std::uint64_t i = 0; i < *length; ++i) {
                const auto r = reference(i);
                std::optional<Value> item = r ? object(*r, depth + 1) : std::nullopt;
                if (!item) return std::nullopt;
                items.push_back(std::move(*item));
            }
            return Value(std::move(items));
        }
        Dictionary entries;
        for (std::uint64_t i = 0; i < *length; ++i) {
            const auto k = reference(i);
            // All the key references come first, then all the value references: with three
            // entries, the key in slot 1 has its value in slot 4.
            const auto v = reference(*length + i);
            if (!k || !v) return std::nullopt;
            std::optional<Value> key = object(*k, depth + 1);
            if (!key || !key->string()) return std::nullopt;  // keys are texts
            std::optional<Value> value = object(*v, depth + 1);
            if (!value) return std::nullopt;
            // When a key is repeated, the last value stays.
            entries.insert_or_assign(*key->string(), std::move(*value));
        }
        return Value(std::move(entries));
    }

    // A view of the caller's bytes, which must outlive the reader; texts and data are copied out
    // of it.
    std::string_view bytes_;
    std::size_t offsetSize_ = 0;
    std::size_t referenceSize_ = 0;
    std::uint64_t tableStart_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t valuesLeft_ = 0;
    std::uint64_t bytesLeft_ = 0;
    std::unordered_set<std::uint64_t> inProgress_;
};

}  // namespace

std::optional<Value> parseBinary(std::string_view bytes) { return BinaryReader(bytes).read(); }

}  // namespace PropertyList
