/*
 * Creates the dialog's controls once, with empty picture labels, and fills the pictures, title and
 * text each time the dialog is shown. The pictures therefore follow the colour depth of the screen
 * it opens on. The two outer fields share one picture id, while the middle field has its own.
 */
#include "AboutDialog.h"

#include <QGroupBox>
#include <QPushButton>
#include <QScreen>

#include "BrowserArt.h"
#include "DialogPictures.h"
#include "DialogUnits.h"
#include "QtText.h"

namespace browser {
namespace {

QLabel* PictureField(QWidget* parent, int x, int y) {
    auto* label = new QLabel(parent);
    label->move(DuX(x), DuY(y));
    return label;
}

void Show(QLabel* field, int id) {
    QImage picture = PictureById(id);
    field->setPixmap(QPixmap::fromImage(picture));
    // PictureField only places the label; without this its default size would cut the picture off.
    field->resize(picture.size());
}

}  // namespace

CAboutDLG::CAboutDLG(QWidget* parent) : QDialog(parent, PopupDialogFlags()) {
    setFont(DialogFont());
    setFixedSize(DuX(186), DuY(206));
    auto* group = new QGroupBox(this);
    group->setGeometry(DuRect(5, 4, 176, 196));
    m_pLeft = PictureField(this, 13, 15);
    m_pMiddle = PictureField(this, 56, 15);
    m_pRight = PictureField(this, 130, 15);
    m_pText = new QLabel(this);
    m_pText->setGeometry(DuRect(13, 63, 160, 112));
    m_pText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pText->setWordWrap(true);
    m_pText->setMargin(4);
    auto* ok = new QPushButton("OK", this);
    ok->setGeometry(DuRect(13, 180, 160, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CAboutDLG::accept);
}

void CAboutDLG::SetPictures(int bitsPerPixel) {
    AboutPictures ids = AboutPicturesFor(bitsPerPixel);
    // Emptying the fields first means that a depth without pictures (middle id 0) leaves them
    // blank instead of keeping those of an earlier call.
    for (QLabel* field : {m_pLeft, m_pMiddle, m_pRight}) field->clear();
    if (ids.middle == 0) return;
    Show(m_pLeft, ids.side);
    Show(m_pRight, ids.side);
    Show(m_pMiddle, ids.middle);
}

const QLabel* CAboutDLG::Picture(int id) const {
    switch (id) {
        case 1091:
            return m_pLeft;
        case 1092:
            return m_pRight;
        case 1093:
            return m_pMiddle;
        default:
            return nullptr;
    }
}

void CAboutDLG::showEvent(QShowEvent* event) {
    QScreen* display = screen();
    // A dialog without a screen is treated as 32 bits deep.
    SetPictures(display ? display->depth() : 32);
    setWindowTitle(Str(1));
    m_pText->setText(Str(kStrAboutText));
    QDialog::showEvent(event);
}

}  // namespace browser
