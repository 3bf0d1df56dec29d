// The display controls: panel, raised label and the picture viewer.
#include "FontSetupUnit.h"
#include "MessageRecorder.h"
#include "QX3DLABELUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXLEditUnit.h"
#include "QXPageControlUnit.h"
#include "QXPanelUnit.h"
#include "ShowPictureFormUnit.h"
#include "TestDatabase.h"
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

// Renders the widget through QWidget::grab, which needs no shown window, and converts to RGB32 so
// that each pixel comes back opaque and can be compared with a plain QColor. Image positions match
// widget positions as long as the device pixel ratio is 1.
QImage Grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// An exact comparison: a pixel blended from two colours does not count as either of them. The text
// tests therefore paint with BigFont, whose glyph edges are not blended.
bool Contains(const QImage& image, const QColor& color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

// The top-left-most pixel of a colour (smallest x, then y); (-1, -1) when absent.
QPoint FirstPixel(const QImage& image, const QColor& color)
{
    // The column loop is the outer one, so the left-most column wins over the top-most row: with
    // matches at (5, 0) and (3, 9) the result is (3, 9). The offset tests rely on this when they
    // compare x values.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == color)
                return QPoint(x, y);
    return QPoint(-1, -1);
}

// Encodes a one-colour picture in memory, so the picture tests need no files on disk. The format
// is the name Qt gives its image writer, such as "BMP" or "JPEG", not the file extension the form
// is told about.
QByteArray PictureBytes(const char* format, const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    // The buffer writes straight into the array, which therefore holds the encoded picture as soon
    // as save returns. The array is declared first because it has to outlive the buffer that
    // points to it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QFont BigFont()
{
    QFont font(QStringLiteral("宋体"));
    // A size in pixels keeps the glyphs equally large at every screen resolution. Large bold
    // strokes leave enough pure text colour for the pixel searches.
    font.setPixelSize(28);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias); // exact colours at the glyph edges
    return font;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for its namesake, which then runs once per row. Each test builds its own controls, so
// a new test can be added anywhere without depending on what an earlier one left in a panel, label
// or form.
class TestQXDisplay : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so every control below is created after the interface font
    // has been applied.
    void initTestCase() { ApplyInterfaceFont(); }

    // ---- Panel ------------------------------------------------------------------

    void panel_shadowWidthIsClamped_data()
    {
        // The shadow width is kept within 0 to 10: 15 is cut to 10 and -3 is raised to 0, while 4
        // and the limit 10 itself pass unchanged.
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("kept");
        QTest::newRow("above") << 15 << 10;
        QTest::newRow("below") << -3 << 0;
        QTest::newRow("inside") << 4 << 4;
        QTest::newRow("edge") << 10 << 10;
    }

    void panel_shadowWidthIsClamped()
    {
        QFETCH(int, given);
        QFETCH(int, kept);
        TQXPanel panel;
        panel.SetShadowWidth(given);
        QCOMPARE(panel.ShadowWidth(), kept);
    }

    void panel_paintsFaceShadowAndBorder()
    {
        TQXPanel panel;
        panel.resize(60, 30);
        panel.SetColor(Qt::white);
        panel.SetFaceColor(QColor(200, 200, 0));
        const QImage image = Grab(&panel);
        // Stands for the panel's default shadow width, which this test does not set. The face is
        // 58 x 28 in the 60 x 30 panel, so its last pixel is (60 - 2 - 1, 30 - 2 - 1) = (57, 27),
        // and the two remaining columns and rows belong to the shadow and the panel's own colour.
        const int s = 2;
        QCOMPARE(image.pixelColor(0, 0), BgrColor(0xE0E8E8));           // raised: light top-left
        // BgrColor takes its number as $BBGGRR: 0x688DA2 has blue 0x68, green 0x8D and red 0xA2,
        // which makes QColor(162, 141, 104).
        QCOMPARE(image.pixelColor(60 - s - 1, 30 - s - 1), BgrColor(0x688DA2)); // dark bottom-right
        QCOMPARE(image.pixelColor(59, 29), BgrColor(0x808080));           // shadow
        QCOMPARE(image.pixelColor(59, 0), QColor(Qt::white));             // the panel's own colour above the shadow
        QCOMPARE(image.pixelColor(0, 29), QColor(Qt::white));
        QCOMPARE(image.pixelColor(10, 5), QColor(200, 200, 0));           // face

        // Lowering swaps the two edge colours, so the same two corner pixels are read again with
        // the expectations exchanged. This also shows that the change takes effect on a panel that
        // has already been painted.
        panel.SetBorderLine(blLowered);
        const QImage lowered = Grab(&panel);
        QCOMPARE(lowered.pixelColor(0, 0), BgrColor(0x688DA2));
        QCOMPARE(lowered.pixelColor(60 - s - 1, 30 - s - 1), BgrColor(0xE0E8E8));
    }

    void panel_withoutShadowOrBorderIsAllFace()
    {
        TQXPanel panel;
        panel.resize(80, 40);
        // With neither shadow nor border the face has to reach the outermost pixels, and in an 80
        // x 40 panel these are column 79 and row 39.
        panel.SetShadowWidth(0);
        panel.SetBorderLine(blNone);
        panel.SetFaceColor(QColor(10, 120, 200));
        panel.SetCaption("档案");
        const QImage image = Grab(&panel);
        for (const QPoint& p : {QPoint(0, 0), QPoint(79, 39), QPoint(79, 0), QPoint(0, 39)})
            QCOMPARE(image.pixelColor(p), QColor(10, 120, 200));
        // QRect::bottom() is top + height - 1, so a centred caption 16 pixels high lies from 12 to
        // 27 and the sum is 39. A height of 15 gives 12 to 26 and the sum 38, hence the tolerance
        // of one.
        const QRect caption = panel.CaptionRect();
        QVERIFY(std::abs((caption.top() + caption.bottom()) - 39) <= 1); // centred vertically
    }

    void panel_raisedCaptionHasItsLightCopy()
    {
        TQXPanel panel;
        panel.resize(160, 50);
        panel.setFont(BigFont());
        panel.SetCaption("卷宗");
        QPalette pal = panel.palette();
        // The panel takes its caption colour from the palette's WindowText. Red occurs nowhere
        // else in this panel, so the first red pixel belongs to the caption.
        pal.setColor(QPalette::WindowText, Qt::red);
        panel.setPalette(pal);
        // The raised border's top-left edge has the same light colour as the caption's copy. With
        // the border left on, the search for the light colour would stop at the panel's corner
        // instead of at the text.
        panel.SetBorderLine(blNone);
        const QImage raised = Grab(&panel);
        const QPoint text = FirstPixel(raised, Qt::red);
        const QPoint light = FirstPixel(raised, BgrColor(0xE0E8E8));
        QVERIFY(text.x() >= 0 && light.x() >= 0);
        // The copy's left-most column is not covered by the red text painted over it, so the two
        // first columns differ by the offset. The y values are left out, since each belongs to
        // whichever column was found first.
        QCOMPARE(light.x(), text.x() - 1); // one pixel up and left
        panel.SetTextStyle(txNone);
        QVERIFY(!Contains(Grab(&panel), BgrColor(0xE0E8E8)));
    }

    // ---- Raised label -------------------------------------------------------------------

    void label_paintsLightAndDarkTexts_data()
    {
        // Each row says which copies a draw type adds to the text itself: the shadow uses the dark
        // colour, the light kinds use the light colour and the heavy kinds use both. The enum
        // travels through the table as an int and is cast back in the test.
        QTest::addColumn<int>("drawType");
        QTest::addColumn<bool>("light");
        QTest::addColumn<bool>("dark");
        QTest::newRow("none") << int(dtNone) << false << false;
        QTest::newRow("shadow") << int(dtShadow) << false << true;
        QTest::newRow("light raised") << int(dtLightRaised) << true << false;
        QTest::newRow("heavy raised") << int(dtHeavyRaised) << true << true;
        QTest::newRow("light insert") << int(dtLightInsert) << true << false;
        QTest::newRow("heavy insert") << int(dtHeavyInsert) << true << true;
    }

    void label_paintsLightAndDarkTexts()
    {
        QFETCH(int, drawType);
        QFETCH(bool, light);
        QFETCH(bool, dark);
        TQX3DLabel label;
        label.setFont(BigFont());
        // Background, text, light copy and dark copy get four different colours, so one search per
        // colour tells which of them was painted.
        label.SetColor(QColor(128, 128, 128));
        label.SetFontColor(Qt::red);
        label.SetLightColor(Qt::white);
        label.SetDarkColor(Qt::blue);
        label.SetCaption("查找条件：");
        label.SetDrawType(TDrawType(drawType));
        const QImage image = Grab(&label);
        QVERIFY(Contains(image, Qt::red));
        QCOMPARE(Contains(image, Qt::white), light);
        QCOMPARE(Contains(image, Qt::blue), dark);
        // The bottom-left corner has to stay background, which shows that neither the text nor a
        // copy fills the label's whole area.
        QCOMPARE(image.pixelColor(0, image.height() - 1), QColor(128, 128, 128));

        label.setEnabled(false); // one grey text, no copies
        const QImage disabled = Grab(&label);
        QVERIFY(!Contains(disabled, Qt::red));
        QVERIFY(!Contains(disabled, Qt::white));
        QVERIFY(!Contains(disabled, Qt::blue));
        QVERIFY(Contains(disabled, TQX3DLabel::GrayTextColor()));
    }

    void label_offsetsOfTheCopies_data()
    {
        QTest::addColumn<int>("drawType");
        QTest::addColumn<int>("indent");
        QTest::addColumn<QColor>("copy");
        // The expected offset is the text's position minus the copy's: (-3, -3) means the copy
        // lies three pixels right of and below the text. The sign of the indent carries over, so
        // -2 puts the shadow up and to the left and gives (2, 2).
        QTest::addColumn<QPoint>("textMinusCopy");
        QTest::newRow("shadow below right") << int(dtShadow) << 3 << QColor(Qt::blue) << QPoint(-3, -3);
        QTest::newRow("shadow negative indent") << int(dtShadow) << -2 << QColor(Qt::blue) << QPoint(2, 2);
        // The raised and inserted kinds move their copies by one pixel, whatever the indent: it is
        // 2 in these rows and the offset is still 1.
        QTest::newRow("light raised") << int(dtLightRaised) << 2 << QColor(Qt::white) << QPoint(1, 1);
        QTest::newRow("light insert") << int(dtLightInsert) << 2 << QColor(Qt::white) << QPoint(-1, -1);
        QTest::newRow("heavy raised light") << int(dtHeavyRaised) << 2 << QColor(Qt::white) << QPoint(1, 1);
        QTest::newRow("heavy raised dark") << int(dtHeavyRaised) << 2 << QColor(Qt::blue) << QPoint(-1, -1);
        QTest::newRow("heavy insert dark") << int(dtHeavyInsert) << 2 << QColor(Qt::blue) << QPoint(1, 1);
    }

    void label_offsetsOfTheCopies()
    {
        QFETCH(int, drawType);
        QFETCH(int, indent);
        QFETCH(QColor, copy);
        QFETCH(QPoint, textMinusCopy);
        TQX3DLabel label;
        label.setFont(BigFont());
        label.SetColor(QColor(128, 128, 128));
        label.SetFontColor(Qt::red);
        label.SetLightColor(Qt::white);
        label.SetDarkColor(Qt::blue);
        // A vertical bar has one straight left edge, so the first column found for a colour is the
        // edge of the whole glyph and not of a single stroke.
        label.SetCaption("|");
        label.SetDrawType(TDrawType(drawType));
        label.SetShadowIndent(indent);
        const QImage image = Grab(&label);
        // The vertical bar's left column: the text hides part of a copy, not its left edge or top
        // unless the copy lies right of or below the text.
        const QPoint text = FirstPixel(image, Qt::red);
        const QPoint other = FirstPixel(image, copy);
        QVERIFY(text.x() >= 0 && other.x() >= 0);
        // An exact distance can be read where the copy sticks out to the left: with an indent of
        // -2 the copy starts at x = 10 when the text starts at 12. On the other side the text
        // covers part of the copy, and its first visible pixel may be just the row below the bar,
        // so the test asks merely for a position further right or further down.
        if (textMinusCopy.x() > 0)
            QCOMPARE(text.x() - other.x(), textMinusCopy.x());
        else
            QVERIFY(other.x() > text.x() || other.y() > text.y());
    }

    void label_autoSizeAddsTheIndent()
    {
        TQX3DLabel label;
        label.SetCaption("档案资料");
        label.SetDrawType(dtNone);
        // The size with draw type none is the base for the later comparisons. It already includes
        // room for an indent of 2, as the next comparison shows.
        const QSize plain = label.size();
        label.SetDrawType(dtShadow);
        label.SetShadowIndent(-2);
        QCOMPARE(label.size(), plain); // |-2| = the usual 2
        label.SetShadowIndent(5);
        // The label grows by the difference between the indents in both directions: 5 - 2 = 3.
        QCOMPARE(label.size(), plain + QSize(3, 3));
        label.SetShadowIndent(60); // out of range: ignored
        QCOMPARE(label.ShadowIndent(), 5);
        QCOMPARE(label.size(), plain + QSize(3, 3));
        // An empty caption keeps the height of one blank.
        label.SetCaption(QString());
        // The indent is still 5 at this point, so a height above 5 proves that a line of text is
        // counted in addition to the indent.
        QVERIFY(label.height() > 5);
    }

    void label_rightAlignedKeepsItsRightEdge()
    {
        QWidget parent;
        auto* label = new TQX3DLabel(&parent);
        label->SetAlignment(Qt::AlignRight);
        label->move(200, 10);
        label->SetCaption("短");
        // Measured after the first caption, because setting it may already have changed the
        // label's width and place. From here on a longer caption has to grow to the left: x falls,
        // while right and y stay the same.
        const int right = label->geometry().right();
        label->SetCaption("一个长得多的标题");
        QCOMPARE(label->geometry().right(), right);
        QVERIFY(label->x() < 200);
        QCOMPARE(label->y(), 10);
    }

    void label_acceleratorFocusesItsControl()
    {
        QWidget form;
        auto* label = new TQX3DLabel(&form);
        auto* edit = new TQXEdit(&form);
        auto* other = new QLineEdit(&form);
        edit->move(0, 30);
        other->move(0, 60);
        label->SetCaption("名称(&N)");
        label->SetFocusControl(edit);
        form.show();
        // Qt delivers shortcuts to the active window, so the form has to be activated before Alt+N
        // can work.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Puts the focus on a third control first, so the edit can have it at the end only if the
        // accelerator moved it there. The key goes to the form, not to the label or the edit.
        other->setFocus();
        QTest::keyClick(&form, Qt::Key_N, Qt::AltModifier);
        QVERIFY(edit->hasFocus());
    }

    // ---- Picture viewer -----------------------------------------------------------------

    void picture_fitting_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QPoint>("place");
        // A 1000 x 760 panel: 730 pixels of height are available.
        QTest::newRow("wide") << QSize(2000, 1000) << QSize(1000, 500) << QPoint(0, 115);
        // The smaller of the two factors decides: 1000 / 2000 = 0.5 for the width and 730 / 2000 =
        // 0.365 for the height give 730 x 730. What is left of the width is halved: (1000 - 730) /
        // 2 = 135.
        QTest::newRow("square") << QSize(2000, 2000) << QSize(730, 730) << QPoint(135, 0);
        QTest::newRow("tall") << QSize(800, 1000) << QSize(584, 730) << QPoint(208, 0);
        // A picture that already fits is not enlarged, only centred: (1000 - 200) / 2 = 400 and
        // (730 - 100) / 2 = 315.
        QTest::newRow("small") << QSize(200, 100) << QSize(200, 100) << QPoint(400, 315);
        QTest::newRow("exact fit") << QSize(1000, 730) << QSize(1000, 730) << QPoint(0, 0);
        // Halving a height of 5 gives 2.5, which is rounded to the even 2 and not up to 3. The
        // place follows from the rounded height: (730 - 2) / 2 = 364.
        QTest::newRow("half to even") << QSize(2000, 5) << QSize(1000, 2) << QPoint(0, 364);
    }

    void picture_fitting()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, shown);
        QFETCH(QPoint, place);
        const QSize panel(1000, 760);
        QCOMPARE(TShowPictureForm::FitPicture(picture, panel), shown);
        // The place is calculated from the expected size and not from FitPicture's result, so an
        // error in one function does not show up as an error in the other.
        QCOMPARE(TShowPictureForm::PlacePicture(shown, panel), place);
    }

    void picture_showsBmpAndJpeg_data()
    {
        QTest::addColumn<QString>("fileType");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("bmp") << ".BMP" << QByteArray("BMP");
        QTest::newRow("jpg") << ".JPG" << QByteArray("JPEG");
        QTest::newRow("jpeg lower case") << ".jpeg" << QByteArray("JPEG");
    }

    void picture_showsBmpAndJpeg()
    {
        QFETCH(QString, fileType);
        QFETCH(QByteArray, format);
        // Has to exist before the form loads anything, so that it catches a message from the
        // loading. A good picture must leave it empty.
        TMessageRecorder rec;
        TShowPictureForm form;
        form.SetFileType(fileType);
        form.SetPictureData(PictureBytes(format, QSize(64, 48), QColor(0, 160, 0)));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.LoadPicture());
        QVERIFY(rec.IsEmpty());
        QCOMPARE(form.Picture().size(), QSize(64, 48));
        const QRect image = form.Image1()->geometry();
        QCOMPARE(image.size(), QSize(64, 48));
        // The expected place comes from the panel's real size, because the window's size on the
        // screen is not fixed by the test. It is relative to Panel2, which is also the widget
        // grabbed below.
        QCOMPARE(image.topLeft(), TShowPictureForm::PlacePicture(QSize(64, 48), form.Panel2()->size()));
        const QImage shot = Grab(form.Panel2());
        const QColor middle = shot.pixelColor(image.center());
        // JPEG is lossy, so the colour may be off by up to 7 per channel. The BMP row passes under
        // the same tolerance.
        QVERIFY2(std::abs(middle.green() - 160) < 8 && middle.red() < 8, qPrintable(middle.name()));
        // Leaves a screenshot for looking at; its success is not tested. The row "jpeg lower case"
        // becomes qx_picture_jpeg_lower_case.png in the temporary directory.
        shot.save(QDir::tempPath() + "/qx_picture_" + QString(QTest::currentDataTag()).replace(' ', '_') + ".png");
    }

    void picture_largeIsScaledIntoTheWindow()
    {
        TShowPictureForm form;
        form.SetFileType(".BMP");
        form.SetPictureData(PictureBytes("BMP", QSize(3000, 1500), Qt::blue));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.LoadPicture());
        const QSize panel = form.Panel2()->size();
        QCOMPARE(form.Image1()->size(), TShowPictureForm::FitPicture(QSize(3000, 1500), panel));
        QVERIFY(form.Image1()->width() <= panel.width());
        // The same 30 pixels of height stay free here as in the fitting table.
        QVERIFY(form.Image1()->height() <= panel.height() - 30);
    }

    void picture_brokenIsRefusedWithAMessage_data()
    {
        QTest::addColumn<QString>("fileType");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kind");
        QTest::newRow("garbage jpeg") << ".JPG" << QByteArray("this is not a picture") << "JPEG";
        // A BMP starts with 14 bytes of file header and 40 bytes of picture header, so a cut after
        // 30 bytes falls inside the second header.
        QTest::newRow("truncated bmp") << ".BMP" << PictureBytes("BMP", QSize(20, 20), Qt::red).left(30) << "BMP";
        // The bytes are a valid BMP and are refused all the same: the file type decides how they
        // are read, not their content.
        QTest::newRow("bmp bytes called jpeg") << ".JPEG" << PictureBytes("BMP", QSize(8, 8), Qt::red) << "JPEG";
    }

    void picture_brokenIsRefusedWithAMessage()
    {
        QFETCH(QString, fileType);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kind);
        TMessageRecorder rec;
        TShowPictureForm form;
        form.SetFileType(fileType);
        form.SetPictureData(bytes);
        // Returns at once because the loading fails before a window opens. If the form accepted
        // the bytes, the call would wait in its own event loop with nobody to close it.
        QCOMPARE(form.ShowModal(), int(QDialog::Rejected));
        QVERIFY(!form.isVisible());
        QCOMPARE(rec.Messages.size(), 1);
        QCOMPARE(rec.Messages[0].kind, TMessageKind::Error);
        QCOMPARE(rec.Messages[0].text, QString("图片数据已损坏或不是有效的%1图片，不能显示").arg(kind));
        QVERIFY(QApplication::overrideCursor() == nullptr); // the hourglass is gone
    }

    void picture_otherTypesShowNothing()
    {
        TMessageRecorder rec;
        TShowPictureForm form;
        form.SetFileType(".PNG");
        form.SetPictureData(PictureBytes("PNG", QSize(8, 8), Qt::red));
        // A file type other than the handled ones is no error: loading reports success, leaves the
        // picture null and sends no message, even though these bytes are a proper PNG.
        QVERIFY(form.LoadPicture());
        QVERIFY(form.Picture().isNull());
        QVERIFY(rec.IsEmpty());
    }

    void picture_showModalShowsTheWindow()
    {
        TShowPictureForm form;
        QCOMPARE(form.windowTitle(), QString("图片浏览"));
        form.SetFileType(".JPG");
        form.SetPictureData(PictureBytes("JPEG", QSize(30, 30), Qt::white));
        bool wasVisible = false;
        // The timer fires when ShowModal runs its event loop, so the lambda looks at the window
        // while it is open. The accept in it ends that loop; without it the test would hang.
        QTimer::singleShot(0, &form, [&] {
            wasVisible = form.isVisible();
            form.accept();
        });
        QCOMPARE(form.ShowModal(), int(QDialog::Accepted));
        QVERIFY(wasVisible);
    }

    void picture_dragging()
    {
        TShowPictureForm form;
        form.SetFileType(".BMP");
        form.SetPictureData(PictureBytes("BMP", QSize(100, 80), Qt::red));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.LoadPicture());
        QWidget* surface = form.Label1();
        const QPoint start = form.Image1()->pos();
        // Image positions are used directly as positions on the label that receives the mouse, so
        // the two have to share one origin. The first point lies 10 pixels inside the picture, the
        // other 5 pixels off its top-left corner.
        const QPoint inside = start + QPoint(10, 10);
        const QPoint outside = start + QPoint(-5, -5);

        QTest::mousePress(surface, Qt::RightButton, {}, inside);
        QVERIFY(!form.Dragging());
        QTest::mouseRelease(surface, Qt::RightButton, {}, inside);
        QTest::mousePress(surface, Qt::LeftButton, {}, outside);
        QVERIFY(!form.Dragging());
        QTest::mouseRelease(surface, Qt::LeftButton, {}, outside);
        // The image's own edge counts as inside.
        QTest::mousePress(surface, Qt::LeftButton, {}, start + QPoint(100, 80));
        // The picture is 100 x 80, so its last pixel is (99, 79). The press at (100, 80) is one
        // further and still starts a drag.
        QVERIFY(form.Dragging());
        QTest::mouseRelease(surface, Qt::LeftButton, {}, start + QPoint(100, 80));

        QTest::mousePress(surface, Qt::LeftButton, {}, inside);
        QVERIFY(form.Dragging());
        // Built by hand so that it carries the left button as held down: the first button argument
        // says that no button changed, the second which ones are pressed.
        QMouseEvent move(QEvent::MouseMove, QPointF(inside + QPoint(30, 20)), surface->mapToGlobal(inside + QPoint(30, 20)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
        // The picture follows the pointer by the same distance: from (10, 10) to (40, 30) within
        // the picture is a move of (30, 20).
        QCOMPARE(form.Image1()->pos(), start + QPoint(30, 20));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, inside + QPoint(30, 20));
        QVERIFY(!form.Dragging());
    }

    void picture_readFromTheDatabase_data() { QxTest::AddBackendRows(); }

    void picture_readFromTheDatabase()
    {
        QX_OPEN_TEST_DB(db);
        // The column type for binary data differs between the backends, so the table is created
        // with the one that the database of this row knows.
        const QString blob = db.IsPostgres() ? "BYTEA" : "BLOB";
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE TABLE PICTURE_T (PICTURE_RECORD_ID VARCHAR(16), "
                                                  "PICTURE_SAVE_NAME " + blob + ")"));
        const QByteArray bytes = PictureBytes("BMP", QSize(12, 10), Qt::yellow);
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO PICTURE_T VALUES (?, ?)", {QString("A1"), bytes}));
        TShowPictureForm form;
        form.SetFileType(".bmp");
        form.OpenImageQuery("SELECT PICTURE_RECORD_ID, PICTURE_SAVE_NAME FROM PICTURE_T WHERE PICTURE_RECORD_ID = ?",
                            {QString("A1")});
        QCOMPARE(form.PictureRecordId(), QString("A1"));
        QCOMPARE(form.PictureData(), bytes);
        QVERIFY(form.LoadPicture());
        QCOMPARE(form.Picture().size(), QSize(12, 10));
        // The same form is used again on purpose: a query without a row has to clear the picture
        // read before it, not keep showing it.
        form.OpenImageQuery("SELECT PICTURE_RECORD_ID, PICTURE_SAVE_NAME FROM PICTURE_T WHERE PICTURE_RECORD_ID = ?",
                            {QString("none")});
        QVERIFY(form.IsPictureEmpty());
    }

    // ---- One window holding each control ---------------------------------------------

    void window_withEveryControl()
    {
        QWidget window;
        window.resize(420, 420);
        window.setWindowTitle("控件");
        auto* panel = new TQXPanel(&window);
        panel->setGeometry(10, 10, 400, 44);
        panel->SetFaceColor(BgrColor(0xD2CD0B));
        panel->SetCaption("档案资料录入");
        auto* raised = new TQX3DLabel(&window);
        raised->move(10, 64);
        QFont big = raised->font();
        big.setPointSize(16);
        raised->setFont(big);
        raised->SetDrawType(dtHeavyRaised);
        raised->SetDarkColor(QColor(0, 0, 128));
        raised->SetCaption("查找条件：档案编号 等于 A001");
        auto* shadow = new TQX3DLabel(&window);
        shadow->move(10, 100);
        shadow->setFont(big);
        shadow->SetDrawType(dtShadow);
        shadow->SetShadowIndent(3);
        shadow->SetDarkColor(Qt::gray);
        shadow->SetCaption("阴影标题");
        auto* edit = new TQXEdit(&window);
        edit->setGeometry(10, 140, 190, 21);
        edit->SetText("档案名称");
        auto* date = new TQXComboEdit(&window);
        date->setGeometry(210, 140, 190, 21);
        date->SetEditType(etDate);
        date->SetGlyphKind(gkEllipsis);
        date->SetText("2024-05-01");
        auto* drop = new TQXComboEdit(&window);
        drop->setGeometry(10, 170, 190, 21);
        drop->SetGlyphKind(gkDropDown);
        drop->SetText("选择输入");
        auto* amount = new TQXLComboEdit(&window);
        amount->setGeometry(210, 170, 190, 21);
        amount->SetEditType(etFloat);
        amount->SetButtonCaption("元");
        amount->SetText("1234.5");
        auto* combo = new TQXComboBox(&window);
        combo->setGeometry(10, 200, 190, 22);
        combo->addItems({"是", "否"});
        auto* list = new TQXListBox(&window);
        list->setGeometry(210, 200, 190, 80);
        list->addItems({"文书档案", "科技档案", "会计档案"});
        auto* pages = new TQXPageControl(&window);
        pages->setGeometry(10, 290, 400, 120);
        // Each page widget passes into the ownership of the page control when it is added, as the
        // other controls belong to the window they are created with.
        for (const char* caption : {"用户", "权限", "档案类别权限"})
            pages->addTab(new QWidget, caption);
        auto* note = new TQXPanel(pages->widget(0));
        note->setGeometry(10, 10, 200, 40);
        note->SetCaption("用户资料");
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus(); // shows the focus colour
        const QString file = QDir::tempPath() + "/qx_controls_window.png";
        QVERIFY(window.grab().save(file));
        const QImage shot = Grab(&window);
        // The edit covers x 10 to 199 and y 140 to 160, so its centre is (104, 150) and the pixel
        // read is (184, 150). That is near the right end, beyond the short text, where the focus
        // colour shows plainly.
        QCOMPARE(shot.pixelColor(edit->geometry().center() + QPoint(80, 0)), QColor(0, 255, 255));
        QVERIFY(date->Button()->isVisible());
        QCOMPARE(date->Button()->width(), 21);
    }
};

// Supplies main with a QApplication and runs the class. The moc file has to be included at the end
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestQXDisplay)
#include "test_qxdisplay.moc"
