/*
 * Decodes stored image bytes and lays them out in a label that the user can drag. The bytes come
 * from a query or are set directly, and the file type must be set before loading because it
 * selects the decoder. Loading fills the decoded image, and the arranging step then sizes and
 * centres the label, again on every show and resize. Once the user has dragged the picture,
 * arranging leaves it where it is until the next load.
 */
#include "ShowPictureFormUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include <QApplication>
#include <QBuffer>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Rounding to the nearest integer, halves to the even neighbour.
int RoundEven(double value) { return int(std::nearbyint(value)); }

// Ties the wait cursor to a scope, so each override is matched by one restore on every way out of
// the block.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TShowPictureForm::TShowPictureForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("图片浏览"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel1 = new QWidget(this);
    outer->addWidget(m_panel1);
    auto* inner = new QVBoxLayout(m_panel1);
    inner->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(m_panel1);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // A child widget does not paint its palette's Window colour by itself; without this the white
    // set below would not show.
    frame->setAutoFillBackground(true);
    QPalette white = frame->palette();
    white.setColor(QPalette::Window, Qt::white);
    frame->setPalette(white);
    m_panel2 = frame;
    inner->addWidget(m_panel2);

    m_image = new QLabel(m_panel2);
    // The label stretches its pixmap to its own geometry, so scaling the picture is only a matter
    // of setting the label's size.
    m_image->setScaledContents(true);
    // Lies over the picture and takes the mouse for dragging.
    m_label1 = new QWidget(m_panel2);
    m_label1->setAttribute(Qt::WA_TranslucentBackground);
    // Delivers moves without a pressed button too, which the change of cursor over the picture
    // relies on.
    m_label1->setMouseTracking(true);
    m_label1->installEventFilter(this);
    m_panel2->installEventFilter(this);
    // The panels hold no layout of their own, so the window is given its size.
    setMinimumSize(320, 240);
    resize(800, 600);
    setWindowState(Qt::WindowMaximized);
}

void TShowPictureForm::OpenImageQuery(const QString& sql, const QVariantList& values)
{
    QSqlQuery query = OpenSqlOnDatabase(QXDatabaseName, sql, values);
    // Cleared before the row is looked at, so a query without rows leaves the form empty instead
    // of holding the previous record's picture.
    m_data.clear();
    m_recordId.clear();
    if (!query.next())
        return;
    // Result names may come back in lower case (PostgreSQL).
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i).toUpper();
        if (name == QLatin1String("PICTURE_RECORD_ID"))
            m_recordId = record.value(i).toString();
        else if (name == QLatin1String("PICTURE_SAVE_NAME"))
            m_data = record.value(i).toByteArray();
    }
}

