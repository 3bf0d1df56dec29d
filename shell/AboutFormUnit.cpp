/*
 * Builds the about box in code: an icon beside the product name and a description, with one
 * default button that accepts the dialog. The constructor does all the work, ending with size and
 * position, and CreateAboutForm only wraps it in a factory that hides the class from callers. The
 * owner becomes the Qt parent, so the box lives until the owner or the caller deletes it.
 */
#include "AboutFormUnit.h"
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("关于"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    top->addWidget(Image1, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    ProductName = new QLabel(QStringLiteral("禾岚卷汇管理系统"), this);
    QFont big = ProductName->font();
    big.setPointSize(big.pointSize() + 5);
    big.setBold(true);
    ProductName->setFont(big);
    Comments = new QLabel(QStringLiteral("档案的录入、借阅、查询和打印"), this);
    texts->addWidget(ProductName);
    texts->addWidget(Comments);
    texts->addStretch(1);
    top->addLayout(texts, 1);
    layout->addLayout(top);
    OKButton = new QPushButton(QStringLiteral("确定"), this);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The size must be settled before rect() is read for centring. With a 1920x1040 work area at
    // the origin and a 300x150 box, (959,519) minus (149,74) puts the corner at (810,445).
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QWidget* CreateAboutForm(QWidget* owner) { return new TAboutForm(owner); }
