#pragma once
// A printable report of one or more Letter pages: a title at the top of
// every page, then the body in the order it was added (tables, text lines,
// blank space), and a picture at the bottom of every page. The body flows
// onto further pages when it does not fit; a table that breaks repeats its
// title rows on the next page, and the pages are then numbered.
//
// One painting routine serves every device: the PDF file and the print
// preview (and the printer behind it) draw the same pages. A table's
// columns share the page width equally (the width divided by the number of
// columns, in whole device pixels); its text is set as large as lets every
// cell fit, within limits, and cut with an ellipsis below them.
//
// The model is a plain value; laying out and painting use the GUI thread's
// font machinery, so they run on the GUI thread.

#include <QImage>
#include <QPageLayout>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QPrintPreviewDialog;
class QWidget;

namespace plat::qt {

/// Colours are 0x00BBGGRR; this one means none (the page's white).
inline constexpr uint32_t REPORT_NO_COLOUR = 0x1FFFFFFF;

struct ReportCell {
    std::string text;
    uint32_t background = REPORT_NO_COLOUR;
};

struct ReportTable {
    /// Rows from the top, each a cell per column (short rows are padded).
    std::vector<std::vector<ReportCell>> rows;
    /// The first rows are column titles: shaded, and repeated at the top of
    /// every further page the table runs onto.
    int headerRows = 0;
    /// The cells of the first columns are shaded as titles too.
    int headerCols = 0;

    int columnCount() const;
};

struct ReportLine {
    std::string text;
    /// Filled behind the text only (as a label), not across the page.
    uint32_t background = REPORT_NO_COLOUR;
    uint32_t fontColour = REPORT_NO_COLOUR; ///< none: black
    bool bold = false;
};

class ReportPage {
public:
    /// Letter, portrait, 10 mm margins on every side.
    static QPageLayout pageLayout();

    void setTitle(const std::string& title) { m_title = title; }
    const std::string& title() const { return m_title; }
    void addTable(ReportTable table);
    /// A line of text; a text wider than the page wraps at its blanks.
    void addLine(ReportLine line);
    /// Blank space of the given height in millimetres.
    void addSpace(double millimetres);
    /// Drawn centred at the bottom of every page, scaled down (never up) to
    /// the page width and FOOTER_HEIGHT_MM.
    void setFooterPicture(const QImage& picture) { m_footer = picture; }
    const QImage& footerPicture() const { return m_footer; }

    /// Lays the report out for the device, whose page layout must be set,
    /// and paints its pages one after another on the painter (which is
    /// active on that device). Returns the number of pages.
    int paint(QPainter& painter, QPagedPaintDevice& device) const;
    /// The number of pages the report takes on the device.
    int pageCount(QPagedPaintDevice& device) const;

    /// Writes the report as a PDF file (the title as its document title).
    /// plat::EInOutError when the file cannot be written.
    void writePdf(const std::string& path) const;

    /// A print preview of the report, not yet shown: the preview's own
    /// tools (print, page setup, zoom, page navigation) and an action
    /// "Export PDF" that asks for a file name (offering exportName, the
    /// dialog opening in exportFolder when given) and writes the PDF,
    /// telling the operator when it cannot.
    std::unique_ptr<QPrintPreviewDialog> createPreview(QWidget* parent, const std::string& exportName,
                                                       const std::string& exportFolder = {}) const;

    static constexpr double FOOTER_HEIGHT_MM = 18;
    static constexpr const char* EXPORT_PDF_CAPTION = "Export PDF";

private:
    struct Block {
        enum class Kind { Table, Line, Space } kind = Kind::Line;
        ReportTable table;
        ReportLine line;
        double spaceMm = 0;
    };
    class Layout;

    std::string m_title;
    std::vector<Block> m_blocks;
    QImage m_footer;
};

} // namespace plat::qt