bool TShowPictureForm::LoadPicture()
{
    // Dropped first, so that after a failure or an unsupported type the image is null, which
    // arranging and dragging both test.
    m_picture = QImage();
    QByteArray format;
    QString kind;
    if (m_fileType == QLatin1String(".BMP")) {
        format = "BMP";
        kind = QStringLiteral("BMP");
    } else if (m_fileType == QLatin1String(".JPG") || m_fileType == QLatin1String(".JPEG")) {
        format = "JPEG";
        kind = QStringLiteral("JPEG");
    } else {
        m_image->clear();
        return true; // other types show an empty window
    }
    {
        // The block ends before the error box below can open, so the box appears with the normal
        // cursor.
        TWaitCursor wait;
        QBuffer buffer(&m_data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        reader.setDecideFormatFromContent(false);
        m_picture = reader.read();
    }
    if (m_picture.isNull()) {
        m_image->clear();
        ShowErrorFor(this, QStringLiteral("图片数据已损坏或不是有效的%1图片，不能显示").arg(kind));
        return false;
    }
    m_ownSize = m_picture.size();
    m_image->setPixmap(QPixmap::fromImage(m_picture));
    // Must be reset before arranging, which returns early while it is set; a new picture would
    // otherwise keep the place and size of the dragged one.
    m_moved = false;
    ArrangePicture();
    return true;
}

int TShowPictureForm::ShowModal()
{
    // A refused picture gives the same result code as closing the window, so the caller cannot
    // tell the two apart by it.
    if (!LoadPicture())
        return QDialog::Rejected;
    raise();
    activateWindow();
    return exec();
}

QSize TShowPictureForm::FitPicture(const QSize& picture, const QSize& panel)
{
    // Doubles keep the ratios below from being integer divisions: 800 / 1600 would give 0.
    const double w = picture.width();
    const double h = picture.height();
    const int pw = panel.width();
    const int avail = panel.height() - 30;
    if (w <= pw && h <= avail)
        return picture;
    int newW = picture.width();
    int newH = picture.height();
    // Width is fitted first and the resulting height checked again. For 1600 x 1200 in an 800 x
    // 600 panel, 570 is available: the width step gives 800 x 600, which is still too high, so the
    // height step gives 760 x 570. A picture that already fits is returned above and never
    // enlarged.
    const bool byWidth = w > pw;
    if (byWidth) {
        newW = pw;
        newH = RoundEven(pw / w * h);
    }
    if ((!byWidth && h > avail) || (byWidth && newH > avail)) {
        newH = avail;
        newW = RoundEven(avail / h * w);
    }
    return QSize(newW, newH);
}

QPoint TShowPictureForm::PlacePicture(const QSize& shown, const QSize& panel)
{
    const int pw = panel.width();
    const int ph = panel.height();
    const int left = pw - shown.width() > 0 ? RoundEven((pw - shown.width()) / 2.0) : 0;
    // Centres within the height less the 30 pixels kept free: 400 x 300 in 800 x 600 lands at
    // (200, 135), while 760 x 570 leaves exactly 30 and starts at 0.
    const int top = ph - shown.height() > 30 ? RoundEven((ph - 30 - shown.height()) / 2.0) : 0;
    return QPoint(left, top);
}

void TShowPictureForm::ArrangePicture()
{
    // Done before the early return, so the overlay covers the panel and stays above the picture
    // even when the picture itself is not laid out.
    m_label1->setGeometry(m_panel2->rect());
    m_label1->raise();
    if (m_picture.isNull() || m_moved)
        return;
    const QSize shown = FitPicture(m_picture.size(), m_panel2->size());
    m_image->setGeometry(QRect(PlacePicture(shown, m_panel2->size()), shown));
}

void TShowPictureForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ArrangePicture();
}

void TShowPictureForm::showEvent(QShowEvent* event)
{
    // Loading arranges the picture before the window is shown, when the panel may not have its
    // final size yet.
    QDialog::showEvent(event);
    ArrangePicture();
}

bool TShowPictureForm::eventFilter(QObject* watched, QEvent* event)
{
    // The panel is sized by the nested layouts, so its own resize is followed as well as the
    // window's. Returning false lets the panel still handle the event.
    if (watched == m_panel2 && event->type() == QEvent::Resize) {
        ArrangePicture();
        return false;
    }
    if (watched != m_label1)
        return QDialog::eventFilter(watched, event);
    const bool hasPicture = !m_picture.isNull();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        const QRect area(m_image->pos(), m_image->size() + QSize(1, 1)); // edges included
        if (hasPicture && mouse->button() == Qt::LeftButton && area.contains(pos)) {
            m_dragStart = pos;
            // The overlay starts at the panel's origin, so mouse and picture positions share one
            // coordinate system. With the picture at (20, 0), a press at (100, 100) and a move to
            // (130, 110) put it at (50, 10).
            m_imageStart = m_image->pos();
            m_dragging = true;
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        const QRect area(m_image->pos(), m_image->size() + QSize(1, 1));
        if (!hasPicture || !area.contains(pos)) {
            m_label1->setCursor(Qt::ArrowCursor);
            return true;
        }
        m_label1->setCursor(Qt::PointingHandCursor);
        if (m_dragging) {
            m_moved = true;
            m_image->move(m_imageStart + pos - m_dragStart);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        return true;
    default:
        return false;
    }
}
