#pragma once

#include "viewer/bmp_header.h"
#include "viewer/loaders.h"

#include <QMessageBox>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>

class ImageView;
class QAction;

// Milliseconds of the last completed load (the tick count at its start while
// a load runs, or after one that ended early).
extern std::uint32_t LoadTicks;

// The names of the BMP files in the folder of the shown file.
extern QStringList FileList;

// The main window: holds the viewer state and orchestrates; the algorithms are
// in the pure modules.
class TKavelin10_MainForm : public QWidget
{
    Q_OBJECT

public:
    // Params: the command-line parameters, opened at the first activation.
    explicit TKavelin10_MainForm(QStringList Params = {}, QWidget* Parent = nullptr);
    ~TKavelin10_MainForm() override;

    // Opening, closing and reloading. While a load runs, each of these stops it
    // at its next row and runs after it; the last request wins.
    void OpenImage(const QString& FileName);
    void NOpenClick();
    void NCloseClick();
    void NRefreshClick();

    // State, for the information box, the tests and the menu.
    const QString& FileName() const { return FFileName; }
    const BitmapInfoHeader& InfoHeader() const { return FInfoHeader; }
    bool FragmentShown() const { return FFragmentShown; }
    const QImage& Picture() const;
    bool HasPixelFormat(QImage::Format Format) const;
    bool Loading() const { return FBusy; }
    ImageView* View() const { return Image1; }

    // The client area in device pixels, which pictures are fitted into.
    QSize ClientPixels() const;

    // The options (check marks of the menu items).
    QAction* NAnti = nullptr;
    QAction* NRam = nullptr;
    QAction* NDoAuto = nullptr;

    // Shows a modal message titled "Kavelin"; an error also beeps.
    int ShowMessageBox(const QString& Message, QMessageBox::Icon Kind);

    // Tests replace the modal message box and the open dialog.
    std::function<void(const QString&, QMessageBox::Icon)> MessageBoxHook;
    std::function<QString()> OpenDialogHook;

protected:
    bool event(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    class Progress;

    // Runs a request that replaces the picture: at once when idle, else after
    // the running one has stopped.
    void Request(std::function<void()> Body);
    template <class F> auto RunModal(F&& Dialog);

    void FormActivate();
    void DoOpenImage(const QString& FileName);
    bool ReadHeader(const QString& FileName);
    void CloseImage();
    bool LoadImage(const QString& FileName);
    bool RunLoad(LoaderKind Kind, const LoadJob& Job, const QString& FileName);

    BitmapFileHeader FFileHeader;
    BitmapInfoHeader FInfoHeader;
    FilePalette FPalette;
    bool FFragmentShown = false;
    QString FFileName;

    ImageView* Image1 = nullptr;
    QStringList FParams;
    bool FActivated = false;
    bool FBusy = false;     // a request is running
    bool FStopLoad = false; // the running load stops at its next row
    std::function<void()> FPending;
    bool FCloseRequested = false; // closing waits for the running request
    int FProgressPercent = -1;    // the percentage shown during a fitting load
};
