/*
 * Stops exceptions at the border to Qt and sends error boxes and links through replaceable hooks.
 * Guarded runs a body and picks a message by the type of what it throws; ShowErrorBox hands that
 * to the hook if one is set, else to a modal box. The hooks are shared by the whole process and
 * have no lock.
 */
#include "ui/guard.h"

#include "viewer/kavelin_error.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <exception>
#include <new>

namespace {

std::function<void(const QString&)>& Hook()
{
    // Built at the first call, so a hook can be set however early; an empty function means none is
    // set.
    static std::function<void(const QString&)> Instance;
    return Instance;
}

std::function<void(const QUrl&)>& UrlHook()
{
    static std::function<void(const QUrl&)> Instance;
    return Instance;
}

} // namespace

std::unique_ptr<QMessageBox> NewMessageBox(QWidget* Parent, QMessageBox::Icon Kind, const QString& Text)
{
    // The caller owns the box although it has a parent, and must release it before Parent is
    // destroyed, which would delete it too.
    auto Box = std::make_unique<QMessageBox>(Kind, QStringLiteral("Kavelin"), Text, QMessageBox::Ok, Parent);
    Box->setTextFormat(Qt::PlainText);
    return Box;
}

void SetErrorBoxHook(std::function<void(const QString&)> NewHook) { Hook() = std::move(NewHook); }

void ShowErrorBox(QWidget* Parent, const QString& Text)
{
    if (Hook()) {
        Hook()(Text);
        return;
    }
    QApplication::beep();
    // The temporary pointer keeps the box alive until exec returns; meanwhile a nested event loop
    // runs, so other events can reach the program.
    NewMessageBox(Parent, QMessageBox::Critical, Text)->exec();
}

void Guarded(QWidget* Parent, const std::function<void()>& Body) noexcept
{
    // Showing the box may itself fail; nothing may escape from here.
    try {
        // A throw inside a handler is not caught by its sibling handlers, hence the outer try;
        // without it noexcept would end the program.
        try {
            Body();
        } catch (const KavelinError& E) {
            ShowErrorBox(Parent, QString::fromStdString(E.what()));
        } catch (const std::bad_alloc&) {
            // bad_alloc derives from std::exception, so this handler must come before that one to
            // be reached.
            ShowErrorBox(Parent, QStringLiteral("Not enough memory."));
        } catch (const std::exception& E) {
            ShowErrorBox(Parent, QString::fromLocal8Bit(E.what()));
        } catch (...) {
            ShowErrorBox(Parent, QStringLiteral("Unexpected error."));
        }
    } catch (...) {
    }
}

void SetOpenUrlHook(std::function<void(const QUrl&)> NewHook) { UrlHook() = std::move(NewHook); }

void OpenWithDesktop(const QUrl& Link)
{
    if (UrlHook())
        UrlHook()(Link);
    else
        QDesktopServices::openUrl(Link);
}
