#include "ui/about_form.h"

#include "texts/texts.h"
#include "ui/guard.h"
#include "ui/memory.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QImageReader>
#include <QPainter>

// The link targets, KAVELIN_WEB_SITE and KAVELIN_EMAIL, are build settings
// (CMake cache variables of the same names).

namespace {

const QColor TextColour(0x4A, 0x57, 0x78);
const QColor CloseColour(0x71, 0x80, 0xA8);
const QColor HoverColour(0xE9, 0x8B, 0x30);

// Changes a copy of the label's palette and sets it back, so its other colours stay as they were.
void SetColour(QLabel* Label, const QColor& Colour)
{
    QPalette Palette = Label->palette();
    Palette.setColor(QPalette::WindowText, Colour);
    Label->setPalette(Palette);
}

// The texts' multi-line entries break lines with LF CR.
QString PlainLines(QString Text) { return Text.replace(QLatin1String("\n\r"), QLatin1String("\n")); }

// The web site as shown: without its scheme and a closing slash.
QString ShownAddress(const QUrl& Site) { return Site.toString(QUrl::RemoveScheme | QUrl::StripTrailingSlash).mid(2); }

// A picture of the about box's resources drawn for the screen's pixels at
// Size (empty: its own size), by the image plugin for SVG: the program links
// no SVG library of its own, Qt loads it when a box first opens.
QPixmap SvgPixmap(const QString& Picture, QSize Size = {})
{
    QImageReader Reader(QStringLiteral(":/about/") + Picture);
    if (Size.isEmpty())
        Size = Reader.size();
    const qreal Ratio = qApp->devicePixelRatio();
    Reader.setScaledSize(Size * Ratio);
    QPixmap Pixmap = QPixmap::fromImage(Reader.read());
    Pixmap.setDevicePixelRatio(Ratio);
    return Pixmap;
}

// Acts on release, not on press, and only inside the widget: a user who presses, drags off and
// lets go has changed their mind. The mouse position is relative to Widget, so it can be compared
// with rect() directly.
bool IsLeftClick(QWidget* Widget, QEvent* Event)
{
    if (Event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* Mouse = static_cast<QMouseEvent*>(Event);
    return Mouse->button() == Qt::LeftButton && Widget->rect().contains(Mouse->position().toPoint());
}

} // namespace

TAboutForm::TAboutForm(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // The pictures live in the static library; register them with Qt.
    Q_INIT_RESOURCE(about);

    setModal(true);
    setFixedSize(300, 225);
    // The picture covers the whole window: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FPicture = SvgPixmap(QStringLiteral("about.svg"), size());

    const QUrl Site(QStringLiteral(KAVELIN_WEB_SITE));
    Label1 = AddLabel("Label1", 116, 116, sVersionText);
    Label2 = AddLabel("Label2", 116, 133, sCopyrightText);
    Label3 = AddLabel("Label3", 116, 150, ShownAddress(Site));
    Label4 = AddLabel("Label4", 116, 167, QStringLiteral(KAVELIN_EMAIL));
    Label5 = AddLabel("Label5", 8, 209, sCloseWindow);
    Label6 = AddLabel("Label6", 116, 184,
                      MemoryReportAvailable() ? sTotalRamLabel + QLatin1Char(' ') + FormatByteSize(ProcessMemoryUsage())
                                              : QString());
    Image2 = AddIcon("Image2", 95, 166, QStringLiteral("mail.svg"));
    Image3 = AddIcon("Image3", 94, 147, QStringLiteral("web.svg"));
    Image4 = AddIcon("Image4", 94, 113, QStringLiteral("version.svg"));
    Image5 = AddIcon("Image5", 94, 130, QStringLiteral("copyright.svg"));
    Image6 = AddIcon("Image6", 94, 181, QStringLiteral("memory.svg"));

    for (QLabel* Link : {Label3, Label4}) {
        QFont Underlined = Link->font();
        Underlined.setUnderline(true);
        Link->setFont(Underlined);
        Link->adjustSize();
    }
    Label3->setToolTip(PlainLines(sVisitSiteHint));
    Label4->setToolTip(PlainLines(sSendMailHint));

    Label5->setFixedWidth(284);
    Label5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    SetColour(Label5, CloseColour);

    for (QWidget* Pointing : {Label3, Label4, Label5, Image2, Image3})
        Pointing->setCursor(Qt::PointingHandCursor);
}

// Nothing to delete here: the renderer and the labels have this window as their parent, and Qt
// deletes them with it.
TAboutForm::~TAboutForm() = default;

QLabel* TAboutForm::AddLabel(const char* Name, int X, int Y, const QString& Text)
{
    auto* Label = new QLabel(Text, this);
    Label->setObjectName(QLatin1String(Name));
    Label->setTextFormat(Qt::PlainText);
    QFont Font(QStringLiteral("Tahoma"));
    Font.setStyleHint(QFont::SansSerif);
    // A size in pixels keeps the text in step with the fixed positions, whatever the screen's font
    // resolution.
    Font.setPixelSize(9);
    Label->setFont(Font);
    SetColour(Label, TextColour);
    Label->move(X, Y);
    // Must follow setFont, as the size is measured with the label's current font.
    Label->adjustSize();
    // A click on a text or an icon stays there: it is not one on the picture.
    Label->setAttribute(Qt::WA_NoMousePropagation);
    Label->installEventFilter(this);
    return Label;
}

QLabel* TAboutForm::AddIcon(const char* Name, int X, int Y, const QString& Picture)
{
    const QPixmap Pixmap = SvgPixmap(Picture);
    const QSize Size = Pixmap.deviceIndependentSize().toSize();

    auto* Icon = new QLabel(this);
    Icon->setObjectName(QLatin1String(Name));
    Icon->setPixmap(Pixmap);
    Icon->setGeometry(X, Y, Size.width(), Size.height());
    Icon->setAttribute(Qt::WA_NoMousePropagation);
    Icon->installEventFilter(this);
    return Icon;
}

bool TAboutForm::eventFilter(QObject* Watched, QEvent* Event)
{
    Guarded(this, [&] {
        // Hovering a link, or the icon beside it, lights the link up.
        QLabel* Link = nullptr;
        if (Watched == Label3 || Watched == Image3)
            Link = Label3;
        else if (Watched == Label4 || Watched == Image2)
            Link = Label4;
        if (Link && Event->type() == QEvent::Enter)
            SetColour(Link, HoverColour);
        else if (Link && Event->type() == QEvent::Leave)
            SetColour(Link, TextColour);

        if (Watched == Label3 && IsLeftClick(Label3, Event))
            Label3Click();
        else if (Watched == Label4 && IsLeftClick(Label4, Event))
            Label4Click();
        else if (Watched == Label5 && IsLeftClick(Label5, Event))
            close();
    });
    // What was handled above is not swallowed: the base class decides whether the event goes on to
    // the label.
    return QDialog::eventFilter(Watched, Event);
}

void TAboutForm::Label3Click() { FollowLink(QUrl(QStringLiteral(KAVELIN_WEB_SITE))); }

void TAboutForm::Label4Click() { FollowLink(QUrl(QStringLiteral("mailto:" KAVELIN_EMAIL))); }

void TAboutForm::FollowLink(const QUrl& Link)
{
    // Whether the desktop could open it or not, the box has done its part.
    OpenWithDesktop(Link);
    close();
}

void TAboutForm::keyPressEvent(QKeyEvent* Event)
{
    // Esc closes; every other key is ignored.
    Guarded(this, [&] {
        if (Event->key() == Qt::Key_Escape)
            close();
    });
}

void TAboutForm::mouseReleaseEvent(QMouseEvent* Event)
{
    // A click on the picture closes.
    Guarded(this, [&] {
        // Labels keep their mouse events to themselves, so a release that arrives here was on the
        // picture.
        if (IsLeftClick(this, Event))
            close();
    });
}

void TAboutForm::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    Painter.drawPixmap(rect(), FPicture);
}

void TAboutForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Moved after the base class, which may place the dialog itself. For an owner's frame at (100,
    // 100) of 800 x 600 the centres are (499, 399) and (149, 112), so the box goes to (350, 287).
    // Without a parent the position is left alone.
    if (QWidget* Owner = parentWidget())
        move(Owner->window()->frameGeometry().center() - rect().center());
}
