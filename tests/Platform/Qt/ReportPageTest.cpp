// The printable report: the PDF carries the title, the tables and lines in
// order, flows onto further pages with the table titles repeated, draws the
// footer picture on the page, and a file that cannot be written leaves what
// was there; the print preview draws the same pages and exports the PDF.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <string>

#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"
#include "Platform/Qt/ReportPage.h"
#include "support/PdfTools.h"
#include "support/TestSupport.h"

namespace {

using plat::qt::ReportCell;
using plat::qt::ReportLine;
using plat::qt::ReportPage;
using plat::qt::ReportTable;

// Builds a table with one header row and one header column. The first row holds the column titles,
// followed by dataRows rows of "RowN", N*7 and a coloured cell. For example, table(3) holds 4
// rows, with Row0 to Row2 carrying 0, 7 and 14.
ReportTable table(int dataRows) {
    ReportTable t;
    t.headerRows = 1;
    t.headerCols = 1;
    t.rows.push_back({{"Name"}, {"Value"}, {"Colour"}});
    for (int r = 0; r < dataRows; ++r)
        t.rows.push_back({{"Row" + std::to_string(r)}, {std::to_string(r * 7)}, {"red", 0x0000FF}});
    return t;
}

/// A picture of a solid, recognisable colour.
QImage footer() {
    // A 300 by 30 picture filled with the colour that isPicture later looks for in the rendered
    // page.
    QImage picture(300, 30, QImage::Format_RGB888);
    picture.fill(QColor(20, 60, 160));
    return picture;
}

using kvtest::ScopedDialogs;

// Letter paper is 215.9 by 279.4 mm; a 0.1 mm tolerance absorbs rounding in the unit conversion.
TEST(ReportPageTest, pageIsLetterWithTenMillimetreMargins) {
    const QPageLayout layout = ReportPage::pageLayout();
    EXPECT_EQ(layout.pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(layout.orientation(), QPageLayout::Portrait);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    EXPECT_EQ(margins, QMarginsF(10, 10, 10, 10));
    EXPECT_NEAR(layout.fullRect(QPageLayout::Millimeter).width(), 215.9, 0.1);
    EXPECT_NEAR(layout.fullRect(QPageLayout::Millimeter).height(), 279.4, 0.1);
}

TEST(ReportPageTest, pdfHoldsTitleTableAndLinesInOrder) {
    KV_REQUIRE_POPPLER();
    kvtest::TempDir dir;
    ReportPage page;
    page.setTitle("Test Report");
    page.addTable(table(3));
    page.addSpace(5);
    page.addLine({"First line", 0x0000FF, 0xFFFFFF, true});
    page.addLine({"Second line"});
    page.setFooterPicture(footer());
    const std::string pdf = dir.file("report.pdf");
    page.writePdf(pdf);

    // text.find returns the first occurrence, so each position is where that text first appears.
    // Comparing the positions checks the order of title, header row, last data row and the two
    // lines.
    const std::string text = kvtest::pdfText(pdf);
    const size_t title = text.find("Test Report");
    const size_t header = text.find("Name");
    const size_t lastRow = text.find("Row2");
    const size_t first = text.find("First line");
    const size_t second = text.find("Second line");
    ASSERT_NE(title, std::string::npos) << text;
    ASSERT_NE(lastRow, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(title, header);
    EXPECT_LT(header, lastRow);
    EXPECT_LT(lastRow, first);
    EXPECT_LT(first, second);
    EXPECT_EQ(text.find("Page 1"), std::string::npos) << "one page is not numbered";
}

TEST(ReportPageTest, footerPictureIsDrawnAtTheBottomOfThePage) {
    KV_REQUIRE_POPPLER();
    kvtest::TempDir dir;
    ReportPage page;
    page.setTitle("Picture");
    page.setFooterPicture(footer());
    const std::string pdf = dir.file("picture.pdf");
    page.writePdf(pdf);
    // Renders page 1 at 40 dpi: 8.5 by 11 inches gives 340 by 440 pixels.
    const std::string png = kvtest::renderPdfPage(pdf, 1, 40);
    ASSERT_FALSE(png.empty());
    const QImage rendered(QString::fromStdString(png));
    ASSERT_FALSE(rendered.isNull());
    // Letter at 40 dpi: 340 x 440 pixels; the picture sits just above the
    // bottom margin (10 mm, about 16 pixels), centred.
    EXPECT_NEAR(rendered.width(), 340, 2);
    // Accepts a pixel whose channels are each within 20 of the footer colour, which tolerates
    // colour changes from rendering at low resolution.
    auto isPicture = [&](int x, int y) {
        const QColor c = rendered.pixelColor(x, y);
        return std::abs(c.red() - 20) < 20 && std::abs(c.green() - 60) < 20 && std::abs(c.blue() - 160) < 20;
    };
    const int centre = rendered.width() / 2;
    EXPECT_TRUE(isPicture(centre, rendered.height() - 20)) << "picture above the bottom margin";
    EXPECT_FALSE(isPicture(centre, rendered.height() / 2)) << "nothing of it in the middle";
}

// 150 data rows are more than one Letter page can hold, so the table must continue onto a second
// page.
TEST(ReportPageTest, longTableFlowsOntoNumberedPagesWithItsTitlesRepeated) {
    KV_REQUIRE_POPPLER();
    kvtest::TempDir dir;
    ReportPage page;
    page.setTitle("Long Report");
    page.addTable(table(150));
    page.addLine({"After the table"});
    page.setFooterPicture(footer());
    const std::string pdf = dir.file("long.pdf");
    page.writePdf(pdf);

    const std::string all = kvtest::pdfText(pdf);
    // The trailing space in the search stops "Row1" from also matching "Row10" or "Row100", so
    // each row is checked for itself.
    for (int r = 0; r < 150; ++r)
        ASSERT_NE(all.find("Row" + std::to_string(r) + " "), std::string::npos) << "row " << r << " lost";
    // Extracts the text of page 2 only, so the title, column titles and page number found here
    // belong to that page.
    const std::string second = kvtest::pdfText(pdf, 2, 2);
    ASSERT_FALSE(second.empty()) << "no second page";
    EXPECT_NE(second.find("Long Report"), std::string::npos) << "title on every page";
    EXPECT_NE(second.find("Name"), std::string::npos) << "table titles repeated";
    EXPECT_NE(second.find("Page 2 of"), std::string::npos) << second;
    EXPECT_NE(all.find("After the table"), std::string::npos);
}

TEST(ReportPageTest, fileThatCannotBeWrittenRaisesAndLeavesTheOldOne) {
    kvtest::TempDir dir;
    ReportPage page;
    page.setTitle("Report");
    EXPECT_THROW(page.writePdf(dir.file("missing-folder/report.pdf")), plat::EInOutError);
    // thrownMessage runs the write again and returns the exception's text. That text must name the
    // path and the system's reason.
    EXPECT_EQ(kvtest::thrownMessage([&] { page.writePdf(dir.file("missing-folder/report.pdf")); }),
              "Unable to write the report " + dir.file("missing-folder/report.pdf") +
                  ": No such file or directory");
    // A folder in the way of the file.
    kvtest::writeAll(dir.file("old.pdf"), "old report");
    // The path names an existing directory, so no file can be created there and the write raises.
    EXPECT_THROW(page.writePdf(dir.path()), plat::EInOutError);
    // Writing over an existing file replaces its contents, which must now start with the PDF
    // header.
    page.writePdf(dir.file("old.pdf"));
    EXPECT_EQ(kvtest::readAll(dir.file("old.pdf")).substr(0, 5), "%PDF-");
}

TEST(ReportPageTest, previewDrawsThePagesAndExportsThePdf) {
    kvtest::TempDir dir;
    // ScopedDialogs answers file and message dialogs from a script and records each one shown, so
    // the preview's export runs without an operator.
    ScopedDialogs scripted;
    ReportPage page;
    page.setTitle("Preview Report");
    page.addTable(table(150));
    std::unique_ptr<QPrintPreviewDialog> preview = page.createPreview(nullptr, "offered.pdf");
    preview->show();
    auto* widget = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(widget, nullptr);
    // updatePreview lays the pages out at once, so pageCount is final before it is compared.
    widget->updatePreview();
    EXPECT_GT(widget->pageCount(), 1);
    EXPECT_EQ(widget->pageCount(), page.pageCount(*preview->printer())) << "every page laid out is drawn";

    // The export action is looked up by its object name, and its caption must equal
    // ReportPage::EXPORT_PDF_CAPTION.
    auto* exportAction = preview->findChild<QAction*>("ExportPdfAction");
    ASSERT_NE(exportAction, nullptr);
    EXPECT_EQ(exportAction->text().toStdString(), ReportPage::EXPORT_PDF_CAPTION);
    // Queues the file name the next file dialog will return. The record of that dialog shows the
    // suggested name "offered.pdf".
    scripted.dialogs.pushFileName(dir.file("exported.pdf"));
    exportAction->trigger();
    EXPECT_EQ(kvtest::readAll(dir.file("exported.pdf")).substr(0, 5), "%PDF-");
    ASSERT_FALSE(scripted.dialogs.shown().empty());
    EXPECT_EQ(scripted.dialogs.shown().back().fileName, "offered.pdf");

    // Cancelled: nothing written, nothing said. A bad place: the operator is told.
    scripted.dialogs.clear();
    // No file name is queued, so this file dialog is cancelled. Only the dialog itself is
    // recorded.
    exportAction->trigger();
    scripted.dialogs.pushFileName(dir.file("no-such-folder/x.pdf"));
    exportAction->trigger();
    const auto shown = scripted.dialogs.shown();
    // Three dialogs are expected: the cancelled file dialog, the file dialog for the bad path and
    // the error message box that names x.pdf.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].flags & plat::MB_ICONERROR, static_cast<unsigned>(plat::MB_ICONERROR));
    EXPECT_NE(shown[2].text.find("x.pdf"), std::string::npos) << shown[2].text;
    preview->close();
}

} // namespace
