/*
 * Presents the logo to assistive tools as a link whose press action emits the same signal as a
 * mouse click, so both reach the same handler.
 */
#include "ui/LogoAccessible.h"

#include "ui/CTransparentStatic.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace morvex {
namespace {

class LogoAccessible final : public QAccessibleWidget {
public:
    explicit LogoAccessible(QWidget* logo)
        : QAccessibleWidget(logo, QAccessible::Link, QStringLiteral("morvex")) {}

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override {
        if (action == pressAction()) {
            emit static_cast<CTransparentStatic*>(widget())->clicked();
        }
    }
};

QAccessibleInterface* LogoFactory(const QString& className, QObject* object) {
    // Qt asks by class name, so this must match the full name, namespace included; null declines
    // the object.
    if (className == QLatin1String("morvex::CTransparentStatic") && object->isWidgetType()) {
        return new LogoAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

void InstallLogoAccessibility() {
    // The initialiser of a local static runs once, so further calls register nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(LogoFactory);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace morvex
