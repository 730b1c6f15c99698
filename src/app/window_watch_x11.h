#pragma once

// The window system may destroy the main window's native window behind the
// program's back (xdotool windowclose, any program that destroys another's
// window, as the X server lets every client do): Qt keeps the widget then,
// shown, with nothing of it on any screen, and the program would run on
// without a window, holding the single-instance channel, so that every
// later start would hand its files to nobody. A watch tells when that
// happens.

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include <functional>

class TWindowWatch : public QAbstractNativeEventFilter
{
public:
    // Calls Gone from the event loop, once, when the window system reports
    // Window's native window destroyed (on X11 its DestroyNotify; Qt itself
    // does nothing with it).
    TWindowWatch(QWidget& Window, std::function<void()> Gone);
    ~TWindowWatch() override;
    TWindowWatch(const TWindowWatch&) = delete;
    TWindowWatch& operator=(const TWindowWatch&) = delete;

    bool nativeEventFilter(const QByteArray& EventType, void* Message, qintptr* Result) override;

private:
    // The widget's native window now; 0 when it has none.
    WId NativeWindow() const;

    QPointer<QWidget> FWindow;
    std::function<void()> FGone;
    bool FReported = false;
};
