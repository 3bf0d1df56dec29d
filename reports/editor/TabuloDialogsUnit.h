#pragma once
// The small dialogs of the template editor's table commands: the size of a new
// table, the borders, the diagonals, the colours and the split count of a cell.
// Each only collects values; the editor applies them to the report control.
#include "PickDialogUnit.h"
#include "ReportTypesUnit.h"
#include <QColor>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "请输入表格的行列的数目": the rows and columns of a new table.
class TfrmNewTable : public TPickDialog {
    Q_OBJECT
public:
    explicit TfrmNewTable(QWidget* parent = nullptr);
    static constexpr int MaxRows = 500;
    static constexpr int MaxColumns = 100;

    QLineEdit* Edit1; // rows
    QLineEdit* Edit2; // columns
    QPushButton* Button_ok;
    QPushButton* Button_Close;
    int Rows() const;
    int Columns() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void okClick();
};

// "边框线": the four border lines of the selected cells and their widths.
class TBorderForm : public TPickDialog {
    Q_OBJECT
public:
    explicit TBorderForm(QWidget* parent = nullptr);
    QCheckBox* LeftLine;
    QCheckBox* TopLine;
    QCheckBox* RightLine;
    QCheckBox* BottomLine;
    QSpinBox* SpinEdit1; // left width
    QSpinBox* SpinEdit2; // top
    QSpinBox* SpinEdit3; // right
    QSpinBox* SpinEdit4; // bottom
    QPushButton* SpeedButton1; // 添加全部
    QPushButton* SpeedButton2; // 取消全部
    QPushButton* Button_ok;
    QPushButton* Button_Close;
};

// "斜线设置": the six diagonal switches.
class TDiagonalForm : public TPickDialog {
    Q_OBJECT
public:
    explicit TDiagonalForm(QWidget* parent = nullptr);
    QCheckBox* LeftDiagonal1;
    QCheckBox* LeftDiagonal2;
    QCheckBox* LeftDiagonal3;
    QCheckBox* RightDiagonal1;
    QCheckBox* RightDiagonal2;
    QCheckBox* RightDiagonal3;
    QPushButton* Button_ok;
    QPushButton* Button_Close;
    // The diagonal bits of the switches that are on: 1, 2, 4 left, 256, 512, 1024 right.
    int Bits() const;
};

// "颜色设置": a sample whose text and background colours the user picks.
class TColorForm : public TPickDialog {
    Q_OBJECT
public:
    explicit TColorForm(QWidget* parent = nullptr);
    QLabel* Panel1;
    QPushButton* SpeedButton1; // 前景色
    QPushButton* SpeedButton2; // 背景色
    QPushButton* Button_ok;
    QPushButton* Button_Close;
    QColor TextColor() const { return m_text; }
    QColor BackColor() const { return m_back; }
    void SetTextColor(const QColor& color);
    void SetBackColor(const QColor& color);
    // The colour dialog; false when cancelled. Tests replace it.
    std::function<bool(QColor& color)> ColorDialog1;

private:
    void paintSample();
    QColor m_text;
    QColor m_back = Qt::white;
};

// "横向拆分单元格": how many columns a cell is split into.
class TVSplitForm : public TPickDialog {
    Q_OBJECT
public:
    explicit TVSplitForm(QWidget* parent = nullptr);
    QSpinBox* VSplitCount;
    QPushButton* Button_ok;
    QPushButton* Button_Close;
};

// The fonts of these dialogs: labels and buttons 楷体_GB2312, the rest 宋体.
QFont DialogLabelFont();
QFont DialogTextFont();
