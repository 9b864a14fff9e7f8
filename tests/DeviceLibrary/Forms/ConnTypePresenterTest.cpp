// The connection types in widgets, offscreen: a type painted into a parent
// as one panel captioned with its name that fills the parent as it is
// resized, and the connection-type presenter owning its control and building
// cells as the status window's connection display does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "DeviceLibrary/Connections/Types/DirectType.h"
#include "DeviceLibrary/Connections/Types/DisconnectedType.h"
#include "DeviceLibrary/Connections/Types/ModemType.h"
#include "DeviceLibrary/Connections/Types/UnknownType.h"
#include "DeviceLibrary/Forms/ConnTypePresenter.h"
#include "DeviceLibrary/Forms/ConnectionPanel.h"
#include "DeviceLibrary/Forms/FormColours.h"
#include "support/EventLoopWait.h"

namespace {

// Checks the connection-type widgets against a live Qt parent. vPaint must put exactly one framed,
// centred label, captioned with the type's name, into the parent and keep it sized to the parent.
// IConnTypePresenter must own its control, build grid cells styled like the status window's
// connection panel, and colour a cell's outer frame. The panel built by TConnectionPanel is the
// reference for frame shape, margins, font and alignment.
TEST(ConnTypePresenterTest, paint_putsOnePanelCaptionedWithTheTypesName_fillingTheParent) {
    struct Case {
        std::function<std::unique_ptr<IConnectionType>()> make;
        const char* name;
    };
    // The disconnected type is captioned UNKNOWN as well.
    const Case cases[] = {
        {[] { return std::make_unique<TDirectType>(); }, "DIRECT"},
        {[] { return std::make_unique<TModemType>(nullptr); }, "MODEM"},
        {[] { return std::make_unique<TUnknownType>(); }, "UNKNOWN"},
        {[] { return std::make_unique<TDisconnectedType>(); }, "UNKNOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.resize(240, 120);
        parent.show();
        // The type is a temporary destroyed once the call's full expression ends, so the caption
        // checked below must already be held by the panel.
        vPaint(*c.make(), &parent);

        // Direct children only, so widgets inside the panel don't count against the single-child
        // rule.
        const auto children = parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(children.size(), 1);
        auto* panel = qobject_cast<QLabel*>(children.front());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->text().toStdString(), c.name);
        EXPECT_TRUE(panel->alignment() & Qt::AlignHCenter);
        EXPECT_NE(panel->frameShape(), QFrame::NoFrame) << "a panel, not bare text";
        // Geometry follows resizes through events, so the check pumps the event loop until the
        // panel matches the parent or the wait gives up.
        EXPECT_TRUE(kvtest::pumpUntil([&] { return panel->geometry() == parent.rect(); }))
            << "fills the parent";
        parent.resize(420, 60);
        EXPECT_TRUE(kvtest::pumpUntil([&] { return panel->geometry() == parent.rect(); }))
            << "and follows it";
    }
}

TEST(ConnTypePresenterTest, ownsItsOneControl_andBuildsCellsAsTheConnectionDisplay) {
    // The status window's display, to compare the cells with.
    QWidget displayParent;
    TConnectionPanel display(&displayParent);
    // The outer frame of the panel's PC cell is the reference style for the cells built below.
    const QFrame* displayOuter = display.cellFrame(TConnectionPainter::cellPc);

    // Created without a parent; the QPointer turns null once the control is deleted, which shows
    // that the presenter freed it.
    auto* control = new QWidget;
    QPointer<QWidget> watch(control);
    {
        IConnTypePresenter presenter(control);
        EXPECT_EQ(presenter.pGetControl(), control);

        QFrame* first = nullptr;
        QFrame* second = nullptr;
        // Each call adds an outer frame to the control's grid layout and hands back the inner
        // frame nested in it, so the two cells take separate grid slots.
        presenter.vMakeCell(control, first);
        presenter.vMakeCell(control, second);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        auto* grid = qobject_cast<QGridLayout*>(control->layout());
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->count(), 2);
        for (QFrame* cell : {first, second}) {
            auto* outer = qobject_cast<QFrame*>(cell->parentWidget());
            ASSERT_NE(outer, nullptr);
            EXPECT_EQ(outer->parentWidget(), control);
            EXPECT_NE(grid->indexOf(outer), -1) << "placed in the control's grid";
            EXPECT_EQ(outer->frameShape(), displayOuter->frameShape());
            EXPECT_EQ(outer->layout()->contentsMargins(), displayOuter->layout()->contentsMargins());
            // An outer frame starts with the control's background colour until a cell colour is
            // set.
            EXPECT_EQ(outer->palette().color(QPalette::Window), control->palette().color(QPalette::Window));
        }
        EXPECT_NE(grid->indexOf(first->parentWidget()), grid->indexOf(second->parentWidget()));

        QLabel* label = nullptr;
        QListWidget* list = nullptr;
        // The title label and the list are parented to the inner cell and styled like the panel's
        // tool label.
        presenter.vMakeTitledList(first, "PC", label, list);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(label->text(), "PC");
        EXPECT_EQ(label->parentWidget(), first);
        EXPECT_EQ(list->parentWidget(), first);
        EXPECT_EQ(label->font(), display.toolLabel()->font());
        EXPECT_EQ(label->alignment(), display.toolLabel()->alignment());

        // The colour goes to this cell's outer frame only; the second cell keeps the control's
        // background.
        presenter.vSetCellColour(first, TConnectionPainter::GREEN);
        EXPECT_EQ(first->parentWidget()->palette().color(QPalette::Window),
                  forms::toQColor(TConnectionPainter::GREEN));
        EXPECT_EQ(second->parentWidget()->palette().color(QPalette::Window),
                  control->palette().color(QPalette::Window));
    }
    EXPECT_TRUE(watch.isNull()) << "the control goes with its presenter";

    // A control whose parent went first is not freed again.
    auto parent = std::make_unique<QWidget>();
    IConnTypePresenter presenter(new QWidget(parent.get()));
    // Deleting the parent also deletes the control, after which the presenter's control reads
    // null.
    parent.reset();
    EXPECT_EQ(presenter.pGetControl(), nullptr);
}

} // namespace
