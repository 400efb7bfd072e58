/*
 * Holds the shared input of the tmux comparison as plain data, built once and handed out by
 * reference. OracleTest makes one test of each entry: it captures a tmux pane fed with the bytes,
 * then feeds a mirror of the same size with them, first whole and then cut in two at each byte
 * position. An entry therefore needs no expected result, since tmux supplies it.
 */
#pragma once
// Byte streams that exercise the engine, each with the pane size it is fed to: checked
// against tmux and replayed.

#include <string>
#include <vector>

// The name becomes part of the GoogleTest test name, so it must be unique and hold only letters,
// digits and underscores.
struct OracleFixture {
    const char* name;
    int cols;
    int rows;
    // Built from string literals, so a zero byte would end it early. Each byte adds another cut,
    // with a new mirror fed the full stream, so long streams slow the test quickly.
    std::string bytes;
    // Rows leave a scroll region that is not the full screen: tmux keeps them in its
    // history, the engine does not, so only the screens are compared.
    bool screenOnly = false;
};

// Every line ends with a line break, so the cursor is left on an empty row below the last one. On
// a 5-row pane, 20 lines take 21 rows, so 16 of them scroll into the history. A count of 0 gives
// an empty string.
inline std::string numberedLines(int count) {
    std::string out;
    for (int i = 1; i <= count; ++i) out += "line " + std::to_string(i) + "\r\n";
    return out;
}

