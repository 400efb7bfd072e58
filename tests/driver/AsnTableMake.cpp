/*
 * Builds the table image in memory from the TSV, then writes it deflated to OUT, returning 2 for
 * wrong usage and 1 for a failure.
 */
#include "AsnTableMake.hpp"

#include "Platform/Clock.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/NetTrail/AsnTable.hpp"
#include "VantorCore/NetTrail/AsnTableSource.hpp"
#include "VantorCore/NetTrail/RawDeflate.hpp"

#include <fstream>
#include <iostream>

int runAsnTableMake(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::cerr << "usage: trail-driver asn-table-make TSV OUT\n";
        return 2;
    }
    std::ifstream lines(args[0]);
    if (!lines) {
        std::cerr << args[0] << ": cannot be read\n";
        return 1;
    }
    std::string image;
    try {
        // Ten characters keep just the YYYY-MM-DD of an ISO timestamp.
        image = AsnTableSource::image(lines, IsoDate::format(Clock::now()).substr(0, 10));
    } catch (const AsnTableSourceError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    } catch (const AsnTableError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    // Opened only once the image exists, so rejected input leaves an earlier OUT untouched.
    std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
    out << RawDeflate::deflate(image);
    // Closing flushes buffered bytes, so a late write error still shows in the check below.
    out.close();
    if (!out) {
        std::cerr << args[1] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
