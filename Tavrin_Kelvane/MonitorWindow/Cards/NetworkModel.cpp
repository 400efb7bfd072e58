/*
 * Turns latency and connection readings into the rows, bars and words the network card shows. The
 * functions keep no state and touch no widgets, so their results depend on their arguments and on
 * constants. A missing optional reading usually drops its row instead of showing a placeholder.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/NetworkModel.hpp"

#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardUtilities.hpp"
#include "VantorCore/Readings/PublicAddress.hpp"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace Cards {

namespace {

std::string milliseconds(double ms, int digits) { return fixedText(ms, digits) + " мс"; }

}  // namespace

std::vector<RowModel> latencyRows(const Latency& latency) {
    std::vector<RowModel> rows;
    // This row is the exception: it is present without a reading too, and then says there was no
    // answer.
    rows.push_back({"Сейчас", latency.lastMs ? milliseconds(*latency.lastMs, 0) : "нет ответа", std::nullopt, {}});
    if (auto average = latency.averageMs()) rows.push_back({"В среднем", milliseconds(*average, 0), std::nullopt, {}});
    if (auto jitter = latency.jitterMs())
        rows.push_back({"Разброс (джиттер)", milliseconds(*jitter, 1), std::nullopt, {}});
    if (latency.failures >= 1)
        rows.push_back({"Без ответа подряд", std::to_string(latency.failures), std::nullopt, {}});
    return rows;
}

std::string latencyHelp() {
    const auto& f = Latency::fallbacks;
    return std::string("Время, за которое открывается соединение с ") + Latency::host + " (Cloudflare)" +
           "; если он не отвечает — с " + f[0] + ", " + f[1] + " или " + f[2] + ". Меряется, пока окно открыто.";
}

std::vector<LatencyBar> latencyBars(const std::vector<double>& samples) {
    std::vector<LatencyBar> bars;
    if (samples.empty()) return bars;
    const std::size_t shown = std::min(samples.size(), latencySlots);
    // Only the newest samples are kept and they fill the strip from its end. Of 55 samples the
    // first 15 are skipped; 10 samples take slots 30 to 39.
    const std::size_t skip = samples.size() - shown;
    // The floor of 50 keeps small times small: 20 ms alone gives a share of 0.4, but 0.1 beside a
    // 200 ms sample. Skipped samples do not affect the top.
    double top = 50;
    for (std::size_t i = skip; i < samples.size(); ++i)
        if (std::isfinite(samples[i])) top = std::max(top, samples[i]);
    for (std::size_t i = 0; i < shown; ++i) {
        const double sample = samples[skip + i];
        // A sample that is not finite keeps its slot with a share of 0, so its neighbours do not
        // shift.
        const double share = std::isfinite(sample) ? std::clamp(sample / top, 0.0, 1.0) : 0;
        // The raw time is compared, not the share, and exactly 150 is not yet slow.
        bars.push_back({latencySlots - shown + i, share, sample > 150});
    }
    return bars;
}

std::string lookUpTitle(bool hasAddress) { return hasAddress ? "Обновить" : "Узнать"; }

std::string lookUpHelp() {
    // The host is taken from the service URL itself, so the tooltip names the same host if that
    // constant changes.
    const std::string host = QUrl(QString::fromLatin1(PublicAddress::service)).host().toStdString();
    return "Спросить " + host + ", с какого адреса Mac виден в интернете. Kelvane отправляет запрос только по этой кнопке.";
}

std::vector<RowModel> connectionRows(const NetworkConnection& connection, std::size_t connections) {
    std::vector<RowModel> rows;
    if (connection.linkBitsPerSec)
        rows.push_back({"Скорость связи", formatLinkSpeed(*connection.linkBitsPerSec), std::nullopt, {}});
    if (connection.wifi && connection.wifi->standard) {
        std::string standard = *connection.wifi->standard;
        // The band is only an addition to the standard; without a standard it gets no row of its
        // own.
        if (connection.wifi->bandGHz) standard += ", " + *connection.wifi->bandGHz + " ГГц";
        rows.push_back({"Стандарт", standard, std::nullopt, {}});
    }
    if (connection.wifi && connection.wifi->rssi) {
        const int rssi = *connection.wifi->rssi;
        rows.push_back({"Сигнал", signalQualityWord(rssi) + ", " + std::to_string(rssi) + " dBm", std::nullopt, {}});
    }
    if (connection.address) rows.push_back({"Адрес в сети", *connection.address, std::nullopt, {}});
    // With a single connection the mark would say nothing, so it needs at least two.
    if (connections > 1 && connection.primary) rows.push_back({"Основное", "✓", std::nullopt, {}});
    return rows;
}

}  // namespace Cards
