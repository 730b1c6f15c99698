#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

// The program's help, bundled with it: the BMP files it reads, its keys, the
// mouse and the wheel, exploring a picture, files and settings, in the
// interface language, built from the entries of the text table. A window of
// its own beside the picture, not modal, so that the keys can be tried while
// it is open; Esc closes it. ApplyLanguage builds it again from the table,
// so that it follows a switch of language at once.
class THelpForm : public QDialog
{
    Q_OBJECT

public:
    explicit THelpForm(QWidget* Parent = nullptr);
    ~THelpForm() override;

    void ApplyLanguage();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    QTextBrowser* Browser1 = nullptr;
    bool FPlaced = false; // placed over its owner, inside the screen, at its first show; later where the user left it
};

// The help as simple rich text, from the text table's help entries in the
// active language. Each entry's lines become paragraphs, except that lines
// holding a tab ("term<tab>what it means") become the rows of a two-column
// table; every text is shown as it is written, never read as markup.
QString HelpHtml();
