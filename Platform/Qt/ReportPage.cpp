/*
 * Lays out and paints a report (a title, then tables, text lines and vertical spaces in order,
 * with an optional footer picture) onto a paged paint device. A private Layout measures each block
 * for the device, flows the blocks into pages, repeating a table's header rows after a break, and
 * then paints one page at a time. paint() drives it for printers and PDF writers alike. writePdf
 * renders into memory before writing the file, and createPreview builds a print preview dialog
 * that paints a shared copy of the report and gains an action to export that copy as PDF.
 */
#include "Platform/Qt/ReportPage.h"
#include "Platform/Qt/QtText.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>
#include <algorithm>
#include <exception>

#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"
#include "Platform/Paths.h"

namespace plat::qt {

namespace {

constexpr const char* FONT_FAMILY = "Arial";
constexpr double TITLE_POINTS = 16;
constexpr double LINE_POINTS = 10;
constexpr double PAGE_NUMBER_POINTS = 8;
// A table's text starts at the largest size and shrinks in steps until the
// widest cell fits its column; below the smallest it is cut instead.
constexpr double TABLE_POINTS_MAX = 9;
constexpr double TABLE_POINTS_MIN = 5.5;
constexpr double TABLE_POINTS_STEP = 0.5;
constexpr double CELL_PAD_MM = 0.8;
constexpr double LINE_PAD_MM = 0.8;
constexpr double GAP_MM = 3;
constexpr uint32_t HEADER_SHADE = 0xE6E6E6;
constexpr uint32_t GRID_LINE = 0x999999;
constexpr int PDF_RESOLUTION = 600;

// Colour values keep red in the lowest byte, then green, then blue: 0x332211 gives red 0x11, green
// 0x22, blue 0x33.
QColor colour(uint32_t c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

QFont font(double points, bool bold) {
    QFont f(FONT_FAMILY);
    // No ligatures: the PDF's text must read (and be found) as written.
    f.setStyleHint(QFont::SansSerif, QFont::PreferNoShaping);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace

int ReportTable::columnCount() const {
    // The widest row sets the count, so ragged rows keep all their cells; shorter rows are painted
    // with empty cells. A table without rows has 0 columns.
    size_t count = 0;
    for (const auto& row : rows)
        count = std::max(count, row.size());
    return static_cast<int>(count);
}

/// Where everything goes on the device's pages, in device pixels from the
/// top left of the printable area.
class ReportPage::Layout {
public:
    Layout(const ReportPage& page, QPaintDevice& device) : m_page(page), m_device(device) {
        // Horizontal millimetres use the vertical DPI too; at 600 dpi one millimetre is about 23.6
        // pixels.
        m_pxPerMm = device.logicalDpiY() / 25.4;
        m_width = device.width();
        m_height = device.height();
        m_titleFont = font(TITLE_POINTS, true);
        m_numberFont = font(PAGE_NUMBER_POINTS, false);
        // The title band is one title line plus a gap before the body.
        m_headerHeight = QFontMetricsF(m_titleFont, &device).height() + mm(GAP_MM);
        // The order matters: vPlaceFooter needs the title band for the body's top, and vFlow needs
        // the measures and the body's bounds.
        vPlaceFooter();
        vMeasureBlocks();
        vFlow();
    }

    int pages() const { return static_cast<int>(m_pages.size()); }

    void vPaintPage(QPainter& painter, int index) const {
        painter.save();
        painter.setFont(m_titleFont);
        painter.setPen(Qt::black);
        // The title is repeated centred at the top of every page.
        painter.drawText(QRectF(0, 0, m_width, m_headerHeight - mm(GAP_MM)), Qt::AlignHCenter | Qt::AlignTop,
                         qs(m_page.m_title));
        for (const Item& item : m_pages[index]) {
            const Block& block = m_page.m_blocks[item.block];
            if (block.kind == Block::Kind::Table)
                vPaintRow(painter, item);
            else if (block.kind == Block::Kind::Line)
                vPaintLine(painter, item);
        }
        // Numbers appear only when there are several pages, right-aligned in the band just above
        // the footer picture, as in "Page 2 of 3".
        if (pages() > 1) {
            painter.setFont(m_numberFont);
            painter.setPen(Qt::black);
            const QString text = QString("Page %1 of %2").arg(index + 1).arg(pages());
            painter.drawText(QRectF(0, m_footerTop, m_width, m_numberHeight),
                             Qt::AlignRight | Qt::AlignVCenter, text);
        }
        // The footer picture is drawn into the rectangle chosen in vPlaceFooter, so it sits on
        // every page.
        if (!m_page.m_footer.isNull())
            painter.drawImage(m_pictureRect, m_page.m_footer);
        painter.restore();
    }

private:
    struct Item {
        size_t block = 0;
        int row = 0; ///< table row; 0 for a line
        // Top of the item in device pixels, counted from the top of its own page.
        double y = 0;
        double height = 0;
    };
    /// What a block needs, measured for this device.
    struct Measure {
        QFont font;
        double rowHeight = 0; ///< a table row, or the whole line
        double colWidth = 0;
        int columns = 0;
        double textWidth = 0; ///< a line's widest wrapped text
    };

    double mm(double millimetres) const { return millimetres * m_pxPerMm; }

    void vPlaceFooter() {
        m_numberHeight = QFontMetricsF(m_numberFont, &m_device).height();
        double pictureHeight = 0;
        const QImage& picture = m_page.m_footer;
        if (!picture.isNull()) {
            // The smallest of three factors wins: fit the page width, fit the footer height, and
            // no larger than the picture printed at 96 dpi. An 800 pixel wide picture on a 4800
            // pixel page at 600 dpi gets 6 from the width and 6.25 from the cap, so 6 unless the
            // height allows less.
            const double scale =
                std::min({1.0 * m_width / picture.width(), mm(FOOTER_HEIGHT_MM) / picture.height(),
                          // never larger than the picture printed at 96 dpi
                          m_device.logicalDpiX() / 96.0});
            const double w = picture.width() * scale;
            pictureHeight = picture.height() * scale;
            // Centred sideways and resting on the bottom edge; the page-number band sits directly
            // above it.
            m_pictureRect = QRectF((m_width - w) / 2, m_height - pictureHeight, w, pictureHeight);
        }
        m_footerTop = m_height - pictureHeight - m_numberHeight;
        m_bodyTop = m_headerHeight;
        // The body stops one gap above the page-number band; with no picture that band is at the
        // page's bottom.
        m_bodyBottom = m_footerTop - mm(GAP_MM);
    }

    void vMeasureBlocks() {
        const double cellPad = mm(CELL_PAD_MM);
        for (const Block& block : m_page.m_blocks) {
            Measure m;
            if (block.kind == Block::Kind::Table) {
                m.columns = block.table.columnCount();
                if (m.columns > 0) {
                    // Whole device pixels, as the page width divided among the columns.
                    m.colWidth = static_cast<int>(m_width) / m.columns; // NOLINT(bugprone-integer-division)
                    // The room for text is the column less the padding on both sides.
                    m.font = tableFont(block.table, m.colWidth - 2 * cellPad);
                    m.rowHeight = QFontMetricsF(m.font, &m_device).height() + 2 * cellPad;
                }
            } else if (block.kind == Block::Kind::Line) {
                m.font = font(LINE_POINTS, block.line.bold);
                // Wrapped at the page width less padding, with an unbounded height, so every
                // wrapped line counts.
                const QRectF bounds =
                    QFontMetricsF(m.font, &m_device)
                        .boundingRect(QRectF(0, 0, m_width - 2 * mm(LINE_PAD_MM), 1e9),
                                      Qt::TextWordWrap | Qt::AlignLeft, qs(block.line.text));
                m.textWidth = bounds.width();
                // At least one text line high, so an empty line still takes room.
                m.rowHeight = std::max(bounds.height(), QFontMetricsF(m.font, &m_device).height()) +
                              2 * mm(LINE_PAD_MM);
            } else {
                // A space is only a height; nothing is painted for it.
                m.rowHeight = mm(block.spaceMm);
            }
            m_measures.push_back(m);
        }
    }

    QFont tableFont(const ReportTable& table, double room) const {
        QFont f;
        // Tries 9, 8.5 and so on down to 5.5, stopping at the first size whose widest cell fits;
        // if none fits the loop ends at 5.5 and painting cuts the text. A table without text stops
        // at 9.
        for (double points = TABLE_POINTS_MAX; points >= TABLE_POINTS_MIN; points -= TABLE_POINTS_STEP) {
            f = font(points, false);
            const QFontMetricsF metrics(f, &m_device);
            double widest = 0;
            for (const auto& row : table.rows)
                for (const ReportCell& cell : row)
                    widest = std::max(widest, metrics.horizontalAdvance(qs(cell.text)));
            if (widest <= room)
                break;
        }
        return f;
    }

    void vFlow() {
        // Begins with one page, so even a report without blocks prints its title on one page.
        m_pages.emplace_back();
        double y = m_bodyTop;
        auto newPage = [&] {
            m_pages.emplace_back();
            y = m_bodyTop;
        };
        auto place = [&](size_t block, int row, double height) {
            m_pages.back().push_back({block, row, y, height});
            y += height;
        };
        for (size_t i = 0; i < m_page.m_blocks.size(); ++i) {
            const Block& block = m_page.m_blocks[i];
            const Measure& m = m_measures[i];
            switch (block.kind) {
            case Block::Kind::Space:
                // Space is dropped at the top of a page and clamped to the body's bottom, so a
                // space alone never starts a new page.
                if (y > m_bodyTop) // no space at the top of a page
                    y = std::min(y + m.rowHeight, m_bodyBottom);
                break;
            case Block::Kind::Line:
                // A line that does not fit goes to a new page unless the page is still empty;
                // there it is placed even if taller than the body.
                if (y + m.rowHeight > m_bodyBottom && y > m_bodyTop)
                    newPage();
                place(i, 0, m.rowHeight);
                break;
            case Block::Kind::Table: {
                const int rows = static_cast<int>(block.table.rows.size());
                // Tables without columns or rows place nothing.
                if (m.columns == 0 || rows == 0)
                    break;
                // Header rows beyond the table's rows are cut to the rows there are.
                const int headerRows = std::clamp(block.table.headerRows, 0, rows);
                auto placeHeader = [&] {
                    for (int r = 0; r < headerRows; ++r)
                        place(i, r, m.rowHeight);
                };
                // The titles go with at least one row of the body.
                const double opening = (headerRows + (rows > headerRows ? 1 : 0)) * m.rowHeight;
                if (y + opening > m_bodyBottom && y > m_bodyTop)
                    newPage();
                placeHeader();
                for (int r = headerRows; r < rows; ++r) {
                    // Breaks only once a body row is already below the repeated titles, so a page
                    // never holds titles alone; a row that still cannot fit then overflows the
                    // body.
                    if (y + m.rowHeight > m_bodyBottom && y > m_bodyTop + headerRows * m.rowHeight) {
                        newPage();
                        placeHeader();
                    }
                    place(i, r, m.rowHeight);
                }
                break;
            }
            }
        }
    }

    void vPaintRow(QPainter& painter, const Item& item) const {
        const Block& block = m_page.m_blocks[item.block];
        const Measure& m = m_measures[item.block];
        const ReportTable& table = block.table;
        const auto& row = table.rows[static_cast<size_t>(item.row)];
        const double pad = mm(CELL_PAD_MM);
        painter.setFont(m.font);
        const QFontMetricsF metrics(m.font, &m_device);
        for (int c = 0; c < m.columns; ++c) {
            // Columns run from the left edge in equal widths, as measured in vMeasureBlocks.
            const QRectF cellRect(c * m.colWidth, item.y, m.colWidth, m.rowHeight);
            const ReportCell empty;
            const ReportCell& cell =
                static_cast<size_t>(c) < row.size() ? row[static_cast<size_t>(c)] : empty;
            // Cells in the header rows or in the leading header columns are titles and get the
            // shade unless they carry their own background.
            const bool title = item.row < table.headerRows || c < table.headerCols;
            uint32_t fill = cell.background;
            if (fill == REPORT_NO_COLOUR && title)
                fill = HEADER_SHADE;
            if (fill != REPORT_NO_COLOUR)
                painter.fillRect(cellRect, colour(fill));
            // Width 0 gives Qt's cosmetic pen: a one-pixel line at any device resolution.
            painter.setPen(QPen(colour(GRID_LINE), 0));
            painter.drawRect(cellRect);
            painter.setPen(Qt::black);
            const QString text =
                metrics.elidedText(qs(cell.text), Qt::ElideRight, std::max(0.0, m.colWidth - 2 * pad));
            painter.drawText(cellRect.adjusted(pad, 0, -pad, 0), Qt::AlignCenter, text);
        }
    }

    void vPaintLine(QPainter& painter, const Item& item) const {
        const Block& block = m_page.m_blocks[item.block];
        const Measure& m = m_measures[item.block];
        const double pad = mm(LINE_PAD_MM);
        // The background spans the measured text width plus padding, not the whole page width.
        if (block.line.background != REPORT_NO_COLOUR)
            painter.fillRect(QRectF(0, item.y, m.textWidth + 2 * pad, item.height),
                             colour(block.line.background));
        painter.setFont(m.font);
        painter.setPen(block.line.fontColour == REPORT_NO_COLOUR ? QColor(Qt::black)
                                                                 : colour(block.line.fontColour));
        // Drawn with the same wrap width as in vMeasureBlocks, so the text fills the height
        // measured for it.
        painter.drawText(QRectF(pad, item.y + pad, m_width - 2 * pad, item.height - 2 * pad),
                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, qs(block.line.text));
    }

    const ReportPage& m_page;
    QPaintDevice& m_device;
    double m_pxPerMm = 1;
    double m_width = 0;
    double m_height = 0;
    QFont m_titleFont;
    QFont m_numberFont;
    double m_headerHeight = 0;
    double m_numberHeight = 0;
    double m_footerTop = 0;
    double m_bodyTop = 0;
    double m_bodyBottom = 0;
    QRectF m_pictureRect;
    std::vector<Measure> m_measures;
    std::vector<std::vector<Item>> m_pages;
};

QPageLayout ReportPage::pageLayout() {
    // Letter portrait with 10 mm margins, used by both the PDF writer and the preview's printer.
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

void ReportPage::addTable(ReportTable table) {
    Block block;
    block.kind = Block::Kind::Table;
    block.table = std::move(table);
    m_blocks.push_back(std::move(block));
}

void ReportPage::addLine(ReportLine line) {
    Block block;
    block.kind = Block::Kind::Line;
    block.line = std::move(line);
    m_blocks.push_back(std::move(block));
}

void ReportPage::addSpace(double millimetres) {
    Block block;
    block.kind = Block::Kind::Space;
    // A negative space becomes 0.
    block.spaceMm = std::max(0.0, millimetres);
    m_blocks.push_back(std::move(block));
}

int ReportPage::paint(QPainter& painter, QPagedPaintDevice& device) const {
    // The layout is measured for this device, so the same report can paginate differently on a
    // printer and in a PDF.
    const Layout layout(*this, device);
    for (int page = 0; page < layout.pages(); ++page) {
        // The device already holds the first page, so a new one is started only before each
        // following page.
        if (page > 0)
            device.newPage();
        layout.vPaintPage(painter, page);
    }
    return layout.pages();
}

int ReportPage::pageCount(QPagedPaintDevice& device) const {
    // Builds the whole layout just to count its pages.
    return Layout(*this, device).pages();
}

void ReportPage::writePdf(const std::string& path) const {
    // Made in memory and written in one go, so a failed write leaves no
    // half a report behind and an existing file as it was.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(pageLayout());
        writer.setResolution(PDF_RESOLUTION);
        writer.setTitle(qs(m_title));
        writer.setCreator(QCoreApplication::applicationName());
        QPainter painter;
        // Failing here throws before any file is touched.
        if (!painter.begin(&writer))
            throw EInOutError("Unable to make the report " + path);
        paint(painter, writer);
        painter.end();
    }
    const WriteResult written =
        writeFileAtomic(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (!written)
        throw EInOutError(withReason("Unable to write the report " + path, written.reason()));
}

std::unique_ptr<QPrintPreviewDialog> ReportPage::createPreview(QWidget* parent, const std::string& exportName,
                                                               const std::string& exportFolder) const {
    auto dialog = std::make_unique<QPrintPreviewDialog>(parent);
    dialog->setObjectName("ReportPreview");
    dialog->setWindowTitle(m_title.empty() ? QString("Print Preview") : qs(m_title));
    dialog->printer()->setPageLayout(pageLayout());
    dialog->printer()->setDocName(qs(m_title));
    // The preview paints its own copy: the model may go before the window.
    auto model = std::make_shared<const ReportPage>(*this);
    // Each request paints the whole copy onto the printer the dialog hands over; if the painter
    // cannot begin, nothing is drawn.
    QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, dialog.get(),
                     [model](QPrinter* printer) {
                         QPainter painter;
                         if (painter.begin(printer)) {
                             model->paint(painter, *printer);
                             painter.end();
                         }
                     });
    auto* exportAction = new QAction(EXPORT_PDF_CAPTION, dialog.get());
    exportAction->setObjectName("ExportPdfAction");
    // Captures the copy and the names by value, so exporting still works after the caller's report
    // and strings are gone.
    QObject::connect(exportAction, &QAction::triggered, dialog.get(), [model, exportName, exportFolder] {
        const std::string caption = "Export Report";
        const std::string path =
            dialogs().getSaveFileName(caption, "PDF (*.pdf)|*.pdf", ".pdf", exportName, exportFolder);
        // An empty path means the operator cancelled.
        if (path.empty())
            return;
        // A failed export is shown in a message box rather than thrown out of the Qt signal.
        try {
            model->writePdf(path);
        } catch (const std::exception& e) {
            dialogs().messageBox(e.what(), caption, MB_OK | MB_ICONERROR);
        }
    });
    // The action goes on the dialog's toolbar when one is found, otherwise onto the dialog itself.
    if (auto* toolBar = dialog->findChild<QToolBar*>()) {
        toolBar->addSeparator();
        toolBar->addAction(exportAction);
    } else {
        dialog->addAction(exportAction);
    }
    return dialog;
}

} // namespace plat::qt
