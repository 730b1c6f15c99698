#pragma once

#include <QDialog>
#include <QPixmap>
#include <QUrl>
#include <functional>

class QLabel;

// The about box: a small borderless window over a picture, with the version,
// the copyright line, links to the web site and for e-mail, the program's
// memory use and a "close" text. Its texts and the memory figure are taken
// when it is built, so each opening builds a new one. It closes on Esc, on a
// click on the picture or on the close text, and after a followed link.
class TAboutForm : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* Parent = nullptr);
    ~TAboutForm() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    QLabel* AddLabel(const char* Name, int X, int Y, const QString& Text);
    QLabel* AddIcon(const char* Name, int X, int Y, const QString& Picture);
    void Label3Click();
    void Label4Click();
    void FollowLink(const QUrl& Link);

    QPixmap FPicture;
    QLabel* Label1 = nullptr; // version
    QLabel* Label2 = nullptr; // copyright
    QLabel* Label3 = nullptr; // web site link
    QLabel* Label4 = nullptr; // e-mail link
    QLabel* Label5 = nullptr; // close
    QLabel* Label6 = nullptr; // memory use
    QLabel* Image2 = nullptr; // beside the e-mail link
    QLabel* Image3 = nullptr; // beside the web link
    QLabel* Image4 = nullptr; // beside the version
    QLabel* Image5 = nullptr; // beside the copyright line
    QLabel* Image6 = nullptr; // beside the memory use
};
