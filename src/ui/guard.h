#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

class QUrl;
class QWidget;

// A message box of the program: titled "Kavelin", one OK button, Text shown
// as it is written. Never as markup: a file name such as "x<b>y.bmp" would
// otherwise turn the box into rich text.
std::unique_ptr<QMessageBox> NewMessageBox(QWidget* Parent, QMessageBox::Icon Kind, const QString& Text);

// The application's top-level error handler: shows Text in a box titled
// "Kavelin". Tests replace the box with a hook.
void ShowErrorBox(QWidget* Parent, const QString& Text);
void SetErrorBoxHook(std::function<void(const QString&)> Hook);

// Runs Body and turns any error it raises into the error box, so that no
// exception crosses into Qt. Every entry point from Qt into the program (slots,
// event overrides) runs through it.
void Guarded(QWidget* Parent, const std::function<void()>& Body) noexcept;

// Opens a document or link with the desktop's handler, whose answer is not
// looked at. Tests replace the desktop with a hook.
void OpenWithDesktop(const QUrl& Link);
void SetOpenUrlHook(std::function<void(const QUrl&)> Hook);
