#include "ui/help_form.h"

#include "texts/texts.h"
#include "ui/desktop.h"
#include "ui/window_place.h"

#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <utility>

namespace {

// The help's sections in order: a heading (none for the opening words) and
// the entry that holds the text under it.
struct HelpSection
{
    // Pointers, not copies, so that each build reads the strings as they are then, in the language
    // now active.
    const QString* Heading;
    const QString* Body;
};

const HelpSection Sections[] = {
    {nullptr, &sHelpIntro},
    {&sHelpKindsHeading, &sHelpKinds},
    {&sHelpKeysHeading, &sHelpKeys},
    {&sHelpMouseHeading, &sHelpMouse},
    {&sHelpExploreHeading, &sHelpExplore},
    {&sHelpFilesHeading, &sHelpFiles},
    {nullptr, &DesktopHelp()},
};

QString Escaped(const QString& Text) { return Text.toHtmlEscaped(); }

// One entry's lines (broken with LF CR, as every multi-line text of the
// table) as paragraphs and table rows.
QString BodyHtml(const QString& Body)
{
    QString Html;
    bool InTable = false;
    for (const QString& Line : Body.split(QStringLiteral("\n\r"))) {
        const qsizetype Tab = Line.indexOf(QLatin1Char('\t'));
        // The table opens or closes only where the kind of line changes: a plain line, two lines
        // with tabs and a plain line give a paragraph, one table of two rows and a paragraph.
        if ((Tab >= 0) != InTable) {
            Html += InTable ? QStringLiteral("</table>")
                            : QStringLiteral("<table cellspacing=\"0\" cellpadding=\"3\">");
            InTable = !InTable;
        }
        // Only the first tab splits the line; later ones stay in the second cell.
        if (Tab >= 0)
            Html += QStringLiteral("<tr><td><b>") + Escaped(Line.left(Tab)) + QStringLiteral("</b></td><td>") +
                    Escaped(Line.mid(Tab + 1)) + QStringLiteral("</td></tr>");
        else
            Html += QStringLiteral("<p>") + Escaped(Line) + QStringLiteral("</p>");
    }
    // An entry that ends on a row leaves its table open, and the next section's heading would fall
    // inside it.
    if (InTable)
        Html += QStringLiteral("</table>");
    return Html;
}

} // namespace

QString HelpHtml()
{
    QString Html = QStringLiteral("<h2>") + Escaped(sHelpTitle) + QStringLiteral("</h2>");
    for (const HelpSection& Section : Sections) {
        if (Section.Heading)
            Html += QStringLiteral("<h3>") + Escaped(*Section.Heading) + QStringLiteral("</h3>");
        Html += BodyHtml(*Section.Body);
    }
    return Html;
}

THelpForm::THelpForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("HelpForm"));
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Browser1 = new QTextBrowser(this);
    Browser1->setObjectName(QStringLiteral("Browser1"));
    Browser1->setOpenLinks(false); // the help holds no links: nothing leaves the window
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(Browser1);
    resize(560, 600);
    // Must follow the creation of Browser1, which it fills.
    ApplyLanguage();
}

THelpForm::~THelpForm() = default;

void THelpForm::ApplyLanguage()
{
    setWindowTitle(sHelpTitle);
    Browser1->setHtml(HelpHtml());
}

void THelpForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (std::exchange(FPlaced, true))
        return;
    // Centred over its owner and inside the screen's available area, smaller
    // where the screen has no room for its size (one of 1080 pixels at a
    // scale factor of 2). Its frame is taken to be its owner's, which shows
    // already: its own is not known before it shows.
    const QWidget* Owner = parentWidget() ? parentWidget()->window() : this;
    const QSize Frame = Owner->frameGeometry().size() - Owner->size();
    QRect Outer(QPoint(), size() + Frame);
    Outer.moveCenter(Owner->frameGeometry().center());
    if (const QScreen* Screen = screen())
        Outer = KeptInside(Outer, Screen->availableGeometry());
    resize(Outer.size() - Frame);
    move(Outer.topLeft());
}
