// The control page adapter: children found by name, one adapter per name,
// nothing for a name the page lacks, and adapters that outlive the page.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <memory>

#include "Platform/Qt/QtControlPage.h"

namespace {

TEST(QtControlPageTest, findsChildrenByName_andHandsOutOneAdapterPerName) {
    auto page = std::make_unique<QWidget>();
    auto* ports = new QComboBox(page.get());
    ports->setObjectName("PortsComboBox");
    auto* edit = new QLineEdit(page.get());
    edit->setObjectName("UDPEdit");
    edit->setText("7536");
    plat::qt::QtControlPage controls(page.get());

    auto box = controls.findComboBox("PortsComboBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(controls.findComboBox("PortsComboBox"), box);
    box->addItem("COM4");
    EXPECT_EQ(ports->itemText(0), "COM4");

    auto text = controls.findTextControl("UDPEdit");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "7536");
    EXPECT_EQ(controls.findComboBox("UDPEdit"), nullptr) << "an edit is no combo box";
    EXPECT_EQ(controls.findTextControl("Missing"), nullptr);

    page.reset();
    box->addItem("COM5"); // harmless once the page is gone
    EXPECT_EQ(box->count(), 0);
    EXPECT_EQ(text->text(), "");
}

} // namespace
