/*
 * Closes modal message boxes from a timer, which still fires inside the event loop a modal box
 * runs, and copies title and text before accepting, while the box still shows them.
 */
#include "UiTestSupport.h"

#include <QApplication>
#include <QMessageBox>

namespace morvex::testing {

MessageBoxAnswers::MessageBoxAnswers() {
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            m_boxes.push_back({box->windowTitle(), box->text()});
            box->accept();
        }
    });
    m_poll.start(10);
}

std::vector<std::string> MessageBoxAnswers::Texts() const {
    std::vector<std::string> texts;
    for (const Box& box : m_boxes) {
        texts.push_back(box.text.toStdString());
    }
    return texts;
}

} // namespace morvex::testing