inline const std::vector<OracleFixture>& oracleFixtures() {
    // Built on the first call, so it doesn't depend on the order in which other files' globals are
    // set up. Sizes are chosen with the bytes: in wideLastColumn nine letters leave one free
    // column out of ten, too few for the wide character that follows. Literals are split, as in
    // "\x1b" "D", where the next character would otherwise be read as a hex digit.
    static const std::vector<OracleFixture> all = {
        {"sgr16", 40, 4,
         "\x1b[31mred\x1b[42mgreen\x1b[0m \x1b[1;94mbright\x1b[0m\x1b[7minv\x1b[27m \x1b[3;4;9mstyled\x1b[0m"
         "\r\n\x1b[5mblink\x1b[25m \x1b[103;30mbg\x1b[39;49m plain \x1b[44m  \x1b[0m"},
        {"sgr256rgb", 40, 4,
         "\x1b[38;5;208morange\x1b[48;5;17mnavy\x1b[0m \x1b[38;2;10;200;30mrgb\x1b[48;2;1;2;3mbg\x1b[0m\r\n"
         "\x1b[38:2::255:0:128mcolon\x1b[0m \x1b[48:5:99mpal\x1b[0m \x1b[4:3mcurly\x1b[4:0mnone\x1b[0m \x1b[38;5;9mnine\x1b[0m"},
        {"dimHidden", 30, 3, "\x1b[2mdim\x1b[22m \x1b[8mhidden\x1b[28m \x1b[1;2mboth\x1b[22mnone \x1b[2;7mdr\x1b[0m"},
        {"wide", 20, 3, "\xe6\xbc\xa2\xe5\xad\x97\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\r\nab\xe6\xbc\xa2" "c"},
        {"wideLastColumn", 10, 3, "abcdefghi\xe6\xbc\xa2x"},
        {"halfOverwrittenWide", 20, 3,
         "\xe6\xbc\xa2\xe5\xad\x97\x1b[1;3Hy\r\n\xe6\xbc\xa2\xe5\xad\x97\x1b[2;2H\xe3\x83\x86"},
        {"combining", 20, 3, "e\xcc\x81 a\xcc\x81\xcc\xa3 \xe6\xbc\xa2\xcc\x81 x\r\nn\xcc\x83o"},
        {"scrollRegion", 20, 8,
         "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\x1b[3;6r\x1b[6;1Hx\n\ny\x1b[3;1H\x1bM\x1bMtop\x1b[r"
         "\x1b[2;7r\x1b[?6h\x1b[1;1Horigin\x1b[6;2Hsix\x1b[?6l\x1b[r\x1b[8;1Hend",
         true},
        {"regionAfterWholeScreenScrolls", 20, 5,
         numberedLines(9) + "\x1b[2;4r\x1b[4;1H\n\nX\x1b[2;1H\x1b[L\x1b[3;1H\x1b[M\x1b[r\x1b[5;1Hend\r\nmore\r\n" +
             numberedLines(3) + "\x1b[1;1H\x1b[2T\x1b[1S",
         true},
        {"insertDeleteLines", 20, 6,
         "a1\r\nb2\r\nc3\r\nd4\r\ne5\r\nf6\x1b[2;1H\x1b[2L\x1b[5;1H\x1b[1M\x1b[2;5r\x1b[3;1H\x1b[3M\x1b[r\x1b[44m\x1b[1;1H\x1b[L\x1b[0mz"},
        {"insertDeleteCells", 20, 3,
         "abcdefghij\x1b[1;3H\x1b[2@\x1b[1;8H\x1b[3P\r\n0123456789\x1b[2;2H\x1b[44m\x1b[2@\x1b[1P\x1b[0m\r\nxyz\x1b[3;1H\x1b[4h12\x1b[4l"},
        {"eraseHistory", 20, 5, numberedLines(20) + "\x1b[3Jafter\r\n" + numberedLines(3)},
        {"tabs", 30, 4, "a\tb\tc\r\n\x1b[2;5H\x1bH\r\tX\tY\r\n\x1b[3g\tZ\r\n\x1b[1;9H\x1b[g\x1b[4;1H\tW"},
        {"wrap", 10, 5, "abcdefghijklmnopqrstuvwxy\r\n\x1b[?7l0123456789ABCDEF\x1b[?7h\r\n0123456789\x1b[1A\r\nq"},
        {"alternateScreen", 20, 5, "main text\r\nmore\x1b[?1049halt text\x1b[3;4Hin alt\x1b[?1h\x1b[?1000h"},
        {"alternateLeft", 20, 5,
         "main\r\nkept" + numberedLines(8) + "\x1b[?1049hgone\x1b[?1049l\x1b[?47hx\x1b[?47l\x1b[?1047hy\x1b[?1047lz"},
        {"clearAfterScrollback", 20, 10, numberedLines(30) + "\x1b[H\x1b[2J$ "},
        {"mouseModes", 20, 3, "\x1b[?1002h\x1b[?1006h\x1b[?1h"},
        {"mouseAny", 20, 3, "\x1b[?1000h\x1b[?1003h"},
        {"mouseOff", 20, 3, "\x1b[?1000h\x1b[?1006h\x1b[?1006l\x1b[?1000l\x1b[?1h\x1b[?1l"},
        {"cursorMoves", 20, 6,
         "\x1b[3;5HA\x1b[2AB\x1b[3BC\x1b[4CD\x1b[2DE\x1b[1EF\x1b[2FG\x1b[12GH\x1b[2dI\x1b[15`J\x1b[99;99HK\x1b[;3HL"},
        {"erase", 20, 5,
         "aaaaaaaaaa\r\nbbbbbbbbbb\r\ncccccccccc\r\ndddddddddd\r\neeeeeeeeee\x1b[1;4H\x1b[K\x1b[2;4H\x1b[1K\x1b[3;4H\x1b[2K"
         "\x1b[4;3H\x1b[3X\x1b[5;5H\x1b[1J\x1b[5;8H\x1b[0J"},
        {"scrollUpDown", 20, 5, "1\r\n2\r\n3\r\n4\r\n5\x1b[2S\x1b[1T\x1b[5;1H\x1b" "D\x1b" "Ex\x1b[1;1H\x1bMtop"},
        {"saveRestore", 20, 4, "\x1b[2;3H\x1b[31m\x1b" "7\x1b[4;10H\x1b[0mplain\x1b" "8red\x1b[0m"},
        {"fullReset", 20, 5, "hist\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\x1b[31m\x1b[?1h\x1b[?1000h\x1b[2;3r\x1b" "cx\x1b[5;1Hy"},
        {"repeat", 20, 3, "ab\x1b[3b\r\n\x1b[31mx\x1b[2b\x1b[0m"},
    };
    return all;
}

