#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QString>
#include <QTimer>
#include <vector>

namespace morvex::testing {

// A control of the main window by its id.
template <typename Widget>
Widget* Control(const QDialog& dialog, int id) {
    auto* widget = dialog.findChild<Widget*>(QStringLiteral("control%1").arg(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

// Answers every message box that opens while it lives with OK, keeping caption and text.
class MessageBoxAnswers {
public:
    struct Box {
        QString caption;
        QString text;
    };

    MessageBoxAnswers();

    const std::vector<Box>& Boxes() const { return m_boxes; }
    // The texts alone, in order, as UTF-8.
    std::vector<std::string> Texts() const;

private:
    QTimer m_poll;
    std::vector<Box> m_boxes;
};

} // namespace morvex::testing
