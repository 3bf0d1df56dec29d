#pragma once
// Shows one stored picture (BMP or JPEG bytes) in a maximised modal window; a picture
// larger than the window is scaled down to fit and can be dragged with the mouse.
#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QVariantList>

class QLabel;

class TShowPictureForm : public QDialog {
    Q_OBJECT

public:
    explicit TShowPictureForm(QWidget* parent = nullptr);

    // The upper-cased extension with its dot: ".BMP", ".JPG" or ".JPEG"; others show nothing.
    QString FileType() const { return m_fileType; }
    void SetFileType(const QString& type) { m_fileType = type.toUpper(); }

    // Runs the select statement (values bound); its first row's PICTURE_SAVE_NAME is the picture.
    void OpenImageQuery(const QString& sql, const QVariantList& values = {});
    void SetPictureData(const QByteArray& data) { m_data = data; }
    QByteArray PictureData() const { return m_data; }
    QString PictureRecordId() const { return m_recordId; }
    bool IsPictureEmpty() const { return m_data.isEmpty(); }

    // Decodes the picture by its type. An undecodable picture gets the error box and false.
    bool LoadPicture();
    // Loads the picture and shows the window modally; a picture that cannot be decoded
    // is refused with its message and the window is not shown.
    int ShowModal();

    // The picture's size after fitting into a PW x PH panel (30 pixels kept free at the bottom).
    static QSize FitPicture(const QSize& picture, const QSize& panel);
    static QPoint PlacePicture(const QSize& shown, const QSize& panel);

    QImage Picture() const { return m_picture; }
    QLabel* Image1() const { return m_image; }
    QWidget* Panel2() const { return m_panel2; }
    QWidget* Label1() const { return m_label1; }
    bool Dragging() const { return m_dragging; }
    // Fits and places the picture in the panel's current size.
    void ArrangePicture();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString m_fileType;
    QByteArray m_data;
    QString m_recordId;
    QImage m_picture;
    QWidget* m_panel1;
    QWidget* m_panel2;
    QLabel* m_image;
    QWidget* m_label1;
    QPoint m_dragStart;
    QPoint m_imageStart;
    bool m_dragging = false;
    bool m_moved = false;
    QSize m_ownSize;
};
