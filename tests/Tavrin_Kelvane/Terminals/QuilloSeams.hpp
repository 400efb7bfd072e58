#pragma once
// A multiplexer model's seams for the terminal windows' tests: the stand-in client
// installed or no client at all, every client run answered empty, no event socket.

#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"

inline QuilloModel::Seams quilloSeams(bool installed) {
    QuilloModel::Seams s;
    if (installed) s.client.path = FAKE_QC;
    else {
        s.client.home = std::filesystem::path("/nonexistent");
        s.client.searchPath = "";
    }
    s.client.runner = [](const std::vector<std::string>&) { return QuilloSource::ClientRun{0, std::string()}; };
    s.socket = "/nonexistent/quillo.sock";
    return s;
}
