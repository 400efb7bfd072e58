/*
 * Builds and refreshes the disk card from one snapshot. Each call to present walks the volumes,
 * rates, busy processes, drives and notes in display order, placing a keyed block for each and
 * then filling it with the current values. Texts and verdicts come ready-made from the disk model
 * functions, so the classes here only lay out and paint. Every block list, outer or nested, is
 * filled between its own begin and end. A press on a volume goes through the stored monitor
 * pointer to the open_ callback.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/DiskCard.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardUtilities.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/DiskModel.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/ProcessRow.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace Cards {

using namespace TavrinDesign;

namespace {

// One volume: its name and used percent, a bar of the used share (red above 0.9) and
// the used, total and free sizes. A plain button.
class VolumeBlock : public QAbstractButton {
public:
    static constexpr double barHeight = 5;

    // The fixed vertical policy holds the block to the height from sizeHint, which is the height
    // paintEvent draws for.
    explicit VolumeBlock(QWidget* parent) : QAbstractButton(parent) {
        setToolTip(QStringLiteral("Место на диске…"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Painting reads only the fields stored here, so the new reading shows up through the update()
    // call.
    void set(const SystemMetrics::Volume& volume) {
        name_ = QString::fromStdString(volume.name);
        path_ = volume.path;
        model_ = volumeModel(volume);
        updateGeometry();
        update();
    }
    const std::string& path() const { return path_; }
    // The sum mirrors the offsets in paintEvent and must change with them. Line heights of 16 and
    // 13 give 16 + 3 + 5 + 3 + 13 = 40. Rounding up keeps a fractional font height from cutting
    // off the caption.
    QSize sizeHint() const override {
        const double name = QFontMetricsF(fontOfStyle(font(), TextStyle::subheadline)).height();
        const double caption = QFontMetricsF(fontOfStyle(font(), TextStyle::caption)).height();
        return {240, static_cast<int>(std::ceil(name + 3 + barHeight + 3 + caption))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont nameFont = fontOfStyle(font(), TextStyle::subheadline);
        const QFont captionFont = fontOfStyle(font(), TextStyle::caption);
        const double nameHeight = QFontMetricsF(nameFont).height();
        const Qt::Alignment leading = Qt::AlignLeading | Qt::AlignVCenter;
        const Qt::Alignment trailing = Qt::AlignTrailing | Qt::AlignVCenter;
        painter.setFont(nameFont);
        painter.setPen(primaryForeground(palette()));
        const QRectF nameLine(0, 0, width(), nameHeight);
        painter.setFont(captionFont);
        painter.setPen(secondaryForeground(palette()));
        // The percent is measured and drawn at its full width; the name gets what is left and is
        // the one to be shortened.
        const QString percent = QString::fromStdString(model_.percent);
        painter.drawText(nameLine, QStyle::visualAlignment(layoutDirection(), trailing), percent);
        // With a width of 240 and a percent 30 wide, the name has 240 − 30 − 8 = 202.
        const double room = width() - QFontMetricsF(captionFont).horizontalAdvance(percent) - 8;
        painter.setFont(nameFont);
        painter.setPen(primaryForeground(palette()));
        painter.drawText(nameLine, QStyle::visualAlignment(layoutDirection(), leading),
                         QFontMetricsF(nameFont).elidedText(name_, Qt::ElideRight, room));
        const QRectF track(0, nameHeight + 3, width(), barHeight);
        QColor trackColor = secondaryForeground(palette());
        // Scales the alpha instead of replacing it, so a foreground that is already translucent
        // gives an even fainter track.
        trackColor.setAlphaF(trackColor.alphaF() * 0.2f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(trackColor);
        painter.drawRoundedRect(track, barHeight / 2, barHeight / 2);
        // The finite check comes first because std::clamp doesn't turn NaN into a number in range.
        // The clamp matters when free exceeds total: a share of −0.2 draws an empty bar, while the
        // percent text is left as the model made it.
        const double share = std::isfinite(model_.usedShare) ? std::clamp(model_.usedShare, 0.0, 1.0) : 0;
        QRectF filled(track.left(), track.top(), track.width() * share, track.height());
        // The filled part is measured from the left, then moved to the leading edge, so in a
        // right-to-left layout it grows from the right.
        filled = TavrinDesign::fromLeadingEdge(layoutDirection(), track, filled);
        painter.setBrush(resolve(model_.nearlyFull ? CardColor::red : CardColor::blue, palette()));
        painter.drawRoundedRect(filled, barHeight / 2, barHeight / 2);
        painter.setFont(captionFont);
        painter.setPen(secondaryForeground(palette()));
        // The caption takes all the height below the bar, starting 3 under it.
        painter.drawText(QRectF(0, track.bottom() + 3, width(), height() - track.bottom() - 3),
                         QStyle::visualAlignment(layoutDirection(), leading), QString::fromStdString(model_.caption));
    }

private:
    QString name_;
    std::string path_;
    VolumeModel model_;
};

// The section of one NVMe drive: verdict, the reason when there is one, the rows.
class DriveSection : public CardSection {
public:
    explicit DriveSection(QWidget* parent) : CardSection(parent) {}
    // The builder passed to place makes an empty widget and captures no data; the values go in
    // through set on what place returns. Keep it so, because a value captured by the builder would
    // not follow later models.
    void set(const DriveSectionModel& model) {
        setTitle(QString::fromStdString(model.title));
        blocks().begin();
        blocks().place<DotLine>("verdict", [](QWidget* p) { return new DotLine(7, TextStyle::callout, true, false, p); })
            .set(model.verdict.dot, QString::fromStdString(model.verdict.text));
        if (model.problem)
            setText(blocks().place<QLabel>("problem", [](QWidget* p) { return makeText(p, TextStyle::caption, true, true); }),
                    *model.problem);
        // The "row:" prefix keeps the row keys apart from "verdict" and "problem" in the same
        // list.
        placeRows(blocks(), "row:", model.rows);
        blocks().end();
    }
};

// The section of one external hard disk: verdict, rows and the footer.
class HDDSection : public CardSection {
public:
    explicit HDDSection(QWidget* parent) : CardSection(parent) {}
    // Works like DriveSection, but the footer with its hover help is placed in each pass, whereas
    // the problem line there is optional.
    void set(const HDDSectionModel& model) {
        setTitle(QString::fromStdString(model.title));
        blocks().begin();
        blocks().place<DotLine>("verdict", [](QWidget* p) { return new DotLine(7, TextStyle::callout, true, false, p); })
            .set(model.verdict.dot, QString::fromStdString(model.verdict.text));
        placeRows(blocks(), "row:", model.rows);
        setText(blocks().place<QLabel>("footer", [](QWidget* p) { return makeText(p, TextStyle::caption, true, true); }),
                model.footer, model.footerHelp);
        blocks().end();
    }
};

// Fills a section holding a single dot line. The section has a block list of its own, so its begin
// and end nest inside the pass still open on the card's list. The key must be unique within the
// card.
void placeNote(BlockList& blocks, const std::string& key, const DiskNote& note) {
    CardSection& section = placeSection(blocks, key, note.title);
    section.blocks().begin();
    section.blocks()
        .place<DotLine>("note", [](QWidget* p) { return new DotLine(7, TextStyle::callout, false, true, p); })
        .set(CardColor::unknown, QString::fromStdString(note.text), QString::fromStdString(note.help));
    section.blocks().end();
}

void openInMainWindow(Monitor& monitor, const std::string&) {
    // This build's main window has no disk section to open at a volume: it opens and keeps
    // what it shows.
    MainWindow::show(monitor, MainSection::disk);
}

}  // namespace

// An empty callback is replaced by the default here, so the click handler can call open_ without
// testing it.
DiskCard::DiskCard(QWidget* parent, OpenVolume open)
    : StackCard(10, parent), open_(open ? std::move(open) : OpenVolume(openInMainWindow)) {}

void DiskCard::present(const CardInputs& inputs) {
    const VantorSnapshot& snapshot = inputs.snapshot;
    // The pointer outlives this call and is used by later clicks, so the monitor must still exist
    // when a volume is pressed. It is refreshed on each call, before any block is placed.
    monitor_ = &inputs.monitor;
    BlockList& b = blocks();
    b.begin();
    for (const SystemMetrics::Volume& volume : snapshot.metrics.volumes) {
        // Keyed by mount path, so two volumes with the same name still get separate blocks.
        b.place<VolumeBlock>("volume:" + volume.path, [this](QWidget* parent) {
             auto* block = new VolumeBlock(parent);
             // The block is the context object, so the connection ends when the block is
             // destroyed. The path is read at the moment of the press and therefore matches the
             // latest set().
             QObject::connect(block, &QAbstractButton::clicked, block, [this, block] {
                 if (monitor_) open_(*monitor_, block->path());
             });
             return block;
         }).set(volume);
    }
    // Both current rates come from the sensors, so without them the whole section is left out,
    // history chart included.
    if (snapshot.sensors) {
        CardSection& rates = placeSection(b, "rates", "Чтение и запись");
        rates.blocks().begin();
        placeChart(rates.blocks(), "chart",
                   {{"Чтение", CardColor::blue, [](const MetricHistory::Point& p) { return p.diskRead; }},
                    {"Запись", CardColor::red, [](const MetricHistory::Point& p) { return p.diskWrite; }}},
                   std::nullopt, byteRateUnit, inputs.history.points);
        placeRows(rates.blocks(), "",
                  {{"Чтение", formatByteRate(snapshot.sensors->diskReadBytesPerSec), CardColor::blue, {}},
                   {"Запись", formatByteRate(snapshot.sensors->diskWriteBytesPerSec), CardColor::red, {}}});
        rates.blocks().end();
    }
    // With no process over the threshold the section is not placed at all, instead of showing a
    // bare title.
    if (const std::vector<ProcessSample> busy = busiestOnDisk(snapshot.processes); !busy.empty()) {
        CardSection& top = placeSection(b, "top", "Больше всего читают и пишут");
        top.blocks().begin();
        // These processes are not grouped by app, so the pid tells apart several processes of one
        // program.
        for (const ProcessSample& process : busy)
            top.blocks()
                .place<ProcessRow>("pid:" + std::to_string(process.pid), [](QWidget* p) { return new ProcessRow(p); })
                .set(process, diskRateText(process), diskRateDetail(process));
        top.blocks().end();
    }
    if (const auto& extras = snapshot.extras) {
        if (extras->drives) {
            // The position makes the key unique even when drives have no serial and share a name:
            // two drives named X become "ssd:X#0" and "ssd:X#1". It also means that a drive's key
            // changes if its place in the list does.
            int index = 0;
            for (const DriveHealth& drive : *extras->drives)
                b.place<DriveSection>("ssd:" + drive.serial.value_or(drive.name) + "#" + std::to_string(index++),
                                      [](QWidget* p) { return new DriveSection(p); })
                    .set(ssdSection(drive));
        }
        if (extras->hdds)
            for (const HDDHealth& disk : *extras->hdds)
                b.place<HDDSection>("hdd:" + disk.id, [](QWidget* p) { return new HDDSection(p); })
                    .set(hddSection(disk, inputs.now));
        // The "waiting:" and "nosmart:" prefixes keep the keys of the two note lists apart, even
        // for equal disk names.
        if (extras->hddsWaiting)
            for (const std::string& name : *extras->hddsWaiting) placeNote(b, "waiting:" + name, waitingNote(name));
        if (extras->noSMART)
            for (const std::string& name : *extras->noSMART) placeNote(b, "nosmart:" + name, noSMARTNote(name));
    }
    // Closes the pass opened at the top of present; sections have to be placed before it.
    b.end();
}

}  // namespace Cards
